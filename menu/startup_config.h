// The start-up configuration exchange: the app reports itself to the account host once per
// process and stores the contact links, offers and update level of its own entry.
//
// NOTE: The answer is decoded once, off the frame (see BodyWork), into what it says for this app;
// the frame then only writes that. An answer with N registration records and M entries of ours is
// applied as if entry by entry N times over, which comes to the same as once: the last entry
// that gives a field wins. A field that is missing or not a JSON text keeps what is stored.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/routine.h"

namespace alefba {

class MainAppController;
class PreferenceStore;

// What one answer says for one app, ready to be stored.
struct StartupConfig {
  bool registered = false;          // interData held at least one record
  bool registrationFailed = false;  // one of them had a status other than "200"
  bool entryFound = false;          // applicationsData held an entry with our id
  // The nine texts, under their stored keys; empty when no entry of ours gave one.
  std::optional<std::string> linkinsta, linkWhatsapp, linktelegram, show_gift, show_button_in_gift,
      gift_text, gift_link, show_video, video_link;
  std::optional<int> forceupdate;  // from an app_status of exactly "1" to "5"
};

// The request's address: client id, app number, device description, app version and store code.
std::string StartupConfigAddress(const MainAppController& controller);

// Decodes `body` for app number `applicationId`, parsing it once; false (with *error) when the
// body is no JSON object. Touches nothing else, so it may run on any thread.
bool DecodeStartupConfig(const std::string& body, int applicationId, StartupConfig& out,
                         std::string* error = nullptr);

// Stores a decoded answer. `onUpdate` gets the stored update level once when an entry of ours
// was applied.
void ApplyStartupConfig(const StartupConfig& config, PreferenceStore& prefs,
                        const std::function<void(int)>& onUpdate);

// Decodes and stores in one step; false when the body is no JSON object (nothing is stored).
bool ApplyStartupConfig(const std::string& body, int applicationId, PreferenceStore& prefs,
                        const std::function<void(int)>& onUpdate);

// The step routine of the controller: request, wait (the decoding runs off the frame), store.
// An error status or a transport error stores nothing.
Routine StartupConfigExchange(MainAppController& controller);

}  // namespace alefba
