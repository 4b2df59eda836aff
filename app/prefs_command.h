// `alefba prefs ...`: reads and writes the stored settings from the command line.
//
//   dump                               every key, sorted: key<TAB>type<TAB>value
//   get KEY                            the value in its stored type; "0" for a missing key
//   set KEY int|float|string VALUE     stores the value and saves
//   delete KEY                         removes the key and saves
//
// NOTE: `dump` and `get` write control characters inside a key or a value out (a backslash as
// \\, a newline as \n, see OneLine), so each key stays on one line and no stored text can
// steer the terminal.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/preference_store.h"

namespace alefba {

// VALUE of `set KEY TYPE VALUE` as the type says; nullopt with *why ("is not a 32-bit integer",
// "is too small for a 32-bit float: ...") when it does not fit.
std::optional<PreferenceValue> ParsePrefsValue(const std::string& type, const std::string& text,
                                               std::string* why);

// The usage text above, for `--help` and for mistakes on the command line.
std::string_view PrefsCommandUsage();

// Runs the command; `args` are the words after "prefs". Returns the exit code: 0 on success,
// 1 when the store file cannot be used (held by a running game, or not creatable), 2 for a
// mistake on the command line; nothing is stored in either case. Store problems go to `err`.
int RunPrefsCommand(const std::vector<std::string>& args, const std::filesystem::path& storeFile,
                    std::ostream& out, std::ostream& err);

}  // namespace alefba
