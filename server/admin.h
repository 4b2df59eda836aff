// `alefba-server admin ...`: sets what the game reads and lists what it reported.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "server/store.h"

namespace alefba::server {

// Runs one admin command (the words after "admin --db FILE"); returns the exit code. Output goes
// to `out`, mistakes to `err` with the fix.
int RunAdmin(Store& store, const std::vector<std::string>& words, std::ostream& out,
             std::ostream& err);
extern const char* const kAdminHelp;

}  // namespace alefba::server
