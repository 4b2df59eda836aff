#include "server/backend.h"

#include <ctime>
#include <nlohmann/json.hpp>
#include <string_view>

namespace alefba::server {
namespace {

using nlohmann::json;

Answer Text(int status, std::string body) {
  return Answer{status, "text/plain; charset=utf-8", std::move(body)};
}
Answer Json(const json& j) {
  return Answer{200, "application/json; charset=utf-8",
                j.dump(-1, ' ', false, json::error_handler_t::replace)};
}

// UTF-8 without control characters (a query value is one line of text).
bool CleanText(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7f) return false;
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || (extra > 0 && i + size_t(extra) >= s.size())) return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + size_t(k)]) & 0xC0) != 0x80) return false;
    i += size_t(extra) + 1;
  }
  return true;
}

// The value of `key` (the first one), or an error text in *bad.
std::string Get(const Query& q, const char* key, std::string* bad) {
  auto it = q.find(key);
  if (it == q.end()) return "";
  if (it->second.size() > kMaxValueBytes)
    *bad = std::string(key) + " is longer than 256 bytes";
  else if (!CleanText(it->second))
    *bad = std::string(key) + " is not clean UTF-8 text";
  return it->second;
}

bool AllDigits(const std::string& s, size_t maxLen) {
  if (s.empty() || s.size() > maxLen) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// ^(\+98|0)?9\d{9}$, by hand: std::regex costs more than the rest of a request.
bool ValidMobile(const std::string& m) {
  std::string_view v(m);
  if (v.rfind("+98", 0) == 0)
    v.remove_prefix(3);
  else if (v.rfind("0", 0) == 0)
    v.remove_prefix(1);
  return v.size() == 10 && v[0] == '9' && AllDigits(std::string(v), 10);
}

json Row(const Child& c) {
  return {{"name", c.name}, {"age", c.age}, {"city", c.city}, {"score", std::to_string(c.coins)}};
}

}  // namespace

Backend::Backend(Store& store, Ranking& ranking, std::chrono::milliseconds cacheFor)
    : store_(store), ranking_(ranking), cacheFor_(cacheFor) {
  std::map<std::string, std::vector<std::pair<std::string, int64_t>>> byApp;
  store_.ForEachChild(
      [&](const std::string& app, const Child& c) { byApp[app].emplace_back(c.key, c.coins); });
  for (auto& [app, children] : byApp) ranking_.Load(app, children);
}

Answer Backend::Handle(const std::string& path, const Query& q) {
  if (path == "/service/account/init") return Init(q);
  if (path == "/api/scores") return Scores(q);
  if (path == "/service/forceUpdate.php") return ValueText("version");
  if (path == "/service/linkforce.php") return ValueText("update_link");
  if (path == "/service/forcetext.php") return ValueText("update_text");
  if (path == "/service/Gift.php") return ValueText("gift");
  if (path == "/service/GiftLink.php") return ValueText("gift_link");
  if (path == "/service/GiftText.php") return ValueText("gift_text");
  if (path == "/zarvesh/cliptime.php") return ValueText("clip_time");
  if (path == "/service/addPhone.php")
    return Report(ReportKind::Install, q, {"clientid", "mobile", "device", "where"});
  if (path == "/service/addresult.php")
    return Report(ReportKind::Result, q, {"clientid", "result", "phone"});
  if (path == "/messages.json") return Messages();
  if (path.rfind("/texts/", 0) == 0) return ValueText("text:" + path.substr(7));
  if (path.rfind("/media/", 0) == 0) return Media(path.substr(7));
  return Text(404, "no such endpoint\n");
}

