/*
 * Runs the main menu's buttons: it shows the right store button and the gift line, blocks touches
 * under the leader box, logs presses and launches other apps. Start begins a routine that reads
 * the stored settings after short waits. The launch path goes from a button's index, through the
 * AppCatalog on "MainMenuController", to a package and a store page, then to LaunchApp, which
 * falls back to the page. The profile buttons are passed on to a ProfileBox.
 */
#include "menu/lock_levels_manager.h"

#include "engine/physics/physics.h"
#include "menu/app_catalog.h"
#include "menu/profile_box.h"
#include "platform/analytics.h"
#include "platform/os_actions.h"
#include "shell/stored_keys.h"

namespace alefba {

// Points at a controller without owning it. The first to wake keeps the place until its destructor
// clears it.
LockLevelsManager* LockLevelsManager::instance = nullptr;

void LockLevelsManager::Declare(Declarer<LockLevelsManager>& d) {
  d.Field("levels", &LockLevelsManager::levels)
      .Field("objectInMain", &LockLevelsManager::objectInMain)
      .Field("storsBtn", &LockLevelsManager::storsBtn)
      .Field("gifts", &LockLevelsManager::gifts)
      .Required()
      .Doc("the menu's gift line")
      .Field("eventGameBtn", &LockLevelsManager::eventGameBtn)
      .Field("eventName", &LockLevelsManager::eventName)
      .Field("UserBox", &LockLevelsManager::UserBox)
      .Field("desktopIds", &LockLevelsManager::desktopIds)
      .Op("openLeaderBox", &LockLevelsManager::openLeaderBox)
      .Op("CloseLeaderBox", &LockLevelsManager::CloseLeaderBox)
      .Op("gameBtnEvent", &LockLevelsManager::gameBtnEvent)
      .Op("moreAppBtn", &LockLevelsManager::moreAppBtn)
      .Op("launch", &LockLevelsManager::launch)
      .Op("userBtn", &LockLevelsManager::userBtn)
      .Op("confirmPhoneNumber", &LockLevelsManager::confirmPhoneNumber)
      .Op("nextBtnLogin", &LockLevelsManager::nextBtnLogin);
}
ALEFBA_COMPONENT(LockLevelsManager, "LockLevelsManager")

void LockLevelsManager::userBtn() { ProfileBox(engine(), UserBox.Get()).Open(); }
// The ProfileBox is built anew for each call, so this class keeps none of its state between
// presses.
void LockLevelsManager::confirmPhoneNumber() {
  ProfileBox(engine(), UserBox.Get()).ConfirmPhoneNumber();
}
void LockLevelsManager::nextBtnLogin(int a) { ProfileBox(engine(), UserBox.Get()).Next(a); }

LockLevelsManager::~LockLevelsManager() {
  // A controller that never held the place must not clear it for the one that does.
  if (instance == this) instance = nullptr;
}

std::string LockLevelsManager::CheckFields() const {
  // StartRoutineBody indexes this list by the store number without testing its size or entries, so
  // both are checked here.
  if (storsBtn.size() != 3)
    return "\"storsBtn\" lists 3 objects: the Google Play, Bazaar and Myket buttons";
  for (const ObjectRef& o : storsBtn)
    if (!o) return "every entry of \"storsBtn\" names an object";
  // Empty entries are accepted in these two lists, because SetTouchAreas skips them.
  for (const auto* list : {&levels, &objectInMain})
    for (const ObjectRef& o : *list)
      if (o && !o->Get<Collider>())
        return "\"" + o->Path() + "\" takes touches, so it needs a Collider";
  return "";
}

void LockLevelsManager::Awake() {
  // The controller of the menu being shown; the previous visit's one has ended with its scene.
  if (!instance) instance = this;
}

void LockLevelsManager::Start() {
  if (!instance) instance = this;  // the last visit's controller may have ended only now
  StartRoutine(StartRoutineBody());
}

Routine LockLevelsManager::StartRoutineBody() {
  // The waits add up: the store buttons change 1.5 seconds after the start and the gift line after
  // 2.5.
  co_await WaitSeconds(0.5);
  co_await WaitSeconds(1);
  for (const ObjectRef& b : storsBtn)
    if (b) b->SetActive(false);
  int store = Read(Prefs(), keys::kStore);
  // Store 2 shows storsBtn[1]. Any number outside 1 to 3 leaves all three hidden.
  if (store >= 1 && store <= 3) storsBtn[size_t(store - 1)]->SetActive(true);
  co_await WaitSeconds(1);
  // The flag is stored as text, so only exactly "1" shows the gift line.
  if (Read(Prefs(), keys::kShowGift) == "1") {
    gifts->gameObject()->SetActive(true);
    gifts->SetText(Read(Prefs(), keys::kGiftText));
  } else {
    gifts->gameObject()->SetActive(false);
  }
}

void LockLevelsManager::SetTouchAreas(bool on) {
  for (const auto* list : {&levels, &objectInMain})
    for (const ObjectRef& o : *list)
      if (o)
        if (Collider* c = o->Get<Collider>()) c->SetEnabled(on);
}

void LockLevelsManager::openLeaderBox() { SetTouchAreas(false); }
// Turns on every listed collider, including one that was already off before the box opened.
void LockLevelsManager::CloseLeaderBox() { SetTouchAreas(true); }

void LockLevelsManager::gameBtnEvent(int a) {
  // Testing for a negative index first keeps the cast to size_t from turning it into a huge one.
  if (a < 0 || size_t(a) >= eventGameBtn.size()) {
    LogError("gameBtnEvent(" + std::to_string(a) + "): \"eventGameBtn\" has " +
             std::to_string(eventGameBtn.size()) + " names; add one for this button");
    return;
  }
  if (Analytics* analytics = engine().GetServices().analytics)
    analytics->LogEvent("main_menu_game_btn", {{eventGameBtn[size_t(a)], 1LL}});
}

void LockLevelsManager::moreAppBtn() {
  if (Analytics* analytics = engine().GetServices().analytics)
    analytics->LogEvent("more_app", {{"more_App_btn", 1LL}});
}

void LockLevelsManager::launch(int select) {
  // Only negative indexes are refused. One past the end of eventName is still logged under a
  // made-up name, such as "app_12" for 12.
  if (select < 0) return LogError("launch(" + std::to_string(select) + "): entries count from 0");
  std::string param = size_t(select) < eventName.size() ? eventName[size_t(select)]
                                                        : "app_" + std::to_string(select);
  if (Analytics* analytics = engine().GetServices().analytics)
    analytics->LogEvent(select <= 9 ? "more_app" : "more_App_persian", {{param, 1LL}});
  GameObject* holder = Find("MainMenuController");
  AppCatalog* catalog = holder ? holder->Get<AppCatalog>() : nullptr;
  if (!catalog)
    return LogError("launch: \"MainMenuController\" needs an AppCatalog with the other apps");
  int store = Prefs().GetInt("store");
  // Any value other than 2 or 3 takes the Google Play pages.
  const auto& pages = store == 3   ? catalog->MylinkMyket
                      : store == 2 ? catalog->myLinkBazar
                                   : catalog->mylinkGoogle;
  // The page and the package are read at the same index, so the lists must stay aligned. An index
  // beyond a list gives an empty text, which LaunchApp skips.
  myStoreLink = AppCatalog::Entry(pages, select);
  LaunchApp(AppCatalog::Entry(catalog->packages, select), myStoreLink);
}

void LockLevelsManager::LaunchApp(const std::string& package, const std::string& storeLink) {
  OsActions* os = engine().GetServices().os;
  if (!os) return;
  // On the desktop an app is known by its desktop entry id, listed like the packages.
  std::string appId = package;
  GameObject* holder = Find("MainMenuController");
  // Finds the package's place in the catalog and takes the desktop id at that place; an empty id
  // keeps the package name. The loop does not stop at a match, so with duplicate packages the last
  // filled id wins.
  if (AppCatalog* catalog = holder ? holder->Get<AppCatalog>() : nullptr)
    for (size_t i = 0; i < catalog->packages.size() && i < desktopIds.size(); ++i)
      if (catalog->packages[i] == package && !desktopIds[i].empty()) appId = desktopIds[i];
  // The store page opens only when there is no package or the launch reports failure; with neither
  // a launch nor a page, nothing happens.
  if (!package.empty() && os->LaunchApp(appId)) return;
  if (!storeLink.empty()) os->OpenUrl(storeLink);
}

}  // namespace alefba
