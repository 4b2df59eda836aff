// What the writing pages' controls do: next, previous and erase on the page's WritingHandler
// (found on the object named "Letters"), the win dialog, and the alphabet's scenes.
#pragma once

#include <optional>
#include <string>

#include "engine/core/behaviour.h"

namespace alefba {

class WritingButton;
class WritingHandler;

class Events : public Behaviour {
 public:
  static void Declare(Declarer<Events>& d);
  static constexpr const char* kWritingScene = "AlphabetWriting";
  static constexpr const char* kMenuScene = "AlphabetMenu";

  void Start() override;
  // Runs the operation named `message` for the pressed control `from` (null: the back key);
  // false, with an error line, for a message that names no operation.
  bool Receive(const std::string& message, WritingButton* from);

  void LoadTheNextLetter(WritingButton* from);
  void LoadThePreviousLetter(WritingButton* from);
  void EraseLetter(WritingButton* from);
  void CloseWinDialog(WritingButton* from);
  void LoadLetter(WritingButton* from);
  // A form button on the page itself, named "<word>-<n>": letter n of this page's list now.
  void LoadTheForm(WritingButton* from);
  void LoadAlphabetMenu(WritingButton* from);
  // The same without a pressed control, for reaction lists.
  void LoadTheNextLetter() { LoadTheNextLetter(nullptr); }
  void LoadThePreviousLetter() { LoadThePreviousLetter(nullptr); }
  void EraseLetter() { EraseLetter(nullptr); }
  void LoadAlphabetMenu() { LoadAlphabetMenu(nullptr); }

  // The letter number of a button named "<word>-<n>", or none.
  static std::optional<int> LetterNumber(const std::string& buttonName);

  Ref<WritingHandler> handler;

 private:
  WritingHandler* Handler();
};

}  // namespace alefba
