// The app controller on "manager": one for the whole process. It names the store, forms the
// client id, asks the backend for the start-up configuration and, 5.5 s after it starts, opens
// the main menu or stops on the update box.
#pragma once

#include <string>

#include "engine/core/behaviour.h"

namespace alefba {

enum class Store { googleplay = 0, Bazar = 1, Mayket = 2, AppStore = 3, toop = 4 };

class MainAppController : public Behaviour {
 public:
  static void Declare(Declarer<MainAppController>& d);
  ~MainAppController() override;

  int application_id = 0;  // this app's number at the backend (a build setting)
  Store mystore = Store::googleplay;
  std::string mainMenuName;  // the scene opened when the start routine ends
  bool clearData = false;    // development switch: erase every stored setting at start
  // In the scene where the controller started; they end with it, the controller does not.
  ObjectRef video;      // the opening video panel
  ObjectRef boxUpdate;  // the forced-update box
  ObjectRef gate;       // the screen's parents' gate: the menu waits while a grown-up answers it

  // Found by name at start; they live in the scene where the controller started.
  ObjectRef video_Btn, btnGift, boxGift, btnGiftInBox;

  // The one live controller (null before the first and after the last).
  static MainAppController* instance;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  std::string CheckFields() const override;

  void checkStore();
  void getSerial();
  void SetData();
  void stopvideo();
  void checkUpdate(int update);
  void nextScene();
  void OpenLinkUpdate();
  void QuitGame();
  std::string GetLocalIPAddress();
  void GiftController();
  void createGiftBox();
  void openLinkGif();
  void videoController();
  void openLinkVideo();

 private:
  Routine StartRoutineBody();
  void LookUpLocalIPAddress() { GetLocalIPAddress(); }
  void OpenAddress(const std::string& address);
  bool duplicate_ = false;
};

}  // namespace alefba
