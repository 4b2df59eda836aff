#include "outreach/share_and_rate.h"

#include "outreach/outward.h"
#include "platform/os_actions.h"

namespace alefba {

void ShareAndRate::Declare(Declarer<ShareAndRate>& d) {
  d.Field("sheet", &ShareAndRate::sheet)
      .Field("sheetText", &ShareAndRate::sheetText)
      .Field("copiedNotice", &ShareAndRate::copiedNotice)
      .Op("setBtn", &ShareAndRate::setBtn)
      .Op("OnAndroidTextSharingClick", &ShareAndRate::OnAndroidTextSharingClick)
      .Op("OniOSTextSharingClick", &ShareAndRate::OniOSTextSharingClick)
      .Op("RateUs", &ShareAndRate::RateUs)
      .Op("CopyInvitation", &ShareAndRate::CopyInvitation)
      .Op("MailInvitation", &ShareAndRate::MailInvitation)
      .Op("CloseSheet", &ShareAndRate::CloseSheet);
}
ALEFBA_COMPONENT(ShareAndRate, "ShareAndRate")

std::string ShareAndRate::CheckFields() const {
  if (!sheet) return "set \"sheet\" to the share panel";
  if (!sheetText) return "set \"sheetText\" to the panel's Text that shows the invitation";
  return "";
}

void ShareAndRate::Awake() {
  subject = "بازی کلورا رو نصب کن با هم بازی کنیم";
  sheet->SetActive(false);
  Invoke("setBtn", 4);
}

void ShareAndRate::setBtn() { body = StoreWebPage(engine()); }

std::string ShareAndRate::Invitation() const {
  return subject + " \n" + " " + " \n \n😍😍😍 \nاینم لینک بازیه \n \n" + body;
}

void ShareAndRate::OnAndroidTextSharingClick() { StartRoutine(ShareBody()); }

Routine ShareAndRate::ShareBody() {
  co_await EndOfFrame();
  sheetText->SetText(Invitation());
  sheet->SetActive(true);
}

void ShareAndRate::CopyInvitation() {
  OsActions* os = engine().GetServices().os;
  if (os && os->CopyText(Invitation())) os->ShowToast(copiedNotice);
  sheet->SetActive(false);
}

void ShareAndRate::MailInvitation() {
  OpenAddress(engine(), "mailto:?subject=" + QueryEncode(subject) + "&body=" + QueryEncode(Invitation()));
  sheet->SetActive(false);
}

void ShareAndRate::CloseSheet() { sheet->SetActive(false); }

void ShareAndRate::RateUs() { OpenAddress(engine(), "market://details?id=" + AppIdentifier(engine())); }

}  // namespace alefba
