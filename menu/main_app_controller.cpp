/*
 * Runs the start-up of the app from one controller that outlives scene loads. Awake settles which
 * controller stays, then Start launches a routine that prepares the store code and client id,
 * starts the configuration exchange and lets the opening time run out. The routine and the
 * exchange meet in the preferences: the exchange writes the update level, links and offers, and
 * stopvideo later reads the level to choose between the menu and the update box. The gift and
 * video methods work from the same stored values.
 */
#include "menu/main_app_controller.h"

#include "menu/app_catalog.h"
#include "menu/startup_config.h"
#include "platform/device.h"
#include "platform/os_actions.h"
#include "shell/stored_keys.h"

namespace alefba {

MainAppController* MainAppController::instance = nullptr;

void MainAppController::Declare(Declarer<MainAppController>& d) {
  d.Field("application_id", &MainAppController::application_id)
      .Enum("mystore", &MainAppController::mystore,
            {{"googleplay", Store::googleplay},
             {"Bazar", Store::Bazar},
             {"Mayket", Store::Mayket},
             {"AppStore", Store::AppStore},
             {"toop", Store::toop}})
      .Field("mainMenuName", &MainAppController::mainMenuName)
      .Field("clearData", &MainAppController::clearData)
      .Field("video", &MainAppController::video)
      .Field("boxUpdate", &MainAppController::boxUpdate)
      .Field("gate", &MainAppController::gate)
      .Op("checkStore", &MainAppController::checkStore)
      .Op("getSerial", &MainAppController::getSerial)
      .Op("SetData", &MainAppController::SetData)
      .Op("stopvideo", &MainAppController::stopvideo)
      .Op("checkUpdate", &MainAppController::checkUpdate)
      .Op("nextScene", &MainAppController::nextScene)
      .Op("OpenLinkUpdate", &MainAppController::OpenLinkUpdate)
      .Op("QuitGame", &MainAppController::QuitGame)
      .Op("GetLocalIPAddress", &MainAppController::LookUpLocalIPAddress)
      .Op("GiftController", &MainAppController::GiftController)
      .Op("createGiftBox", &MainAppController::createGiftBox)
      .Op("openLinkGif", &MainAppController::openLinkGif)
      .Op("videoController", &MainAppController::videoController)
      .Op("openLinkVideo", &MainAppController::openLinkVideo);
}
ALEFBA_COMPONENT(MainAppController, "MainAppController")

MainAppController::~MainAppController() {
  if (instance == this) instance = nullptr;
}

std::string MainAppController::CheckFields() const {
  if (mainMenuName.empty()) return "set \"mainMenuName\" to the scene the start opens";
  // The number must be 1 or more because OpenLinkUpdate uses application_id - 1 as an index: app 1
  // takes entry 0.
  if (application_id <= 0)
    return "set \"application_id\" to this app's number at the backend (1 or more)";
  return "";
}

void MainAppController::Awake() {
  // duplicate_ is set before the object is destroyed, so Start does nothing if it still runs on
  // this copy.
  if (instance && instance != this) {
    // A later scene's "manager": the first controller stays the only one.
    duplicate_ = true;
    gameObject()->Destroy();
    return;
  }
  instance = this;
  engine().DontDestroyOnLoad(gameObject());
}

void MainAppController::OnDestroy() {
  // A duplicate is destroyed while the first controller lives on, so the pointer is cleared just
  // by its owner.
  if (instance == this) instance = nullptr;
}

void MainAppController::Start() {
  if (duplicate_) return;
  StartRoutine(StartRoutineBody());
}

Routine MainAppController::StartRoutineBody() {
  GameObject* videoButton = Find("video_Btn");
  GameObject* giftButton = Find("gift_Btn");
  video_Btn = videoButton;
  btnGift = giftButton;
  if (videoButton) videoButton->SetActive(false);
  if (giftButton) giftButton->SetActive(false);

  // A set in-game flag is used up here: this start leaves the video panel as the scene has it, and
  // a later start shows it again unless the flag is set anew.
  if (Read(Prefs(), keys::kInGame) != 0) {
    Write(Prefs(), keys::kInGame, 0);
  } else if (GameObject* panel = video.Get()) {
    panel->SetActive(true);
  }
  // Erasing has to come before the steps below, or it would wipe the client id and store code they
  // write.
  if (clearData) Prefs().DeleteAll();
  // The test has to run before checkStore, which writes a code of 1 to 4 and would make it fail.
  // With the store set to toop nothing is written, so a stored 0 stays and the id is formed again
  // at the next start.
  if (Read(Prefs(), keys::kStore) == 0) getSerial();
  checkStore();
  // The request carries the client id and store code, so both are settled first. The exchange runs
  // as its own routine and is not awaited here.
  SetData();
  // The two waits add up to 5.5 s whether or not the backend has answered. If the answer is late,
  // stopvideo decides by the update level already stored.
  co_await WaitSeconds(4);
  co_await WaitSeconds(1.5);
  // A parent in the middle of the gate (picking a child, opening a link) is not cut off.
  auto gateOpen = [this] {
    GameObject* g = gate.Get();
    return g && g->ActiveSelf();
  };
  if (gateOpen()) co_await Until([gateOpen] { return !gateOpen(); });
  stopvideo();
}

// The stored code is the enum value plus one, kept both as a number and as text: Bazar is 1 in the
// enum and gives 2 and "2". For toop the method returns early and leaves both keys as they were.
void MainAppController::checkStore() {
  int code = 0;
  switch (mystore) {
    case Store::googleplay:
      code = 1;
      break;
    case Store::Bazar:
      code = 2;
      break;
    case Store::Mayket:
      code = 3;
      break;
    case Store::AppStore:
      code = 4;
      break;
    case Store::toop:
      return;
  }
  Write(Prefs(), keys::kStore, code);
  Write(Prefs(), keys::kStoreText, std::to_string(code));
}

void MainAppController::getSerial() {
  DeviceFacts* device = engine().GetServices().device;
  std::string id = device ? device->DeviceId() : "";
  // A device id of "abc" is stored as "SNabc"; with no id the stored value is left alone.
  if (!id.empty()) Write(Prefs(), keys::kSerial, "SN" + id);
}

void MainAppController::SetData() { StartRoutine(StartupConfigExchange(*this)); }

void MainAppController::stopvideo() {
  // Level 4 is the forced update: the menu is not opened, and the video panel makes way for the
  // update box.
  if (Read(Prefs(), keys::kForceUpdate) != 4) {
    nextScene();
    return;
  }
  if (GameObject* panel = video.Get()) panel->SetActive(false);
  checkUpdate(4);
}

void MainAppController::checkUpdate(int update) {
  if (GameObject* box = boxUpdate.Get()) box->SetActive(update == 4);
}

void MainAppController::nextScene() { engine().LoadScene(mainMenuName); }

void MainAppController::OpenLinkUpdate() {
  const AppCatalog* catalog = gameObject()->Get<AppCatalog>();
  if (!catalog) {
    LogError("\"" + gameObject()->Path() + "\" has no AppCatalog with this app's store pages");
    return;
  }
  int store = Read(Prefs(), keys::kStore);
  // Codes 3 and 2 have their own lists; any other code, 4 included, falls back to the Google list.
  const auto& list = store == 3   ? catalog->MylinkMyket
                     : store == 2 ? catalog->myLinkBazar
                                  : catalog->mylinkGoogle;
  OpenAddress(AppCatalog::Entry(list, application_id - 1));
}

void MainAppController::QuitGame() { engine().RequestQuit(); }

std::string MainAppController::GetLocalIPAddress() {
  DeviceFacts* device = engine().GetServices().device;
  std::string address = device ? device->LocalIPv4Address() : "";
  if (address.empty()) {
    LogError("No network adapters with an IPv4 address in the system!");
    return "";
  }
  // The address is stored just on success, so a failed lookup returns an empty text but keeps the
  // last stored one.
  Write(Prefs(), keys::kAddress, address);
  return address;
}

// Also remembers the button's first child as the gift box, which createGiftBox switches on, so
// this has to run first. The button shows for a stored text of exactly "1" and is hidden for
// anything else.
void MainAppController::GiftController() {
  GameObject* button = btnGift.Get();
  if (!button) return;
  GameObject* box = button->Child(0);
  boxGift = box;
  button->SetActive(false);
  if (Read(Prefs(), keys::kShowGift) == "1") button->SetActive(true);
}

void MainAppController::createGiftBox() {
  if (GameObject* box = boxGift.Get()) box->SetActive(true);
  GameObject* inBox = Find("Button_gift");
  btnGiftInBox = inBox;
  if (!inBox) return;
  inBox->SetActive(false);
  if (Read(Prefs(), keys::kShowButtonInGift) == "1") inBox->SetActive(true);
}

void MainAppController::openLinkGif() { OpenAddress(Read(Prefs(), keys::kGiftLink)); }

void MainAppController::videoController() {
  GameObject* button = video_Btn.Get();
  if (!button) return;
  button->SetActive(false);
  if (Read(Prefs(), keys::kShowVideo) == "1") button->SetActive(true);
}

void MainAppController::openLinkVideo() { OpenAddress(Read(Prefs(), keys::kVideoLink)); }

void MainAppController::OpenAddress(const std::string& address) {
  // An empty address opens nothing.
  if (address.empty()) return;
  if (OsActions* os = engine().GetServices().os) os->OpenUrl(address);
}

}  // namespace alefba
