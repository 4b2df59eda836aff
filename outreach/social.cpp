/*
 * Turns the support numbers from the settings into phone and WhatsApp addresses and opens them. A
 * number that is missing or malformed ends in a logged error instead of an opened address.
 */
#include "outreach/social.h"

#include "outreach/outward.h"

namespace alefba {

void social::Declare(Declarer<social>& d) {
  d.Op("call", &social::call).Op("openwhatsappnew", &social::openwhatsappnew);
}
ALEFBA_COMPONENT(social, "social")

namespace {
// Digits only (a leading plus allowed for the phone): a number from the settings cannot turn
// the address into another one.
std::string Digits(const std::string& number, bool plus) {
  // Spaces and hyphens are dropped, so "+12 34-5" becomes "+12345". Any other character, or a plus
  // that is not allowed or not first, rejects the whole number with an empty result.
  std::string out;
  for (size_t i = 0; i < number.size(); ++i) {
    char c = number[i];
    if (c >= '0' && c <= '9')
      out += c;
    else if (c == '+' && plus && i == 0)
      out += c;
    else if (c != ' ' && c != '-')
      return "";
  }
  return out;
}
}  // namespace

void social::call() {
  std::string number = Digits(engine().GetServices().Setting("support_phone"), true);
  if (number.empty())
    return LogError("social: set \"support_phone\" in content/settings.json to the support number");
  OpenAddress(engine(), "tel://" + number);
}

void social::openwhatsappnew(std::string witch) {
  std::string number = Digits(engine().GetServices().Setting("support_whatsapp"), false);
  if (number.empty())
    return LogError(
        "social: set \"support_whatsapp\" in content/settings.json to the number without a plus "
        "sign");
  // The message is encoded so that an "&" inside it stays part of the text.
  OpenAddress(engine(), "whatsapp://send?phone=" + number + "&text=" + QueryEncode(witch));
}

}  // namespace alefba
