/*
 * Turns presses of the back key into a scene change or a quit. ClickAgainForExit and backformain
 * both show a prompt first: the one watches for the second press inside its routine, the other
 * keeps an armed flag that Update reads and a timer routine clears. The scene-going components
 * share BackToScene, which polls the key and loads whatever Target() names. Quits go through
 * QuitApp.
 */
#include "shell/back_key.h"

#include "platform/os_actions.h"

namespace alefba {

namespace {

constexpr float kSecondPressSeconds = 3;

bool BackPressed(const Component& c) { return c.engine().GetInput().BackPressed(); }

}  // namespace

void QuitApp(Engine& engine) {
  // The engine's own quit request is the fallback where no OS service is present.
  if (OsActions* os = engine.GetServices().os)
    os->Quit();
  else
    engine.RequestQuit();
}

// ---------------------------------------------------------------- ClickAgainForExit

void ClickAgainForExit::Declare(Declarer<ClickAgainForExit>& d) {
  d.Field("quitobject", &ClickAgainForExit::quitobject)
      .Required()
      .Doc("the exit prompt that a first back press shows");
}
ALEFBA_COMPONENT(ClickAgainForExit, "ClickAgainForExit")

std::string ClickAgainForExit::CheckFields() const { return ""; }

void ClickAgainForExit::Update() {
  if (!BackPressed(*this)) return;
  quitobject->SetActive(true);
  StartRoutine(quitingTimer());
}

Routine ClickAgainForExit::quitingTimer() {
  // The press that started this routine must not count as the second one.
  co_await NextFrame();
  float elapsed = 0;
  do {
    // Time is added before the key is read and the limit is tested last, so with frames of 1 s the
    // checks fall at 1, 2 and 3 s, and a press in the frame that reaches 3 still quits.
    elapsed += float(engine().DeltaTime());
    if (BackPressed(*this)) {
      Log("Back Button pressed for the second time. EXITING.....");
      QuitApp(engine());
      co_return;
    }
    co_await NextFrame();
  } while (elapsed < kSecondPressSeconds);
  Log("Timer finished...Back Button was NOT pressed for the second time within: '" +
      std::to_string(int(kSecondPressSeconds)) + "' seconds");
  quitobject->SetActive(false);
}

// ---------------------------------------------------------------- backformain

void backformain::Declare(Declarer<backformain>& d) {
  d.Field("quitobject", &backformain::quitobject)
      .Required()
      .Doc("the exit prompt that a first back press shows")
      .Field("iQuit", &backformain::iQuit);
}
ALEFBA_COMPONENT(backformain, "backformain")

std::string backformain::CheckFields() const { return ""; }

void backformain::Update() {
  // Quitting is checked first, so the press that arms the prompt cannot also quit.
  if (iQuit && BackPressed(*this)) QuitApp(engine());
  if (BackPressed(*this)) {
    quitobject->SetActive(true);
    iQuit = true;
    StartRoutine(QuitingTimer());
  }
}

Routine backformain::QuitingTimer() {
  // Flag and prompt are cleared together after the wait, so a later press arms the prompt again
  // instead of quitting.
  co_await WaitSeconds(kSecondPressSeconds);
  iQuit = false;
  quitobject->SetActive(false);
}

// ---------------------------------------------------------------- scene-going keys

void BackToScene::Update() {
  if (BackPressed(*this)) Back();
}

// Target() is asked at the moment of the press, so a scene name changed while the screen is open
// takes effect.
void BackToScene::Back() { engine().LoadScene(Target()); }

void BackAndroid::Declare(Declarer<BackAndroid>& d) {
  d.Field("MySceneName", &BackAndroid::MySceneName).Op("Back", &BackAndroid::Back);
}
ALEFBA_COMPONENT(BackAndroid, "BackAndroid")

std::string BackAndroid::CheckFields() const {
  if (MySceneName.empty()) return "set \"MySceneName\" to the scene the back key goes to";
  return "";
}

void bk::Declare(Declarer<bk>& d) { d.Field("sceneName", &bk::sceneName).Op("Back", &bk::Back); }
ALEFBA_COMPONENT(bk, "bk")

std::string bk::CheckFields() const {
  if (sceneName.empty()) return "set \"sceneName\" to the scene the back key goes to";
  return "";
}

void bk2::Declare(Declarer<bk2>& d) { d.Op("Back", &bk2::Back); }
ALEFBA_COMPONENT(bk2, "bk2")

// ---------------------------------------------------------------- exitapp

void exitapp::Declare(Declarer<exitapp>& d) { d.Op("exit", &exitapp::exit); }
ALEFBA_COMPONENT(exitapp, "exitapp")

void exitapp::exit() { QuitApp(engine()); }

}  // namespace alefba
