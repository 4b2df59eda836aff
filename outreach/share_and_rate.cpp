/*
 * Builds the invitation text and offers it through the game's own panel, from which it can be
 * copied or mailed. The store page goes into `body` by a delayed call after Awake, and Invitation
 * joins it to the subject each time it is needed. The panel gets a filtered copy without emoji.
 */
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

namespace {
// Pictographs, dingbats, and the joiner and variation selector that bind them.
bool IsEmoji(char32_t c) {
  return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || c == 0xFE0F ||
         c == 0x200D;
}
}  // namespace

// Walks the UTF-8 text one code point at a time and copies the original bytes of those that are
// not emoji.
std::string ShareAndRate::PanelInvitation() const {
  std::string text = Invitation(), out;
  for (size_t i = 0; i < text.size();) {
    unsigned char b = text[i];
    // The lead byte gives the length: 0xF0 >> 3 is 30, so four bytes. A stray byte, or a sequence
    // cut off by the end of the text, counts as one byte, so the loop always advances and never
    // reads past the end.
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (i + n > text.size()) n = 1;
    // The mask keeps the lead byte's payload and each further byte adds six bits: F0 9F 98 8D
    // gives 0x1F60D, which is dropped.
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) c = c << 6 | (text[i + k] & 0x3F);
    if (!IsEmoji(c)) out.append(text, i, n);
    i += n;
  }
  return out;
}

void ShareAndRate::OnAndroidTextSharingClick() { StartRoutine(ShareBody()); }

Routine ShareAndRate::ShareBody() {
  co_await EndOfFrame();
  sheetText->SetText(PanelInvitation());
  sheet->SetActive(true);
}

void ShareAndRate::CopyInvitation() {
  OsActions* os = engine().GetServices().os;
  // The notice appears only after a successful copy, but the panel closes either way.
  if (os && os->CopyText(Invitation())) os->ShowToast(copiedNotice);
  sheet->SetActive(false);
}

void ShareAndRate::MailInvitation() {
  // Both values are encoded because the invitation holds line breaks and a web address.
  OpenAddress(engine(),
              "mailto:?subject=" + QueryEncode(subject) + "&body=" + QueryEncode(Invitation()));
  sheet->SetActive(false);
}

void ShareAndRate::CloseSheet() { sheet->SetActive(false); }

void ShareAndRate::RateUs() {
  OpenAddress(engine(), "market://details?id=" + AppIdentifier(engine()));
}

}  // namespace alefba
