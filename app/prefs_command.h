// `alefba prefs ...`: reads and writes the stored settings from the command line.
//
//   dump                               every key, sorted: key<TAB>type<TAB>value
//   get KEY                            the value in its stored type; "0" for a missing key
//   set KEY int|float|string VALUE     stores the value and saves
//   delete KEY                         removes the key and saves
//
// NOTE: In `dump` a backslash, tab, newline or carriage return inside a key or a string value is
// written as \\, \t, \n or \r so that each key stays on one line; `get` prints the value as is.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace alefba {

// The usage text above, for `--help` and for mistakes on the command line.
std::string_view PrefsCommandUsage();

// Runs the command; `args` are the words after "prefs". Returns the exit code: 0 on success,
// 1 when the store file cannot be used (held by a running game, or not creatable), 2 for a
// mistake on the command line; nothing is stored in either case. Store problems go to `err`.
int RunPrefsCommand(const std::vector<std::string>& args, const std::filesystem::path& storeFile,
                    std::ostream& out, std::ostream& err);

}  // namespace alefba
