/*
 * Fetches the newest version, the store link and the panel's message as three separate text
 * requests, started together. The version answer decides whether the panel is shown or hidden; the
 * other two only fill in what it displays and opens. They may finish in any order, and a failed
 * one leaves the others unaffected.
 */
#include "online/force_update.h"

#include "online/decimal_text.h"
#include "online/number_text.h"
#include "online/server_text.h"
#include "online/web_address.h"
#include "online/web_requests.h"
#include "platform/os_actions.h"

namespace alefba {

void ForceUpdate::Declare(Declarer<ForceUpdate>& d) {
  // Invoke in GetTextFromWWW finds showAfterTime by the name registered here, so the two strings
  // must stay alike.
  d.Field("VersionName", &ForceUpdate::VersionName)
      .Field("forceupdate", &ForceUpdate::forceupdate)
      .Field("forcetext", &ForceUpdate::forcetext)
      .Field("urlversion", &ForceUpdate::urlversion)
      .Field("urllink", &ForceUpdate::urllink)
      .Field("urltext", &ForceUpdate::urltext)
      .Op("butten", &ForceUpdate::butten)
      .Op("showAfterTime", &ForceUpdate::showAfterTime);
}
ALEFBA_COMPONENT(ForceUpdate, "ForceUpdate")

void ForceUpdate::Start() {
  const std::string host = engine().GetServices().Setting("service_host");
  // An address set in the scene wins; only an empty one is built from the service host.
  if (urlversion.empty()) urlversion = BuildAddress(host, "/service/forceUpdate.php", {});
  if (urllink.empty()) urllink = BuildAddress(host, "/service/linkforce.php", {});
  if (urltext.empty()) urltext = BuildAddress(host, "/service/forcetext.php", {});
  StartRoutine(GetTextFromWWW());
  StartRoutine(GetlinkFromWWW());
  StartRoutine(GetforcetextFromWWW());
}

Routine ForceUpdate::GetTextFromWWW() {
  auto request = StartRequest(engine(), urlversion, RequestKind::Text);
  co_await RequestDone(request);
  if (request->Response().failed) co_return;
  textFromWWW = request->Response().body;
  auto newest = ParseDecimalText(textFromWWW);
  // An answer that is no number leaves the panel in its current state, as a failed request does.
  if (!newest) co_return;
  // Both sides as the double nearest their decimal text: a float 2.1 against a double 2.1 would
  // read as older and show the panel, which cannot be closed, on the newest version.
  auto installed = ParseDecimalText(ShortestDecimalText(VersionName));
  // With VersionName 2.1f, "2.2" schedules the panel, while "2.1" or "2.0" hides it.
  if (installed && *newest > *installed) {
    Invoke("showAfterTime", 2.0);
  } else if (GameObject* panel = forceupdate.Get()) {
    panel->SetActive(false);
  }
}

Routine ForceUpdate::GetlinkFromWWW() {
  auto request = StartRequest(engine(), urllink, RequestKind::Text);
  co_await RequestDone(request);
  if (!request->Response().failed) linkfromwww = request->Response().body;
}

Routine ForceUpdate::GetforcetextFromWWW() {
  auto request = StartRequest(engine(), urltext, RequestKind::Text);
  co_await RequestDone(request);
  if (request->Response().failed) co_return;
  const std::string& body = request->Response().body;
  // Measured on the full body, before the next line shortens it.
  if (std::string note = ServerTextCutNote("update text", body); !note.empty()) Log(note);
  if (forcetext) forcetext->SetText(CapServerText(body));
}

void ForceUpdate::butten() {
  // Until the link has arrived, or if its request failed, a press does nothing.
  if (linkfromwww.empty()) return;
  if (OsActions* os = engine().GetServices().os) os->OpenUrl(linkfromwww);
}

void ForceUpdate::showAfterTime() {
  // The panel is looked up again because it may have gone during the delay.
  if (GameObject* panel = forceupdate.Get()) panel->SetActive(true);
}

}  // namespace alefba
