/*
 * Builds the start-up request, decodes its JSON answer into a StartupConfig and writes that to the
 * preferences. StartupConfigExchange drives the sequence: it sends the request, has the body
 * decoded in the request's callback, and after the wait logs a failure or applies the result.
 * Decoding works on its arguments alone, while the preferences and the controller are used from
 * the routine. The two halves meet in a shared Decoded record.
 */
#include "menu/startup_config.h"

#include <memory>
#include <vector>

#include "menu/main_app_controller.h"
#include "online/server_text.h"
#include "online/web_address.h"
#include "online/web_requests.h"
#include "platform/device.h"
#include "platform/json_record.h"

namespace alefba {

namespace {

// A status that is absent stays nullopt, which DecodeStartupConfig counts as a failed
// registration.
struct Registration {
  std::optional<std::string> status;
  static void Fields(JsonFields<Registration>& f) { f.Field("status", &Registration::status); }
};

using Text = std::optional<std::string>;

// Optional texts keep "not given" apart from "given as empty": an empty text replaces a stored
// value, an absent one does not.
struct AppEntry {
  Text id, app_status;
  Text link_insta, link_whatsapp, link_telegram;
  Text show_gift, show_button_in_gift, gift_text, gift_link;
  Text show_video, video_link;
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

// Both lists of the answer, read in one parse.
struct Answer {
  std::vector<Registration> interData;
  std::vector<AppEntry> applicationsData;
  static void Fields(JsonFields<Answer>& f) {
    f.Field("interData", &Answer::interData);
    f.Field("applicationsData", &Answer::applicationsData);
  }
};

// Moves only a text that is present, so a later entry without a field leaves what an earlier entry
// gave.
void Take(Text& into, Text& from) {
  if (from) into = std::move(from);
}

}  // namespace

// The client id and store code come from the preferences, so "m_sarial" and "M_store" have to be
// stored before this is called. Without a device service, its two parameters are sent empty.
std::string StartupConfigAddress(const MainAppController& controller) {
  Engine& engine = controller.engine();
  PreferenceStore& prefs = engine.Prefs();
  DeviceFacts* device = engine.GetServices().device;
  return BuildAddress(engine.GetServices().Setting("account_host"), "/service/account/init",
                      {{"client_id", prefs.GetString("m_sarial")},
                       {"application_id", std::to_string(controller.application_id)},
                       {"device", device ? device->DeviceName() : ""},
                       {"currect_app_version", device ? device->AppVersion() : ""},
                       {"market_id", prefs.GetString("M_store")}});
}

bool DecodeStartupConfig(const std::string& body, int applicationId, StartupConfig& out,
                         std::string* error) {
  Answer answer;
  // `out` is assigned only at the end, so a body that fails to decode leaves the caller's config
  // as it was.
  if (!DecodeJsonRecord(body, answer, error)) return false;
  StartupConfig config;
  config.registered = !answer.interData.empty();
  for (const Registration& r : answer.interData)
    if (r.status != "200") config.registrationFailed = true;
  // Without a registration record the entries are not applied at all.
  if (config.registered) {
    // Ids are compared as text: for application 7 the id "7" matches, while "07" or a missing id
    // does not.
    const std::string ourId = std::to_string(applicationId);
    for (AppEntry& e : answer.applicationsData) {
      if (e.id != ourId) continue;
      config.entryFound = true;
      Take(config.linkinsta, e.link_insta);
      Take(config.linkWhatsapp, e.link_whatsapp);
      Take(config.linktelegram, e.link_telegram);
      Take(config.show_gift, e.show_gift);
      Take(config.show_button_in_gift, e.show_button_in_gift);
      Take(config.gift_text, e.gift_text);
      Take(config.gift_link, e.gift_link);
      Take(config.show_video, e.show_video);
      Take(config.video_link, e.video_link);
      const std::string& s = e.app_status.value_or("");
      // "3" gives '3' - '0' = 3. "0", "6", "12" or no status leaves the level an earlier matching
      // entry set, if there was one.
      if (s.size() == 1 && s[0] >= '1' && s[0] <= '5') config.forceupdate = s[0] - '0';
    }
  }
  out = std::move(config);
  return true;
}

void ApplyStartupConfig(const StartupConfig& config, PreferenceStore& prefs,
                        const std::function<void(int)>& onUpdate) {
  // Comes before the entryFound test, so a failed registration is recorded even when the answer
  // has no entry for this app.
  if (config.registrationFailed) prefs.SetInt("send", 0);
  if (!config.entryFound) return;
  auto store = [&prefs](const char* key, const std::optional<std::string>& value) {
    if (value) prefs.SetString(key, *value);
  };
  store("linkinsta", config.linkinsta);
  store("linkWhatsapp", config.linkWhatsapp);
  store("linktelegram", config.linktelegram);
  store("show_gift", config.show_gift);
  store("show_button_in_gift", config.show_button_in_gift);
  // The menu shows it at every start, offline too: it is stored bounded.
  if (config.gift_text) prefs.SetString("gift_text", CapServerText(*config.gift_text));
  store("gift_link", config.gift_link);
  store("show_video", config.show_video);
  store("video_link", config.video_link);
  if (config.forceupdate) prefs.SetInt("forceupdate", *config.forceupdate);
  // The level is read back from the preferences, not from config: an entry without a usable
  // app_status still reports the level stored earlier.
  if (onUpdate) onUpdate(prefs.GetInt("forceupdate"));
}

// On a decoding failure `onUpdate` is not called either.
bool ApplyStartupConfig(const std::string& body, int applicationId, PreferenceStore& prefs,
                        const std::function<void(int)>& onUpdate) {
  StartupConfig config;
  if (!DecodeStartupConfig(body, applicationId, config)) return false;
  ApplyStartupConfig(config, prefs, onUpdate);
  return true;
}

Routine StartupConfigExchange(MainAppController& controller) {
  struct Decoded {
    bool ok = false;
    // Stays as the logged reason if the decoding callback never ran.
    std::string error = "the answer was not decoded";
    StartupConfig config;
  };
  // Shared with the decoding thread, which may outlive this routine.
  auto decoded = std::make_shared<Decoded>();
  // Copied here so that the callback captures a plain number and needs no access to the controller
  // from the decoding thread.
  const int id = controller.application_id;
  auto request = StartRequest(controller.engine(), StartupConfigAddress(controller),
                              RequestKind::Buffered, [decoded, id](const std::string& body) {
                                decoded->ok =
                                    DecodeStartupConfig(body, id, decoded->config, &decoded->error);
                              });
  co_await RequestDone(request);
  const bool failed = request->Response().failed;
  // Copied out as a string because the response is gone once the request is released below.
  const std::string failure = failed ? FailureText(request->Response()) : "";
  request.reset();  // released as soon as its answer is handed on
  if (failed) {
    controller.Log("start-up configuration: no answer (" + failure + "); nothing stored");
    co_return;
  }
  if (!decoded->ok) {
    controller.Log("start-up configuration: the answer is not a JSON object (" + decoded->error +
                   "); nothing stored");
    co_return;
  }
  // The cut is logged here, from the full text, since ApplyStartupConfig shortens it without a
  // message.
  if (decoded->config.gift_text)
    if (std::string note =
            ServerTextCutNote("start-up configuration: gift_text", *decoded->config.gift_text);
        !note.empty())
      controller.Log(note);
  // The box belongs to the starting scene and may have ended during the wait, so it is tested when
  // the level arrives. The level is stored either way.
  ApplyStartupConfig(decoded->config, controller.Prefs(), [&](int update) {
    if (controller.boxUpdate) controller.checkUpdate(update);
  });
}

}  // namespace alefba
