// The device back key (Escape on the desktop): screens either go back to a set scene or, on a
// menu, ask for a second press before the app quits. `exitapp` lets a control quit.
#pragma once

#include "engine/behaviour.h"

namespace alefba {

// Asks the platform to end the app (a normal quit: nothing extra is saved).
void QuitApp(Engine& engine);

// A first press shows the prompt; a second press within 3 s of frame time quits. The 3 s are
// counted frame by frame from the frame after the first press.
class ClickAgainForExit : public Behaviour {
 public:
  static void Declare(Declarer<ClickAgainForExit>& d);
  GameObject* quitobject = nullptr;  // the exit prompt, hidden again when the time is up

  void Update() override;
  std::string CheckFields() const override;

 private:
  Routine quitingTimer();
};

// The main menu's double press: a press arms the prompt for 3 s; a press while armed quits.
class backformain : public Behaviour {
 public:
  static void Declare(Declarer<backformain>& d);
  GameObject* quitobject = nullptr;  // the exit prompt
  bool iQuit = false;                // true while a press quits

  void Update() override;
  std::string CheckFields() const override;

 private:
  Routine QuitingTimer();
};

// A press opens `MySceneName` (plain load). Back() does the same for an on-screen control.
class BackAndroid : public Behaviour {
 public:
  static void Declare(Declarer<BackAndroid>& d);
  std::string MySceneName;

  void Update() override;
  void Back();
  std::string CheckFields() const override;
};

// A press opens `sceneName` (plain load). Back() does the same for an on-screen control.
class bk : public Behaviour {
 public:
  static void Declare(Declarer<bk>& d);
  std::string sceneName;

  void Update() override;
  void Back();
  std::string CheckFields() const override;
};

// A press opens the second menu, "main2", from whatever screen carries it. Back() does the
// same for an on-screen control.
class bk2 : public Behaviour {
 public:
  static void Declare(Declarer<bk2>& d);
  void Update() override;
  void Back();
};

// The back key does nothing here; a quit control calls exit().
class exitapp : public Behaviour {
 public:
  static void Declare(Declarer<exitapp>& d);
  void exit();
};

}  // namespace alefba
