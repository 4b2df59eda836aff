#include "app/prefs_command.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "app/one_line.h"
#include "platform/preference_store.h"

namespace alefba {
namespace {

constexpr std::string_view kUsage =
    "usage: alefba prefs dump\n"
    "       alefba prefs get KEY            (exit code 3 when KEY is not stored)\n"
    "       alefba prefs set KEY int|float|string VALUE\n"
    "       alefba prefs delete KEY\n";

constexpr int kUsageError = 2;

// from_chars takes no leading '+', which people type for numbers.
std::string_view WithoutPlus(std::string_view text) {
  return text.size() > 1 && text[0] == '+' && text[1] != '-' ? text.substr(1) : text;
}

std::optional<int32_t> ParseInt(std::string_view text) {
  text = WithoutPlus(text);
  int32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

constexpr const char* kTooLarge = "is too large for a 32-bit float (at most about 3.4e38)";
constexpr const char* kTooSmall =
    "is too small for a 32-bit float: it would be stored as 0 (the smallest above 0 is about "
    "1.4e-45)";

// A float from a decimal text, or why not. Subnormal floats are taken; a value so small that it
// would be stored as 0 is refused rather than silently changed.
std::optional<float> ParseFloat(std::string_view text, std::string& why) {
  text = WithoutPlus(text);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || end != text.data() + text.size() ||
      (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    why = "is not a decimal number";
    return std::nullopt;
  }
  if (ec == std::errc::result_out_of_range) {
    // Beyond even a double: a negative exponent made it too small, any other too large.
    const size_t e = text.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
    why = tiny ? kTooSmall : kTooLarge;
    return std::nullopt;
  }
  if (!std::isfinite(value)) {
    why = "is not a finite number";
    return std::nullopt;
  }
  // Halfway between the largest float and the next power of two is where rounding reaches inf.
  if (std::fabs(value) >= 0x1.ffffffp+127) {
    why = kTooLarge;
    return std::nullopt;
  }
  const float f = static_cast<float>(value);
  if (value != 0 && f == 0) {
    why = kTooSmall;
    return std::nullopt;
  }
  return f;
}

std::string FormatFloat(float value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);  // shortest round trip
  return std::string(buffer, result.ptr);
}

std::string FormatValue(const PreferenceValue& value) {
  if (const auto* i = std::get_if<int32_t>(&value)) return std::to_string(*i);
  if (const auto* f = std::get_if<float>(&value)) return FormatFloat(*f);
  return std::get<std::string>(value);
}

const char* TypeName(const PreferenceValue& value) {
  if (std::holds_alternative<int32_t>(value)) return "int";
  if (std::holds_alternative<float>(value)) return "float";
  return "string";
}

int Usage(std::ostream& err, const std::string& problem) {
  err << "prefs: " << problem << "\n" << kUsage;
  return kUsageError;
}

constexpr int kStoreUnavailable = 1;
constexpr int kMissingKey = 3;

// The store as the command sees it; `onDisk` is false when the store fell back to memory (the
// file is held by a running game, or cannot be created), so nothing it shows or takes is real.
struct OpenedStore {
  std::unique_ptr<PreferenceStore> store;
  bool onDisk = true;
};

OpenedStore Open(const std::filesystem::path& file, std::ostream& err, bool forWriting) {
  // Reading a store that was never written must not create it (nor its folder).
  std::error_code ec;
  if (!forWriting && !std::filesystem::exists(std::filesystem::symlink_status(file, ec)))
    return {MakeMemoryPreferenceStore(), true};
  OpenedStore opened;
  opened.store = OpenPreferenceStore(file, [&](const std::string& line) {
    err << OneLine(line) << "\n";
    // Every fallback of the SQLite store says so in these words.
    if (line.find("in memory only") != std::string::npos) opened.onDisk = false;
  });
  return opened;
}

int Unavailable(std::ostream& err, const std::filesystem::path& file) {
  err << "prefs: the settings store " << file.string()
      << " cannot be used now (is the game running?)\n";
  return kStoreUnavailable;
}

}  // namespace

std::optional<PreferenceValue> ParsePrefsValue(const std::string& type, const std::string& text,
                                               std::string* why) {
  std::string reason;
  std::optional<PreferenceValue> value;
  if (type == "int") {
    if (auto parsed = ParseInt(text))
      value = *parsed;
    else
      reason = "is not a 32-bit integer";
  } else if (type == "float") {
    if (auto parsed = ParseFloat(text, reason)) value = *parsed;
  } else if (type == "string") {
    value = text;
  } else {
    reason = "is no type (int, float or string)";
  }
  if (!value && why) *why = reason;
  return value;
}

std::string_view PrefsCommandUsage() { return kUsage; }

int RunPrefsCommand(const std::vector<std::string>& args, const std::filesystem::path& storeFile,
                    std::ostream& out, std::ostream& err) {
  if (args.empty()) return Usage(err, "missing subcommand");
  const std::string& command = args[0];

  if (command == "dump") {
    if (args.size() != 1) return Usage(err, "dump takes no arguments");
    auto [store, onDisk] = Open(storeFile, err, false);
    if (!onDisk) return Unavailable(err, storeFile);
    for (const auto& entry : store->Entries()) {
      out << OneLine(entry.key) << '\t' << TypeName(entry.value) << '\t'
          << OneLine(FormatValue(entry.value)) << '\n';
    }
    return 0;
  }

  if (command == "get") {
    if (args.size() != 2) return Usage(err, "get takes one KEY");
    auto [store, onDisk] = Open(storeFile, err, false);
    if (!onDisk) return Unavailable(err, storeFile);
    for (const auto& entry : store->Entries()) {
      if (entry.key == args[1]) {
        out << OneLine(FormatValue(entry.value)) << '\n';
        return 0;
      }
    }
    // A stored 0 and no key at all are different answers for a script.
    err << "prefs: no key '" << OneLine(args[1]) << "' in " << storeFile.string() << "\n";
    return kMissingKey;
  }

  if (command == "set") {
    if (args.size() != 4) return Usage(err, "set takes KEY, a type and VALUE");
    const std::string& key = args[1];
    const std::string& type = args[2];
    const std::string& text = args[3];
    if (type != "int" && type != "float" && type != "string")
      return Usage(err, "unknown type '" + OneLine(type) + "' (int, float or string)");
    std::string why;
    const std::optional<PreferenceValue> parsed = ParsePrefsValue(type, text, &why);
    if (!parsed) return Usage(err, "'" + OneLine(text) + "' " + why);
    const PreferenceValue& value = *parsed;
    auto [opened, onDisk] = Open(storeFile, err, true);
    if (!onDisk) return Unavailable(err, storeFile);
    auto& store =
        opened;  // a plain name: lambdas may not capture structured bindings before C++20's fix
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, int32_t>)
            store->SetInt(key, v);
          else if constexpr (std::is_same_v<T, float>)
            store->SetFloat(key, v);
          else
            store->SetString(key, v);
        },
        value);
    store->Save();
    return 0;
  }

  if (command == "delete") {
    if (args.size() != 2) return Usage(err, "delete takes one KEY");
    auto [store, onDisk] = Open(storeFile, err, true);
    if (!onDisk) return Unavailable(err, storeFile);
    store->DeleteKey(args[1]);
    store->Save();
    return 0;
  }

  return Usage(err, "unknown subcommand '" + OneLine(command) + "'");
}

}  // namespace alefba
