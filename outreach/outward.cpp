/*
 * Gathers what the outreach behaviours use to reach outside the game: the app's identifier, its
 * store page, text encoding, opening an address and logging an event. Opening and logging quietly
 * do nothing when their service is absent, so callers need no check.
 */
#include "outreach/outward.h"

#include "platform/analytics.h"
#include "platform/os_actions.h"
#include "platform/preference_store.h"

namespace alefba {

std::string AppIdentifier(Engine& engine) { return engine.GetServices().Setting("app_identifier"); }

std::string StoreWebPage(Engine& engine) {
  int store = engine.Prefs().GetInt("store");
  // 2 and 3 pick their own store's page; any other number, 0 included, falls to the Google one.
  const char* key = store == 2   ? "share_page_bazaar"
                    : store == 3 ? "share_page_myket"
                                 : "share_page_google";
  return engine.GetServices().Setting(key) + AppIdentifier(engine);
}

std::string QueryEncode(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // Read as unsigned because isalnum is undefined for negative values other than EOF, and the
  // shift below needs an index from 0 to 15.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

void OpenAddress(Engine& engine, const std::string& address) {
  if (address.empty()) return;
  if (OsActions* os = engine.GetServices().os) os->OpenUrl(address);
}

// The parameter's name carries the detail and its value is always 1: "contact_us" with "telegram"
// logs telegram = 1.
void LogOutreachEvent(Engine& engine, const std::string& name, const std::string& parameter) {
  if (Analytics* analytics = engine.GetServices().analytics)
    analytics->LogEvent(name, {{parameter, 1LL}});
}

}  // namespace alefba
