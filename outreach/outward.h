// Shared pieces of the ways out of the game: the app's identifier, the store web page of the
// build's store, and query text made safe for an address.
#pragma once

#include <string>

#include "engine/core/engine.h"

namespace alefba {

// The app's identifier (its package name), a build setting.
std::string AppIdentifier(Engine& engine);
// The store web page prefix chosen by the stored "store" (2 Bazaar, 3 Myket, else Google Play)
// followed by the identifier.
std::string StoreWebPage(Engine& engine);
// `text` percent-encoded for a query value: nothing in it can add a key or end the address.
std::string QueryEncode(const std::string& text);
// Hands `address` to the platform's open-URL operation; an empty address opens nothing.
void OpenAddress(Engine& engine, const std::string& address);
void LogOutreachEvent(Engine& engine, const std::string& name, const std::string& parameter);

}  // namespace alefba
