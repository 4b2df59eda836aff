// The main menu's panel controller on "MainMenuController": the store buttons and the gift
// line of each visit, the touch areas around boxes laid over the menu, and the menu's
// analytics events.
#pragma once

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/text/text.h"

namespace alefba {

class LockLevelsManager : public Behaviour {
 public:
  static void Declare(Declarer<LockLevelsManager>& d);
  ~LockLevelsManager() override;

  std::vector<ObjectRef> levels;          // the lesson buttons, each with a box collider
  std::vector<ObjectRef> objectInMain;    // the menu's other touchable objects
  std::vector<ObjectRef> storsBtn;        // [0] Google Play, [1] Bazaar, [2] Myket
  Ref<Text> gifts;                        // the gift line
  std::vector<std::string> eventGameBtn;  // analytics parameter names by game button number
  std::vector<std::string> eventName;     // analytics parameter names of the other-app entries
  ObjectRef UserBox;                      // the child profile box
  std::vector<std::string> desktopIds;    // desktop entry ids of the catalog's apps, in its order
  std::string myStoreLink;                // the last store address used

  // The live controller of the menu on screen (null when none).
  static LockLevelsManager* instance;

  void Awake() override;
  void Start() override;
  std::string CheckFields() const override;

  void openLeaderBox();
  void CloseLeaderBox();
  void gameBtnEvent(int a);
  void moreAppBtn();
  // The maker's other apps: opens entry `select` of the "MainMenuController"'s AppCatalog, or
  // its store page when it is not installed.
  void launch(int select);
  void LaunchApp(const std::string& package, const std::string& storeLink);
  // The child profile box (menu/profile_box.h).
  void userBtn();
  void confirmPhoneNumber();
  void nextBtnLogin(int a);

 private:
  Routine StartRoutineBody();
  void SetTouchAreas(bool on);
};

}  // namespace alefba
