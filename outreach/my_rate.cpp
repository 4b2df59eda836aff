/*
 * Counts starts in the preference "rating" and shows a rating prompt once the count reaches
 * `rateAt` and a probe finds the expected page. Start either counts or launches the probe routine,
 * which shows the panel on success. The two button methods close the panel by writing the count:
 * one puts it far past the threshold, the other starts it over. `internet` links the probe to
 * rateNow, which does nothing until it is true.
 */
#include "outreach/my_rate.h"

#include <cmath>

#include "online/web_requests.h"
#include "outreach/outward.h"
#include "platform/os_actions.h"

namespace alefba {

void myRate::Declare(Declarer<myRate>& d) {
  d.Field("rateAt", &myRate::rateAt)
      .Field("myObject", &myRate::myObject)
      .Enum("mystore", &myRate::mystore,
            {{"googleplay", Store::googleplay},
             {"Bazar", Store::Bazar},
             {"Mayket", Store::Mayket},
             {"toop", Store::toop}})
      .Field("probeSeconds", &myRate::probeSeconds)
      .Op("rateNow", &myRate::rateNow)
      .Op("rateLater", &myRate::rateLater);
}
ALEFBA_COMPONENT(myRate, "myRate")

std::string myRate::CheckFields() const {
  if (!myObject) return "set \"myObject\" to the rating prompt panel";
  if (rateAt < 0) return "\"rateAt\" is a count of starts, 0 or more";
  // NaN needs the isfinite test, since it compares false with both bounds and would pass them.
  if (!std::isfinite(probeSeconds) || probeSeconds <= 0 || probeSeconds > 60)
    return "\"probeSeconds\" is the probe's time limit, above 0 and at most 60";
  return "";
}

void myRate::Awake() { myObject->SetActive(false); }

void myRate::Start() {
  // Counting needs no network: only the offered count waits for the probe.
  int rating = Prefs().GetInt("rating");
  // With rateAt 5 and a stored 0, five starts raise the count to 5 and the sixth probes. The count
  // then stays at 5, so later starts probe again until a button changes it.
  if (rating != rateAt) {
    Prefs().SetInt("rating", rating + 1);
    return;
  }
  StartRoutine(StartBody());
}

Routine myRate::StartBody() {
  probing_ = true;
  auto request = StartRequest(engine(), engine().GetServices().Setting("rating_probe_address"),
                              RequestKind::Text);
  double deadline = engine().Time() + probeSeconds;
  Engine* e = &engine();
  // Resumes on the answer or at the deadline, whichever comes first; the captured share keeps the
  // request alive meanwhile.
  co_await Until([request, deadline, e] { return request->IsDone() || e->Time() >= deadline; });
  probing_ = false;
  std::string text;
  if (request->IsDone()) {
    const WebResponse& r = request->Response();
    // Only the first 80 bytes are kept, so the 18-character marker sought below must begin at
    // offset 62 or earlier. A text without it leaves `internet` as it was.
    if (!r.failed && r.status >= 200 && r.status <= 298) text = r.body.substr(0, 80);
  }
  // Past the limit the answer no longer counts: this start stays offline.
  if (text.empty())
    internet = false;
  else if (text.find("schema.org/WebPage") != std::string::npos)
    internet = true;
  if (internet) myObject->SetActive(true);
}

void myRate::rateNow() {
  if (!internet) return;
  std::string id = AppIdentifier(engine());
  switch (mystore) {
    case Store::Mayket:
      OpenAddress(engine(), "myket://comment?id=" + id);
      break;
    case Store::Bazar: {
      // The Bazaar app's rating page; without the app nothing opens and the prompt stays.
      OsActions* os = engine().GetServices().os;
      // Returns before the count is written, so the prompt can be offered again at a later start.
      if (!os || !os->IsInstalled(engine().GetServices().Setting("bazaar_app_id"))) return;
      OpenAddress(engine(), "bazaar://details?id=" + id);
      break;
    }
    case Store::googleplay:
      OpenAddress(engine(), "market://details?id=" + id);
      break;
    case Store::toop:
      break;
  }
  // Start goes on counting up from 1000, so a smaller `rateAt` is not met again.
  Prefs().SetInt("rating", 1000);
  myObject->SetActive(false);
}

void myRate::rateLater() {
  myObject->SetActive(false);
  // Starts the count over: with rateAt 5, five more starts are counted before the next offer.
  Prefs().SetInt("rating", 0);
}

}  // namespace alefba