Answer Backend::HandlePost(const std::string& path, const std::string& body) {
  if (path != "/analytics/batch") return Text(404, "no such endpoint\n");
  json j = json::parse(body, nullptr, false);
  if (!j.is_object() || !j.contains("install") || !j["install"].is_string() ||
      !j.contains("events") || !j["events"].is_array())
    return Text(400, "expected {\"install\": text, \"events\": [...]}\n");
  std::string install = j["install"].get<std::string>();
  if (install.empty() || install.size() > 128 || !CleanText(install))
    return Text(400, "install: 1 to 128 clean bytes\n");
  if (j["events"].size() > 1000) return Text(400, "at most 1000 events a batch\n");
  std::vector<Store::AnalyticsEvent> events;
  for (const json& e : j["events"]) {
    if (!e.is_object() || !e.contains("seq") || !e["seq"].is_number_integer() ||
        e["seq"].get<int64_t>() < 1 || !e.contains("name") || !e["name"].is_string() ||
        e["name"].get<std::string>().size() > 64 || !CleanText(e["name"].get<std::string>()) ||
        (e.contains("params") && !e["params"].is_object()) ||
        (e.contains("at") && !e["at"].is_number_integer()))
      return Text(400,
                  "each event is {\"seq\": whole number > 0, \"name\": text, \"params\": {...}, "
                  "\"at\": ms}\n");
    std::string params = e.contains("params") ? e["params"].dump() : "{}";
    if (params.size() > 1024) return Text(400, "params over 1 KB\n");
    events.push_back({e["seq"].get<int64_t>(), e["name"].get<std::string>(), params,
                      e.contains("at") ? e["at"].get<int64_t>() : 0});
  }
  int added = store_.AddAnalytics(install, events);
  return Json({{"taken", int(events.size())}, {"new", added}});
}

Answer Backend::Init(const Query& q) {
  std::string bad;
  std::vector<std::string> values;
  for (const char* k :
       {"client_id", "application_id", "device", "currect_app_version", "market_id"})
    values.push_back(Get(q, k, &bad));
  if (!bad.empty()) return Text(400, bad + "\n");
  store_.AddReport(ReportKind::Registration, values);
  json entries = json::array();
  for (auto& [id, text] : store_.AppEntries()) {
    json e = json::parse(text, nullptr, false);
    if (e.is_object()) entries.push_back(std::move(e));
  }
  std::string status = Value("registration_status").value_or("200");
  return Json({{"status", "200"},
               {"interData", json::array({{{"status", status}, {"name", "alefba"}}})},
               {"applicationsData", entries}});
}

Answer Backend::Scores(const Query& q) {
  std::string bad;
  std::string mobile = Get(q, "mobile", &bad);
  Child c{mobile, Get(q, "name", &bad), Get(q, "age", &bad), Get(q, "city", &bad), 0, mobile};
  std::string score = Get(q, "score", &bad), app = Get(q, "application_id", &bad);
  std::string install = Get(q, "client_id", &bad), child = Get(q, "child", &bad);
  if (!bad.empty()) return Text(400, bad + "\n");
  if (!AllDigits(app, 10)) return Text(400, "application_id must be 1 to 10 digits\n");
  if (!score.empty() && !AllDigits(score, 9))
    return Text(400, "score must be a whole number from 0 to 999999999\n");
  if (!c.phone.empty() && !ValidMobile(c.phone))
    return Text(400, "mobile is not a mobile number\n");
  if (!child.empty() && (!AllDigits(child, 2) || child[0] == '0'))
    return Text(400, "child must be 1 to 99\n");
  c.coins = score.empty() ? 0 : std::stoll(score);
  // A game that names the install and the child gets a row per child: siblings who share the
  // parent's phone no longer overwrite each other. Older games keep the row of the phone.
  if (!install.empty() && !child.empty()) c.key = install + "#" + child;

  json self = json::array();
  std::string rank = "0";
  if (!c.phone.empty()) {
    // The first child of an install takes over the row its phone had before, coins and all.
    if (c.key != c.phone && child == "1" && ranking_.Coins(app, c.key) < 0) {
      if (auto moved = store_.RekeyChild(app, c.phone, c.key)) {
        ranking_.Remove(app, c.phone);
        ranking_.Set(app, c.key, moved->coins);
        std::lock_guard lock(cacheMu_);
        top_.erase({app, c.phone});
      }
    }
    // Only a change reaches the database: a child who opens the board again costs no write.
    Child stored = c;
    int64_t held = ranking_.Coins(app, c.key);
    auto known = held >= 0 ? store_.FindChild(app, c.key) : std::nullopt;
    if (known && known->name == c.name && known->age == c.age && known->city == c.city &&
        known->phone == c.phone && c.coins <= known->coins)
      stored = *known;
    else {
      stored = store_.UpsertChild(app, c);
      std::lock_guard lock(cacheMu_);
      top_.erase({app, c.key});
    }
    ranking_.Set(app, c.key, stored.coins);
    rank = std::to_string(ranking_.Rank(app, c.key));
    self.push_back(Row(stored));
  }

  json top = json::array();
  int place = 1;
  for (const std::string& m : ranking_.Top(app, 3)) {
    if (auto t = TopChild(app, m)) {
      json r = Row(*t);
      r["id"] = std::to_string(place);
      r["num"] = place;
      top.push_back(std::move(r));
    }
    ++place;
  }

  auto flag = [&](const char* name) { return Value(name).value_or("0") == "1"; };
  int font = 30;
  if (auto f = Value("board_message_font"); f && AllDigits(*f, 3)) font = std::stoi(*f);
  std::string date = Value("board_date").value_or("");
  if (date.empty()) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    date = PersianDate(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
  }
  json message = {{"status", "200"},
                  {"mySelf", rank},
                  {"showBox", flag("board_show_box")},
                  {"message", Value("board_message").value_or("")},
                  {"date", date},
                  {"messageFont", font},
                  {"showImageBox", flag("board_show_image")},
                  {"ImageUrl", Value("board_image_url").value_or("")}};
  return Json({{"status", "200"},
               {"interData", json::array({message})},
               {"user", self},
               {"name", "scores"},
               {"data", top},
               {"id", "top"}});
}

