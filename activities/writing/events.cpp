/*
 * Turns the text messages of a writing page's controls into actions. Receive picks the operation
 * by name and hands it the pressed control, whose object name or `menu` some operations read. Page
 * operations reach the WritingHandler through Handler(); without one, next, previous and erase do
 * nothing, while the form operation logs an error. Choosing a letter from the menu goes through
 * the shared currentLetterIndex, which is set before the writing scene is loaded.
 */
#include "activities/writing/events.h"

#include <cctype>

#include "activities/writing/inputs_handler.h"
#include "activities/writing/writing_handler.h"
#include "engine/core/scene.h"
#include "engine/render/line_renderer.h"
#include "engine/render/sprite.h"

namespace alefba {

void Events::Declare(Declarer<Events>& d) {
  using Plain = void (Events::*)();
  // Each of these names has two overloads, so the cast selects the one without arguments.
  // LoadLetter, LoadTheForm and CloseWinDialog have only the control form and are reached through
  // Receive.
  d.Op("LoadTheNextLetter", static_cast<Plain>(&Events::LoadTheNextLetter))
      .Op("LoadThePreviousLetter", static_cast<Plain>(&Events::LoadThePreviousLetter))
      .Op("EraseLetter", static_cast<Plain>(&Events::EraseLetter))
      .Op("LoadAlphabetMenu", static_cast<Plain>(&Events::LoadAlphabetMenu));
}
ALEFBA_COMPONENT(Events, "Events")

void Events::Start() {
  if (GameObject* letters = Find("Letters")) handler = letters->Get<WritingHandler>();
}

// Looks the handler up again whenever the reference is empty, so an operation also works before
// Start has run.
WritingHandler* Events::Handler() {
  if (!handler) Start();
  return handler.Get();
}

bool Events::Receive(const std::string& message, WritingButton* from) {
  if (message == "LoadTheNextLetter")
    LoadTheNextLetter(from);
  else if (message == "LoadThePreviousLetter")
    LoadThePreviousLetter(from);
  else if (message == "EraseLetter")
    EraseLetter(from);
  else if (message == "CloseWinDialog")
    CloseWinDialog(from);
  else if (message == "LoadLetter")
    LoadLetter(from);
  else if (message == "LoadTheForm")
    LoadTheForm(from);
  else if (message == "LoadAlphabetMenu")
    LoadAlphabetMenu(from);
  else {
    LogError(
        "Events has no operation \"" + message +
        "\"; a control's message is one of LoadTheNextLetter, LoadThePreviousLetter, EraseLetter, "
        "CloseWinDialog, LoadLetter, LoadTheForm, LoadAlphabetMenu");
    return false;
  }
  return true;
}

void Events::LoadTheNextLetter(WritingButton*) {
  if (auto* h = Handler()) h->LoadNextLetter();
}

void Events::LoadThePreviousLetter(WritingButton*) {
  if (auto* h = Handler()) h->LoadPreviousLetter();
}

void Events::EraseLetter(WritingButton*) {
  if (auto* h = Handler()) h->RefreshProcess();
}

void Events::CloseWinDialog(WritingButton* from) {
  if (auto* h = Handler())
    if (GameObject* letter = h->CurrentLetter()) letter->SetActive(true);
  if (from && from->menu) from->menu->SetActive(true);
  for (GameObject* o : engine().FindAllWithTag("LineRenderer"))
    if (auto* lr = o->Get<LineRenderer>()) lr->SetEnabled(true);
  for (GameObject* o : engine().FindAllWithTag("CirclePoint"))
    if (auto* s = o->Get<Sprite>()) s->SetEnabled(true);
}

std::optional<int> Events::LetterNumber(const std::string& name) {
  size_t dash = name.rfind('-');
  // At least one character other than a dash must stand before the last dash, and 1 to 4
  // characters after it. "be_final-7" gives 7; "alef", "-3", "a--3" and "a-" give none. Four
  // digits cap the number at 9999, so the sum below cannot overflow.
  if (dash == std::string::npos || dash == 0 || name[dash - 1] == '-' || dash + 1 >= name.size() ||
      name.size() - dash - 1 > 4)
    return std::nullopt;
  int n = 0;
  for (size_t i = dash + 1; i < name.size(); ++i) {
    // The cast matters for UTF-8 names: isdigit is undefined for a negative char.
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

void Events::LoadLetter(WritingButton* from) {
  std::string name = from ? from->gameObject()->name : "";
  std::optional<int> n = LetterNumber(name);
  if (!n) {
    LogError("LoadLetter: the control \"" + name +
             "\" is not named <word>-<number>, e.g. \"alef-0\"");
    return;
  }
  // No range test is possible here, since the list belongs to the scene about to load; its
  // LoadCurrentLetter clamps the index.
  WritingHandler::currentLetterIndex = *n;
  engine().LoadScene(kWritingScene);
}

void Events::LoadTheForm(WritingButton* from) {
  std::string name = from ? from->gameObject()->name : "";
  std::optional<int> n = LetterNumber(name);
  WritingHandler* h = Handler();
  // The list is this page's own, so a number outside it is refused and the current letter stays.
  if (!n || !h || !h->ValidIndex(*n)) {
    LogError("LoadTheForm: the control \"" + name +
             "\" is not named <word>-<number> with the number of a letter of the page, e.g. "
             "\"be_final-7\"");
    return;
  }
  WritingHandler::currentLetterIndex = *n;
  h->LoadCurrentLetter();
}

void Events::LoadAlphabetMenu(WritingButton*) { engine().LoadScene(kMenuScene); }

}  // namespace alefba
