/*
 * Carries out one admin command, given as a list of words, against the Store. RunAdmin matches the
 * command name together with its word count, checks the arguments with the helpers above it, and
 * only then writes, so a refused command changes nothing. Success returns 0; a refusal prints the
 * reason and the whole help text to `err` and returns 2. Plain values, server texts and hidden
 * rows share one key space in the store, kept apart by the prefixes "text:" and "hidden:".
 */
#include "server/admin.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace alefba::server {
namespace {

using nlohmann::json;

enum class Kind { Text, Number, Flag, Whole };

// Every value an endpoint answers with, and what it must look like.
const std::map<std::string, std::pair<Kind, const char*>>& KnownValues() {
  // Built once, on the first call. The description does double duty: show-names prints it, and a
  // refused `set` quotes it as the reason, so it should say what a fitting value looks like.
  static const std::map<std::string, std::pair<Kind, const char*>> v = {
      {"version", {Kind::Number, "newest version, e.g. 1.2 (/service/forceUpdate.php)"}},
      {"update_link", {Kind::Text, "address the update button opens (/service/linkforce.php)"}},
      {"update_text", {Kind::Text, "text of the update panel (/service/forcetext.php)"}},
      {"gift", {Kind::Number, "1 shows the gift offer (/service/Gift.php)"}},
      {"gift_link", {Kind::Text, "address the gift button opens (/service/GiftLink.php)"}},
      {"gift_text", {Kind::Text, "text of the gift offer (/service/GiftText.php)"}},
      {"clip_time", {Kind::Number, "intro clip length in seconds (/zarvesh/cliptime.php)"}},
      {"registration_status",
       {Kind::Text, "status of the start-up registration record (default 200)"}},
      {"board_message", {Kind::Text, "leaderboard message"}},
      {"board_date", {Kind::Text, "message date, Persian calendar YYYY-MM-DD (default: today)"}},
      {"board_message_font", {Kind::Whole, "font size of the message (default 30)"}},
      {"board_show_box", {Kind::Flag, "1 shows the message box"}},
      {"board_show_image", {Kind::Flag, "1 shows the picture"}},
      {"board_image_url",
       {Kind::Text, "address of the leaderboard picture (e.g. HOST/media/NAME)"}},
      {"inapp_message", {Kind::Text, "in-app message (/messages.json)"}},
      {"inapp_title", {Kind::Text, "in-app message title"}},
      {"inapp_time", {Kind::Whole, "in-app message time value"}},
  };
  return v;
}

// The field names `app set` accepts. "id" is left out because it comes from the ID word.
// kAdminHelp repeats this list by hand, so a new field belongs in both.
const char* const kAppFields[] = {
    "name",          "app_status", "link_insta",          "link_whatsapp",
    "link_telegram", "show_gift",  "show_button_in_gift", "gift_text",
    "gift_link",     "show_video", "video_link"};

// Text takes anything, even an empty string, and a Flag is exactly "0" or "1". Numbers have 1 to
// 12 characters and must be used up to the last one: for "12ab" the parser stops after 2 of 4
// characters, so it does not fit.
bool Fits(Kind k, const std::string& v) {
  if (k == Kind::Text) return true;
  if (k == Kind::Flag) return v == "0" || v == "1";
  if (v.empty() || v.size() > 12) return false;
  size_t used = 0;
  // stoll and stod throw when no number can be read; here that just means the value does not fit.
  try {
    if (k == Kind::Whole) {
      long long n = std::stoll(v, &used);
      return used == v.size() && n >= 0;
    }
    double d = std::stod(v, &used);
    // stod also reads "inf" and "nan", which are refused here.
    return used == v.size() && std::isfinite(d);
  } catch (...) {
    return false;
  }
}

std::string ReadFile(const std::string& path, bool* ok) {
  // Binary mode keeps a picture's bytes from being altered by newline conversion.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  *ok = bool(in) || in.eof();
  return s.str();
}

// Goes by the file name's ending alone and respects case, so "a.PNG" gives "", which the caller
// takes as a refusal.
std::string ContentType(const std::string& file) {
  auto ends = [&](const char* e) {
    std::string x(e);
    // The size test comes first because the subtraction is unsigned and would wrap for a name
    // shorter than the ending.
    return file.size() >= x.size() && file.compare(file.size() - x.size(), x.size(), x) == 0;
  };
  if (ends(".png")) return "image/png";
  if (ends(".jpg") || ends(".jpeg")) return "image/jpeg";
  if (ends(".svg")) return "image/svg+xml";
  return "";
}

}  // namespace