std::optional<std::string> Backend::Value(const std::string& name) {
  std::lock_guard lock(cacheMu_);
  auto now = std::chrono::steady_clock::now();
  if (now - valuesRead_ >= cacheFor_ || cacheFor_.count() == 0) {
    values_.clear();
    for (auto& [k, v] : store_.Values()) values_.emplace(k, v);
    valuesRead_ = now;
  }
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::optional<Child> Backend::TopChild(const std::string& app, const std::string& key) {
  {
    std::lock_guard lock(cacheMu_);
    auto now = std::chrono::steady_clock::now();
    if (now - topRead_ >= cacheFor_ || cacheFor_.count() == 0) {
      top_.clear();
      topRead_ = now;
    }
    auto it = top_.find({app, key});
    if (it != top_.end()) return it->second;
  }
  auto c = store_.FindChild(app, key);
  std::lock_guard lock(cacheMu_);
  if (c && top_.size() < 4096) top_.emplace(std::make_pair(app, key), *c);
  return c;
}

Answer Backend::ValueText(const std::string& name) {
  auto v = Value(name);
  if (!v) return Text(404, "not set\n");
  return Text(200, *v);
}

Answer Backend::Report(ReportKind kind, const Query& q, std::initializer_list<const char*> keys) {
  std::string bad;
  std::vector<std::string> values;
  for (const char* k : keys) values.push_back(Get(q, k, &bad));
  if (!bad.empty()) return Text(400, bad + "\n");
  store_.AddReport(kind, values);
  return Text(200, "ok");
}

Answer Backend::Messages() {
  auto text = Value("inapp_message");
  if (!text) return Text(404, "not set\n");
  int64_t time = 0;
  if (auto t = Value("inapp_time"); t && AllDigits(*t, 9)) time = std::stoll(*t);
  json entry = {{"status", "200"},
                {"inappmessage", *text},
                {"TitleInappMessage", Value("inapp_title").value_or("")},
                {"inappmessageTime", time}};
  return Json({{"status", "200"}, {"interData", json::array({entry})}});
}

Answer Backend::Media(const std::string& name) {
  auto p = store_.Picture(name);
  if (!p) return Text(404, "no such picture\n");
  return Answer{200, p->first, p->second};
}

// Gregorian to Persian solar (Jalali) date by the usual 33-year arithmetic.
std::string Backend::PersianDate(int gy, int gm, int gd) {
  static const int g_d_m[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  long gy2 = gm > 2 ? gy + 1 : gy;
  long days = 355666 + 365L * gy + (gy2 + 3) / 4 - (gy2 + 99) / 100 + (gy2 + 399) / 400 + gd +
              g_d_m[gm - 1];
  long jy = -1595 + 33 * (days / 12053);
  days %= 12053;
  jy += 4 * (days / 1461);
  days %= 1461;
  if (days > 365) {
    jy += (days - 1) / 365;
    days = (days - 1) % 365;
  }
  int jm = days < 186 ? 1 + int(days / 31) : 7 + int((days - 186) / 30);
  int jd = days < 186 ? 1 + int(days % 31) : 1 + int((days - 186) % 30);
  char out[16];
  snprintf(out, sizeof out, "%04ld-%02d-%02d", jy, jm, jd);
  return out;
}

}  // namespace alefba::server
