// The start-up configuration exchange: the app reports itself to the account host once per
// process and stores the contact links, offers and update level of its own entry.
#pragma once

#include <string>

#include "engine/core/routine.h"

namespace alefba {

class MainAppController;
class PreferenceStore;

// The request's address: client id, app number, device name, app version and store code.
std::string StartupConfigAddress(const MainAppController& controller);

// Stores what `body` says for app number `applicationId`. Returns false when the body is no
// JSON object (nothing is stored). `onUpdate` gets the stored update level after each applied
// entry.
bool ApplyStartupConfig(const std::string& body, int applicationId, PreferenceStore& prefs,
                        const std::function<void(int)>& onUpdate);

// The step routine of the controller: request, wait, apply.
Routine StartupConfigExchange(MainAppController& controller);

}  // namespace alefba
