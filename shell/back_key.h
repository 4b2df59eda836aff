// The device back key (Escape on the desktop): screens either go back to a set scene or, on a
// menu, ask for a second press before the app quits. `exitapp` lets a control quit.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

// Asks the platform to end the app (a normal quit: nothing extra is saved).
void QuitApp(Engine& engine);

// A first press shows the prompt; a second press within 3 s of frame time quits. The 3 s are
// counted frame by frame from the frame after the first press.
class ClickAgainForExit : public Behaviour {
 public:
  static void Declare(Declarer<ClickAgainForExit>& d);
  ObjectRef quitobject;  // the exit prompt, hidden again when the time is up

  void Update() override;
  std::string CheckFields() const override;

 private:
  Routine quitingTimer();
};

// The main menu's double press: a press arms the prompt for 3 s; a press while armed quits.
class backformain : public Behaviour {
 public:
  static void Declare(Declarer<backformain>& d);
  ObjectRef quitobject;  // the exit prompt
  bool iQuit = false;    // true while a press quits

  void Update() override;
  std::string CheckFields() const override;

 private:
  Routine QuitingTimer();
};

// The back key (or Back(), for an on-screen control) makes a plain load of Target().
class BackToScene : public Behaviour {
 public:
  void Update() override;
  void Back();

 protected:
  virtual std::string Target() const = 0;
};

// Goes back to `MySceneName`.
class BackAndroid : public BackToScene {
 public:
  static void Declare(Declarer<BackAndroid>& d);
  std::string MySceneName;
  std::string CheckFields() const override;

 protected:
  std::string Target() const override { return MySceneName; }
};

// Goes back to `sceneName`.
class bk : public BackToScene {
 public:
  static void Declare(Declarer<bk>& d);
  std::string sceneName;
  std::string CheckFields() const override;

 protected:
  std::string Target() const override { return sceneName; }
};

// Goes to the second menu, "main2", from whatever screen carries it.
class bk2 : public BackToScene {
 public:
  static void Declare(Declarer<bk2>& d);

 protected:
  std::string Target() const override { return "main2"; }
};

// The back key does nothing here; a quit control calls exit().
class exitapp : public Behaviour {
 public:
  static void Declare(Declarer<exitapp>& d);
  void exit();
};

}  // namespace alefba
