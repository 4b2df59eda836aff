/*
 * Decides, on each update, what the phone step shows for the text now in the field. Update counts
 * its characters first: a short text only hides the button, while a longer one goes to
 * IsMobileNumber, which turns the digits into Latin ones before matching. Only a number that
 * passes reaches the network test, which picks between the button and the no-connection notice.
 */
#include "menu/check_mobile_number.h"

#include "platform/device.h"

namespace alefba {

void CheckMobileNumber::Declare(Declarer<CheckMobileNumber>& d) {
  d.Field("m_MyInputField", &CheckMobileNumber::m_MyInputField)
      .Required()
      .Doc("the phone field")
      .Field("m_MyButton", &CheckMobileNumber::m_MyButton)
      .Field("m_MyTextAlarm", &CheckMobileNumber::m_MyTextAlarm)
      .Field("m_MyNetAlarm", &CheckMobileNumber::m_MyNetAlarm);
}
ALEFBA_COMPONENT(CheckMobileNumber, "CheckMobileNumber")

std::string LatinDigits(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    auto b0 = static_cast<unsigned char>(text[i]);
    // These digits take two bytes, so a lead byte at the very end is copied unchanged. DB B5
    // becomes '5', since B5 - B0 is 5.
    if (i + 1 < text.size() && (b0 == 0xDB || b0 == 0xD9)) {
      auto b1 = static_cast<unsigned char>(text[i + 1]);
      // U+06F0..U+06F9 is DB B0..DB B9; U+0660..U+0669 is D9 A0..D9 A9.
      if (b0 == 0xDB && b1 >= 0xB0 && b1 <= 0xB9) {
        out += char('0' + (b1 - 0xB0));
        ++i;
        continue;
      }
      if (b0 == 0xD9 && b1 >= 0xA0 && b1 <= 0xA9) {
        out += char('0' + (b1 - 0xA0));
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool IsMobileNumber(const std::string& text) {
  std::string t = LatinDigits(text);
  std::string_view v(t);
  // Only one prefix is taken off: after "+98" a further 0 stays, leaving eleven characters, and
  // the number is refused.
  if (v.rfind("+98", 0) == 0)
    v.remove_prefix(3);
  else if (!v.empty() && v[0] == '0')
    v.remove_prefix(1);
  if (v.size() != 10 || v[0] != '9') return false;
  for (char c : v)
    if (c < '0' || c > '9') return false;
  return true;
}

size_t CharacterCount(const std::string& utf8) {
  size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx; skipping them counts each character once, at
  // its first byte.
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

std::string CheckMobileNumber::CheckFields() const { return ""; }

namespace {
void Show(const ObjectRef& r, bool on) {
  if (GameObject* o = r.Get()) o->SetActive(on);
}
}  // namespace

void CheckMobileNumber::Update() {
  m_MyString = m_MyInputField->text;
  size_t length = CharacterCount(m_MyString);
  // At exactly 11 characters the notice goes on before the check; a valid number turns it off
  // again further down in the same call.
  if (length <= 10)
    Show(m_MyButton, false);
  else if (length == 11)
    Show(m_MyTextAlarm, true);
  if (length <= 10) return;
  if (!IsMobileNumber(m_MyString)) {
    // The button follows the last check: a number edited out of shape cannot be confirmed.
    Show(m_MyButton, false);
    return;
  }
  Show(m_MyTextAlarm, false);
  DeviceFacts* device = engine().GetServices().device;
  // Without a device service the result is the same as being offline.
  show = device && device->NetworkReachability() != Reachability::None;
  Show(m_MyButton, show);
  Show(m_MyNetAlarm, !show);
}

}  // namespace alefba