const char* const kAdminHelp =
    "admin commands (alefba-server admin --db FILE COMMAND ...):\n"
    "  show                          every value set\n"
    "  set NAME VALUE | unset NAME   a value the endpoints answer with (names: show-names)\n"
    "  show-names                    the names 'set' knows, with what each does\n"
    "  app set ID FIELD=VALUE...     an application entry of the start-up configuration\n"
    "                                (fields: app_status link_insta link_whatsapp link_telegram "
    "show_gift\n"
    "                                 show_button_in_gift gift_text gift_link show_video "
    "video_link name)\n"
    "  app list | app delete ID\n"
    "  text NAME VALUE               a server text, served at /texts/NAME\n"
    "  picture NAME FILE             a .png/.jpg/.svg picture, served at /media/NAME\n"
    "  reports registrations|installs|results [LIMIT]   newest first (default 50)\n"
    "  seed APP COUNT                add COUNT made-up children to application APP\n"
    "  hide ROW | unhide ROW         a row (its phone, or INSTALL#CHILD) shown on no board and\n"
    "                                counted in no other child's rank; it still sees its own\n";

int RunAdmin(Store& store, const std::vector<std::string>& w, std::ostream& out,
             std::ostream& err) {
  auto usage = [&](const std::string& why) {
    err << "alefba-server admin: " << why << "\n" << kAdminHelp;
    return 2;
  };
  // Must precede the use of w[0] below.
  if (w.empty()) return usage("say what to do");
  const std::string& cmd = w[0];
  if (cmd == "show" && w.size() == 1) {
    // Dumping as JSON quotes the value and escapes line breaks, so each value stays on one line.
    for (auto& [k, v] : store.Values()) out << k << " = " << json(v).dump() << "\n";
    return 0;
  }
  if (cmd == "show-names" && w.size() == 1) {
    for (auto& [k, v] : KnownValues()) out << k << ": " << v.second << "\n";
    return 0;
  }
  if (cmd == "set" && w.size() == 3) {
    auto it = KnownValues().find(w[1]);
    if (it == KnownValues().end())
      return usage("no value is called \"" + w[1] + "\" (see show-names)");
    if (!Fits(it->second.first, w[2]))
      return usage("\"" + w[2] + "\" does not fit " + w[1] + ": " + it->second.second);
    store.SetValue(w[1], w[2]);
    return 0;
  }
  if (cmd == "unset" && w.size() == 2) {
    // The name is not looked up in KnownValues, so a prefixed key such as "text:NAME" can be
    // removed this way too.
    store.DeleteValue(w[1]);
    return 0;
  }
  if (cmd == "text" && w.size() == 3) {
    // These characters would end or split the path in /texts/NAME, so such a text could not be
    // requested by its name.
    if (w[1].empty() || w[1].find_first_of("/?#") != std::string::npos)
      return usage("a text name has no / ? or #");
    store.SetValue("text:" + w[1], w[2]);
    return 0;
  }
  if (cmd == "picture" && w.size() == 3) {
    std::string type = ContentType(w[2]);
    if (type.empty()) return usage("a picture is a .png, .jpg or .svg file");
    if (w[1].empty() || w[1].find_first_of("/?#") != std::string::npos)
      return usage("a picture name has no / ? or #");
    bool ok = false;
    std::string bytes = ReadFile(w[2], &ok);
    // An empty file is refused just like an unreadable one.
    if (!ok || bytes.empty()) return usage("cannot read " + w[2]);
    // The limit is 5242880 bytes; a file of exactly that size still passes.
    if (bytes.size() > 5 * 1024 * 1024) return usage(w[2] + " is over 5 MB");
    store.PutPicture(w[1], type, bytes);
    return 0;
  }
  // A subcommand that matches none of the three forms, such as `app delete` without an ID, falls
  // through to the usage error at the end.
  if (cmd == "app" && w.size() >= 2) {
    if (w[1] == "list" && w.size() == 2) {
      for (auto& [id, text] : store.AppEntries()) out << id << " " << text << "\n";
      return 0;
    }
    if (w[1] == "delete" && w.size() == 3) {
      if (!store.DeleteAppEntry(w[2])) return usage("no application entry " + w[2]);
      return 0;
    }
    if (w[1] == "set" && w.size() >= 3) {
      // Starts from the stored entry, so fields not named in this command keep their values. Text
      // that does not parse yields a discarded value instead of an exception; it is not an object,
      // so the entry starts afresh.
      json entry = json::object();
      for (auto& [id, text] : store.AppEntries())
        if (id == w[2]) entry = json::parse(text, nullptr, false);
      if (!entry.is_object()) entry = json::object();
      // Set after loading, so the entry's "id" agrees with the key it is stored under, whatever
      // the old text held.
      entry["id"] = w[2];
      for (size_t i = 3; i < w.size(); ++i) {
        // Only the first '=' splits, so a value may contain more: "gift_link=a?b=c" gives the
        // field "gift_link" and the value "a?b=c". Without any '=' `eq` is npos and `field` is the
        // whole word, which the check below refuses.
        auto eq = w[i].find('=');
        std::string field = w[i].substr(0, eq);
        bool known = false;
        for (const char* f : kAppFields) known = known || field == f;
        if (eq == std::string::npos || !known)
          return usage("\"" + w[i] + "\" is not FIELD=VALUE with a known field");
        // Values are stored as JSON strings, so show_gift=1 becomes "1", not the number 1.
        entry[field] = w[i].substr(eq + 1);
      }
      // Written once after the loop, so one bad field leaves the stored entry as it was, even if
      // earlier fields were good.
      store.PutAppEntry(w[2], entry.dump());
      return 0;
    }
  }
  if (cmd == "reports" && (w.size() == 2 || w.size() == 3)) {
    ReportKind kind;
    if (w[1] == "registrations")
      kind = ReportKind::Registration;
    else if (w[1] == "installs")
      kind = ReportKind::Install;
    else if (w[1] == "results")
      kind = ReportKind::Result;
    else
      return usage("reports of registrations, installs or results");
    int limit = 50;
    if (w.size() == 3 && (!Fits(Kind::Whole, w[2]) || (limit = std::stoi(w[2])) <= 0))
      return usage("the limit is a whole number above 0");
    for (auto& r : store.Reports(kind, limit)) {
      out << r.when;
      // Escaping keeps tabs and line breaks inside a value from being taken for column or row
      // ends.
      for (auto& v : r.values) out << "\t" << json(v).dump();
      out << "\n";
    }
    return 0;
  }
  // A row is hidden by the presence of its key; unhide deletes the key rather than storing "0".
  if ((cmd == "hide" || cmd == "unhide") && w.size() == 2) {
    if (w[1].empty()) return usage("name the row: its phone, or INSTALL#CHILD");
    if (cmd == "hide")
      store.SetValue("hidden:" + w[1], "1");
    else
      store.DeleteValue("hidden:" + w[1]);
    return 0;
  }
  if (cmd == "seed" && w.size() == 3) {
    if (!Fits(Kind::Whole, w[2]) || w[1].empty())
      return usage("seed APP COUNT, COUNT a whole number");
    // Cannot throw: Fits has already parsed the same text, and 12 characters stay well within a
    // long long. They still allow up to 999999999999, hence the separate cap below.
    long long n = std::stoll(w[2]);
    if (n > 10'000'000) return usage("at most 10000000 children at a time");
    store.Seed(w[1], n, 1);
    out << "seeded " << n << " children\n";
    return 0;
  }
  return usage("unknown command or wrong number of words: " + cmd);
}

}  // namespace alefba::server
