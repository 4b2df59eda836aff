#include "menu/startup_config.h"
#include "shell/stored_keys.h"

#include "menu/main_app_controller.h"
#include "online/web_address.h"
#include "online/web_requests.h"
#include "platform/device.h"
#include "platform/json_record.h"

namespace alefba {

namespace {

struct Registration {
  std::string status;
  static void Fields(JsonFields<Registration>& f) { f.Field("status", &Registration::status); }
};

struct AppEntry {
  std::string id, app_status;
  std::string link_insta, link_whatsapp, link_telegram;
  std::string show_gift, show_button_in_gift, gift_text, gift_link;
  std::string show_video, video_link;
  static void Fields(JsonFields<AppEntry>& f) {
    f.Field("id", &AppEntry::id);
    f.Field("app_status", &AppEntry::app_status);
    f.Field("link_insta", &AppEntry::link_insta);
    f.Field("link_whatsapp", &AppEntry::link_whatsapp);
    f.Field("link_telegram", &AppEntry::link_telegram);
    f.Field("show_gift", &AppEntry::show_gift);
    f.Field("show_button_in_gift", &AppEntry::show_button_in_gift);
    f.Field("gift_text", &AppEntry::gift_text);
    f.Field("gift_link", &AppEntry::gift_link);
    f.Field("show_video", &AppEntry::show_video);
    f.Field("video_link", &AppEntry::video_link);
  }
};

struct Registrations {
  std::vector<Registration> interData;
  static void Fields(JsonFields<Registrations>& f) { f.Field("interData", &Registrations::interData); }
};

struct Applications {
  std::vector<AppEntry> applicationsData;
  static void Fields(JsonFields<Applications>& f) { f.Field("applicationsData", &Applications::applicationsData); }
};

}  // namespace

std::string StartupConfigAddress(const MainAppController& controller) {
  Engine& engine = controller.engine();
  PreferenceStore& prefs = engine.Prefs();
  DeviceFacts* device = engine.GetServices().device;
  return BuildAddress(engine.GetServices().Setting("account_host"), "/service/account/init",
                      {{"client_id", Read(prefs, keys::kSerial)},
                       {"application_id", std::to_string(controller.application_id)},
                       {"device", device ? device->DeviceName() : ""},
                       {"currect_app_version", device ? device->AppVersion() : ""},
                       {"market_id", Read(prefs, keys::kStoreText)}});
}

bool ApplyStartupConfig(const std::string& body, int applicationId, PreferenceStore& prefs,
                        const std::function<void(int)>& onUpdate) {
  Registrations registrations;
  if (!DecodeJsonRecord(body, registrations)) return false;
  const std::string ourId = std::to_string(applicationId);
  // The entries are applied once per registration record, as the server's answer is shaped.
  for (const Registration& r : registrations.interData) {
    if (r.status != "200") Write(prefs, keys::kReportSent, 0);
    Applications apps;
    if (!DecodeJsonRecord(body, apps)) return false;
    for (const AppEntry& e : apps.applicationsData) {
      if (e.id != ourId) continue;
      Write(prefs, keys::kLinkInstagram, e.link_insta);
      Write(prefs, keys::kLinkWhatsapp, e.link_whatsapp);
      Write(prefs, keys::kLinkTelegram, e.link_telegram);
      Write(prefs, keys::kShowGift, e.show_gift);
      Write(prefs, keys::kShowButtonInGift, e.show_button_in_gift);
      Write(prefs, keys::kGiftText, e.gift_text);
      Write(prefs, keys::kGiftLink, e.gift_link);
      Write(prefs, keys::kShowVideo, e.show_video);
      Write(prefs, keys::kVideoLink, e.video_link);
      const std::string& s = e.app_status;
      if (s.size() == 1 && s[0] >= '1' && s[0] <= '5') Write(prefs, keys::kForceUpdate, s[0] - '0');
      if (onUpdate) onUpdate(Read(prefs, keys::kForceUpdate));
    }
  }
  return true;
}

Routine StartupConfigExchange(MainAppController& controller) {
  auto request = StartRequest(controller.engine(), StartupConfigAddress(controller), RequestKind::Buffered);
  co_await RequestDone(request);
  std::string body = request->Response().body;
  std::string error = request->Response().error;
  request.reset();  // released as soon as its answer is handed on
  bool stored = ApplyStartupConfig(body, controller.application_id, controller.Prefs(), [&](int update) {
    if (controller.boxUpdate) controller.checkUpdate(update);
  });
  if (!stored)
    controller.Log(error.empty() ? "start-up configuration: the answer is not a JSON object; nothing stored"
                                 : "start-up configuration: no answer (" + error + ")");
}

}  // namespace alefba
