/*
 * Runs a gift offer from three separate server answers: a flag that shows or hides the offer
 * object, a link and a label text. Start launches one routine for each, and none waits for
 * another, so the answers may arrive in any order. The link is only kept in LinkFromWWW until
 * openLinkGift hands it to the platform.
 */
#include "online/gift_controller.h"

#include "online/number_text.h"
#include "online/server_text.h"
#include "online/web_address.h"
#include "online/web_requests.h"
#include "platform/os_actions.h"

namespace alefba {

void GiftController::Declare(Declarer<GiftController>& d) {
  d.Field("Gift", &GiftController::Gift)
      .Field("GiftText", &GiftController::GiftText)
      .Field("urlversion", &GiftController::urlversion)
      .Op("openLinkGift", &GiftController::openLinkGift);
}
ALEFBA_COMPONENT(GiftController, "GiftController")

void GiftController::Start() {
  if (urlversion.empty())
    urlversion =
        BuildAddress(engine().GetServices().Setting("service_host"), "/service/Gift.php", {});
  StartRoutine(GetTextFromWWW());
  StartRoutine(GetLinkFromWWW());
  StartRoutine(GetTextFromWebsite());
}

// The body must parse as a number: "1" or "1.0" shows the offer, "0" or "2" hides it. A failed
// request or a body such as "yes" leaves the object as it was.
Routine GiftController::GetTextFromWWW() {
  auto request = StartRequest(engine(), urlversion, RequestKind::Text);
  co_await RequestDone(request);
  if (request->Response().failed) co_return;
  textFromWWW = request->Response().body;
  auto flag = ParseDecimalText(textFromWWW);
  if (!flag) co_return;
  bool show = *flag == 1.0;
  Log(show ? "you have gifttttt !!!!!  :)))" : "you dont have gift :((((");
  if (GameObject* gift = Gift.Get()) gift->SetActive(show);
}

Routine GiftController::GetLinkFromWWW() {
  auto request = StartRequest(
      engine(),
      BuildAddress(engine().GetServices().Setting("service_host"), "/service/GiftLink.php", {}),
      RequestKind::Text);
  co_await RequestDone(request);
  if (request->Response().failed) co_return;
  LinkFromWWW = request->Response().body;
  Log("your gift link is" + LinkFromWWW);
}

Routine GiftController::GetTextFromWebsite() {
  auto request = StartRequest(
      engine(),
      BuildAddress(engine().GetServices().Setting("service_host"), "/service/GiftText.php", {}),
      RequestKind::Text);
  co_await RequestDone(request);
  // An error page is no gift text: the label keeps what the scene gave it.
  if (request->Response().failed) co_return;
  webText = CapServerText(request->Response().body);
  // The note gets the uncapped body, because it compares the full size with the limit; webText
  // would always fit.
  if (std::string note = ServerTextCutNote("gift text", request->Response().body); !note.empty())
    Log(note);
  if (GiftText) GiftText->SetText(webText);
}

// Does nothing until GetLinkFromWWW has stored a non-empty link.
void GiftController::openLinkGift() {
  if (LinkFromWWW.empty()) return;
  if (OsActions* os = engine().GetServices().os) os->OpenUrl(LinkFromWWW);
}

}  // namespace alefba
