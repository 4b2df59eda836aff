/*
 * Answers the game's HTTP requests from a database-backed store and an in-memory ranking. Handle
 * and HandlePost charge the rate limits first, then choose an endpoint by path. A scores request
 * compares the child's row with the ranking, writes to the store only when something is new, and
 * then joins ready-made JSON pieces around the rank. Those pieces come from two caches, the
 * settings and the top three per app; each has a shared copy behind a mutex and a per-thread copy
 * checked by a change counter. The ranking must mirror the store, so a store failure while a score
 * is handled sets a flag that makes the next scores request rebuild it.
 */
#include "server/backend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string_view>

#include "server/json_text.h"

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
    // The lead byte's high bits give the number of continuation bytes: 110 means one, 1110 two,
    // 11110 three. A stray continuation byte such as 0x80 matches none of them and gets -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // Refuses a sequence cut off by the end, which also keeps the loop below inside the string: a
    // lone two-byte lead has i = 0, extra = 1 and size 1, and 1 >= 1 fails it.
    if (extra < 0 || (extra > 0 && i + size_t(extra) >= s.size())) return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + size_t(k)]) & 0xC0) != 0x80) return false;
    i += size_t(extra) + 1;
  }
  return true;
}

// The value of `key` (the first one), or an error text in *bad.
std::string Get(const Query& q, const char* key, std::string* bad) {
  // A missing key and an empty value both come back as "". *bad is left alone on success, so
  // callers chain several calls and test it once; they must do so before using the values, since a
  // faulty value is returned too.
  auto it = q.find(key);
  if (it == q.end()) return "";
  if (it->second.size() > kMaxValueBytes)
    *bad = std::string(key) + " is longer than 256 bytes";
  else if (!CleanText(it->second))
    *bad = std::string(key) + " is not clean UTF-8 text";
  return it->second;
}

// The length cap is what lets callers hand the text to stoi or stoll without overflow. Empty text
// is not a number here, so optional values are tested for emptiness first.
bool AllDigits(const std::string& s, size_t maxLen) {
  if (s.empty() || s.size() > maxLen) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// ^(\+98|0)?9\d{9}$, by hand: std::regex costs more than the rest of a request.
bool ValidMobile(const std::string& m) {
  // At most one prefix is dropped, and ten digits starting with 9 must remain. Text that goes on
  // with 0 after +98 therefore fails.
  std::string_view v(m);
  if (v.rfind("+98", 0) == 0)
    v.remove_prefix(3);
  else if (v.rfind("0", 0) == 0)
    v.remove_prefix(1);
  return v.size() == 10 && v[0] == '9' && AllDigits(std::string(v), 10);
}

// A digest of the profile fields a re-send must match (FNV-1a, lengths mixed in so field
// boundaries count, then a final mix); never 0, which stands for "none".
uint64_t ProfileDigest(const Child& c) {
  // Coins and key stay out of the digest: Scores compares coins separately and looks the row up by
  // key. Mixing in each length makes name "ab" with age "c" differ from name "a" with age "bc".
  uint64_t h = 0xcbf29ce484222325ull;
  for (const std::string* f : {&c.name, &c.age, &c.city, &c.phone}) {
    for (unsigned char ch : *f) h = (h ^ ch) * 0x100000001b3ull;
    h = (h ^ f->size()) * 0x100000001b3ull;
    h = (h ^ 0xff) * 0x100000001b3ull;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  // Scores reads a profile of 0 as "the ranking has no digest for this child", so a real digest of
  // 0 is moved to 1.
  return h ? h : 1;
}

// What others see of a child's name: its first word, at most 16 letters, or «دوست» when the
// name holds a link, markup or control characters (it is stored as sent all the same).
std::string ShownName(const std::string& name) {
  const std::string neutral = "دوست";
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '<' || c == '>') return neutral;
  std::string lower;
  // Only ASCII capitals are folded, and only for the link search below; the shown word is cut from
  // the name as sent.
  for (char c : name) lower += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  for (const char* link : {"://", "www.", "http"})
    if (lower.find(link) != std::string::npos) return neutral;
  size_t start = name.find_first_not_of(' ');
  if (start == std::string::npos) return neutral;
  size_t end = name.find(' ', start);
  std::string word = name.substr(start, end == std::string::npos ? end : end - start);
  size_t i = 0;
  // Steps from lead byte to lead byte so that the cut never splits a letter: 16 two-byte letters
  // give i = 32. Should i run past the end, substr clamps it.
  for (int letters = 0; i < word.size() && letters < 16; ++letters) {
    unsigned char c = static_cast<unsigned char>(word[i]);
    i += c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
  }
  return word.substr(0, i);
}

// {"age":..,"city":..,["id":"N",]"name":..,[num:N,]"score":"coins"}: nlohmann's order (keys
// sorted), which the game's tests pin.
void AppendRow(std::string& out, const Child& c, int place) {
  // A place of 0 marks the child's own row, which has no "id" or "num". The score is written as
  // quoted text while "num" is a bare number.
  out += "{\"age\":";
  AppendJsonString(out, c.age);
  out += ",\"city\":";
  AppendJsonString(out, c.city);
  if (place > 0) {
    out += ",\"id\":\"";
    AppendJsonInt(out, place);
    out += '"';
  }
  out += ",\"name\":";
  // Others' rows show the name as the board may; the child's own row echoes what it sent.
  AppendJsonString(out, place > 0 ? ShownName(c.name) : c.name);
  if (place > 0) {
    out += ",\"num\":";
    AppendJsonInt(out, place);
  }
  out += ",\"score\":\"";
  AppendJsonInt(out, c.coins);
  out += "\"}";
}

}  // namespace

// One reading of the settings. It is filled before it is published and not changed afterwards, so
// threads share it through shared_ptr without a lock.
struct Backend::Values {
  std::chrono::steady_clock::time_point read;
  std::map<std::string, std::string> byName;
  std::shared_ptr<const Hidden> hidden;
  // The scores answer's text before and after the child's rank, and after the child's row.
  std::string beforeRank, afterRank;
};

// The rendered top rows of one app. The keys are kept beside the text so that Top can tell when
// the ranking's order no longer matches it.
struct Backend::TopPart {
  std::chrono::steady_clock::time_point made;
  std::vector<std::string> keys;
  std::string text;  // the JSON array
};

Backend::Backend(Store& store, Ranking& ranking, std::chrono::milliseconds cacheFor, Limits limits)
    : store_(store),
      ranking_(ranking),
      cacheFor_(cacheFor),
      id_([] {
        // Tells Backend objects apart in the thread_local caches, which all instances on a thread
        // share. Counting starts at 1 because an unused cache entry has owner 0.
        static std::atomic<uint64_t> next{1};
        return next++;
      }()),
      limits_(limits),
      byClient_(limits.clientPerSecond, limits.clientBurst),
      byAddress_(limits.addressPerSecond, limits.addressBurst) {
  // Fills the ranking before the first request can ask it for a rank.
  Refill();
}

// A token bucket per key: returns 0 when a token was taken, otherwise the whole seconds to wait
// until one is there. A new key starts with a full burst.
int RateLimiter::Take(const std::string& key) {
  auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mu_);
  // A bucket full again is the same as none: forgetting them bounds the map.
  if (now - swept_ > std::chrono::seconds(buckets_.size() > 100000 ? 1 : 60)) {
    swept_ = now;
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      // The tokens this bucket would hold now; idle buckets are not topped up until they are used,
      // so the stored count is out of date.
      double t =
          it->second.tokens + rate_ * std::chrono::duration<double>(now - it->second.at).count();
      it = t >= burst_ ? buckets_.erase(it) : std::next(it);
    }
  }
  auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
  Bucket& b = it->second;
  // Earns tokens for the time since the last call, capped at the burst so that a long pause cannot
  // save up more.
  b.tokens = std::min(burst_, b.tokens + rate_ * std::chrono::duration<double>(now - b.at).count());
  b.at = now;
  if (b.tokens >= 1) {
    b.tokens -= 1;
    return 0;
  }
  // With no refill rate a token never comes back, and the division below would be by zero.
  if (rate_ <= 0) return 3600;
  // Rounded up so that a retry at that time finds a token: with 0.25 tokens and a rate of 0.5 a
  // second, 0.75 / 0.5 = 1.5 becomes 2.
  return std::max(1, int(std::ceil((1 - b.tokens) / rate_)));
}

// The address is charged first, and a refusal there leaves the client's bucket untouched. An empty
// address or client id skips its own limit. No value means the request may go on.
std::optional<Answer> Backend::Throttle(const std::string& client, const std::string& remote) {
  int wait = remote.empty() ? 0 : byAddress_.Take(remote);
  if (!wait && !client.empty()) wait = byClient_.Take(client);
  if (!wait) return std::nullopt;
  Answer a = Text(429, "too many requests, try again later\n");
  a.header = "Retry-After: " + std::to_string(wait);
  return a;
}

bool Backend::ReportAllowed(const std::string& remote) {
  if (remote.empty()) return true;
  // Days are counted in UTC, which the Retry-After in Handle relies on.
  int64_t day = std::time(nullptr) / 86400;
  std::lock_guard lock(guardMu_);
  // Bounds the map's memory; the day's counts start over for all addresses.
  if (reports_.size() > 100000) reports_.clear();
  auto& [d, n] = reports_[remote];
  // A new entry has day 0, so it takes the same reset as one left from an earlier day.
  if (d != day) d = day, n = 0;
  if (n >= limits_.reportsPerAddressPerDay) return false;
  ++n;
  return true;
}

// Returns the text of a refusal, or nothing when the new total may be stored. `from` is the total
// held now, negative when there is no row. An accepted raise is counted against the hour at once,
// so call this once per write.
std::optional<std::string> Backend::RefuseRaise(const std::string& app, const std::string& key,
                                                int64_t from, int64_t to) {
  if (from < 0)  // a new row: what it earned before it first wrote
    return to > limits_.coinsFirstWrite
               ? std::optional<std::string>("a first total of " + std::to_string(to) +
                                            " coins is more than lessons earn\n")
               : std::nullopt;
  // An equal or lower total passes, so a change of name, age or city alone is not held against the
  // limits.
  if (to <= from) return std::nullopt;
  if (to - from > limits_.coinsPerRequest)
    return "a raise of " + std::to_string(to - from) + " coins is more than lessons earn\n";
  int64_t hour = std::time(nullptr) / 3600;
  std::lock_guard lock(guardMu_);
  if (raised_.size() > 1000000) raised_.clear();
  // The app id holds digits only, so the newline keeps two app and key pairs from joining into the
  // same text.
  auto& [h, coins] = raised_[app + '\n' + key];
  if (h != hour) h = hour, coins = 0;
  // Tested before adding, so a refused raise uses up nothing: with a limit of 500 and 450 counted,
  // a raise of 60 is refused and one of 50 still fits. The count restarts with each clock hour.
  if (coins + (to - from) > limits_.coinsPerHour)
    return "more coins in an hour than lessons earn\n";
  coins += to - from;
  return std::nullopt;
}

// Reads all children in one pass, then loads the ranking app by app. Both maps are filled in the
// same callback, so position i in one app's digests belongs to position i in its children.
void Backend::Refill() {
  std::map<std::string, std::vector<std::pair<std::string, int64_t>>> byApp;
  std::map<std::string, std::vector<uint64_t>> digests;
  store_.ForEachChild([&](const std::string& app, const Child& c) {
    byApp[app].emplace_back(c.key, c.coins);
    digests[app].push_back(ProfileDigest(c));
  });
  for (auto& [app, children] : byApp) {
    ranking_.Load(app, children);
    const std::vector<uint64_t>& d = digests[app];
    for (size_t i = 0; i < children.size(); ++i) ranking_.SetProfile(app, children[i].first, d[i]);
  }
  ranking_.MarkFilled();
  std::lock_guard lock(topMu_);
  // The counter makes each thread's own copy of the top rows stale; clearing tops_ alone would not
  // reach those.
  ++topChanges_;
  tops_.clear();
}

void Backend::RefillIfNeeded() {
  if (!needRefill_.load(std::memory_order_acquire) && ranking_.Filled()) return;
  // Requests meanwhile wait here: an answer from a half-filled ranking would be a wrong rank.
  std::lock_guard lock(refillMu_);
  // Checked again under the lock, since the request that held it before may have done the refill
  // already.
  if (!needRefill_.load() && ranking_.Filled()) return;
  Refill();
  // Cleared only after Refill returns: if it throws, the flag stays set and the next request tries
  // again.
  needRefill_ = false;
}

Answer Backend::Handle(const std::string& path, const Query& q, const std::string& remote) {
  auto client = q.find("client_id");
  // The score and start-up requests name the client "client_id", the two report requests
  // "clientid".
  if (client == q.end()) client = q.find("clientid");
  if (auto busy = Throttle(client == q.end() ? "" : client->second, remote)) return *busy;
  // Install reports and start-ups draw on the same daily share of an address; result reports are
  // held only by the rate limits.
  if (path == "/service/addPhone.php" && !ReportAllowed(remote)) {
    Answer a = Text(429, "too many install reports from this address today\n");
    // Seconds left in the UTC day, when ReportAllowed starts a new count.
    a.header = "Retry-After: " + std::to_string(86400 - std::time(nullptr) % 86400);
    return a;
  }
  // A start-up past the day's share is answered all the same, only not recorded.
  if (path == "/service/account/init") return Init(q, ReportAllowed(remote));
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
  // 7 is the length of "/texts/" and of "/media/": "/texts/intro" reads the setting "text:intro".
  if (path.rfind("/texts/", 0) == 0) return ValueText("text:" + path.substr(7));
  if (path.rfind("/media/", 0) == 0) return Media(path.substr(7));
  return Text(404, "no such endpoint\n");
}

Answer Backend::HandlePost(const std::string& path, const std::string& body,
                           const std::string& remote) {
  // The install id is inside the body, which is not parsed yet, so only the address is charged.
  if (auto busy = Throttle("", remote)) return *busy;
  if (path != "/analytics/batch") return Text(404, "no such endpoint\n");
  // With exceptions off, malformed JSON gives a discarded value, which is not an object and falls
  // to the 400 below.
  json j = json::parse(body, nullptr, false);
  if (!j.is_object() || !j.contains("install") || !j["install"].is_string() ||
      !j.contains("events") || !j["events"].is_array())
    return Text(400, "expected {\"install\": text, \"events\": [...]}\n");
  std::string install = j["install"].get<std::string>();
  if (install.empty() || install.size() > 128 || !CleanText(install))
    return Text(400, "install: 1 to 128 clean bytes\n");
  if (j["events"].size() > 1000) return Text(400, "at most 1000 events a batch\n");
  // Events are collected first and stored together at the end, so one bad event refuses the whole
  // batch and nothing of it is stored.
  std::vector<Store::AnalyticsEvent> events;
  // A whole number the database's 64-bit column holds as it was sent: one past it (as an
  // unsigned 2^64 - 1) would be stored as a negative number.
  auto whole = [](const json& v, int64_t least) {
    if (!v.is_number_integer()) return false;
    // The parser makes numbers without a minus sign unsigned, so `least` is not tested for them.
    // That is why a "seq" of 0 passes here and needs the separate < 1 test below.
    if (v.is_number_unsigned()) return v.get<uint64_t>() <= uint64_t(INT64_MAX);
    return v.get<int64_t>() >= least;
  };
  for (const json& e : j["events"]) {
    if (!e.is_object() || !e.contains("seq") || !whole(e["seq"], 1) ||
        e["seq"].get<int64_t>() < 1 || !e.contains("name") || !e["name"].is_string() ||
        e["name"].get<std::string>().size() > 64 || !CleanText(e["name"].get<std::string>()) ||
        (e.contains("params") && !e["params"].is_object()) ||
        (e.contains("at") && !whole(e["at"], 0)))
      return Text(400,
                  "each event is {\"seq\": whole number > 0, \"name\": text, \"params\": {...}, "
                  "\"at\": ms}\n");
    // The limit applies to the parameters as written out again, without the sender's spacing.
    std::string params = e.contains("params") ? e["params"].dump() : "{}";
    if (params.size() > 1024) return Text(400, "params over 1 KB\n");
    events.push_back({e["seq"].get<int64_t>(), e["name"].get<std::string>(), params,
                      e.contains("at") ? e["at"].get<int64_t>() : 0});
  }
  int added = store_.AddAnalytics(install, events);
  return Json({{"taken", int(events.size())}, {"new", added}});
}

// `record` decides only whether the registration is stored; the values are checked and the answer
// is built either way.
Answer Backend::Init(const Query& q, bool record) {
  std::string bad;
  std::vector<std::string> values;
  for (const char* k :
       {"client_id", "application_id", "device", "currect_app_version", "market_id"})
    values.push_back(Get(q, k, &bad));
  if (!bad.empty()) return Text(400, bad + "\n");
  if (record) store_.AddReport(ReportKind::Registration, values);
  // Starts as an array so that having no entries gives [] and not null.
  json entries = json::array();
  for (auto& [id, text] : store_.AppEntries()) {
    json e = json::parse(text, nullptr, false);
    // An entry that is not a JSON object is left out, so one bad setting does not spoil the
    // start-up answer.
    if (e.is_object()) entries.push_back(std::move(e));
  }
  // The setting fills only the status inside "interData"; the outer one stays "200".
  std::string status = Value("registration_status").value_or("200");
  return Json({{"status", "200"},
               {"interData", json::array({{{"status", status}, {"name", "alefba"}}})},
               {"applicationsData", entries}});
}

// Without a mobile number this only shows the board: nothing is stored, "mySelf" is 0 and "user"
// is empty. With one, it stores whatever is new before working out the rank.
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
  // A leading zero is refused so that "7" and "07" cannot become two rows for one child.
  if (!child.empty() && (!AllDigits(child, 2) || child[0] == '0'))
    return Text(400, "child must be 1 to 99\n");
  // Nine digits at most, so stoll cannot overflow. A missing score counts as 0, which is never
  // above a held total.
  c.coins = score.empty() ? 0 : std::stoll(score);
  // A game that names the install and the child gets a row per child: siblings who share the
  // parent's phone no longer overwrite each other. Older games keep the row of the phone.
  if (!install.empty() && !child.empty()) c.key = install + "#" + child;

  RefillIfNeeded();
  // Held apart from the values: the reference CurrentValues gives changes when asked again.
  const std::shared_ptr<const Hidden> hidden = CurrentValues().hidden;
  int64_t rank = 0;
  if (!c.phone.empty()) try {
      const uint64_t digest = ProfileDigest(c);
      Standing held = ranking_.Find(app, c.key);
      // A child who opens the board again with nothing new costs no database call at all.
      if (held.coins < 0 || held.profile != digest || c.coins > held.coins) {
        // One mutex out of a fixed set, chosen by key: requests for the same child take turns,
        // while other children seldom wait.
        std::lock_guard lock(childMu_[std::hash<std::string>{}(c.key) % childMu_.size()]);
        // Read again under the lock, since another request for this child may have written in
        // between.
        held = ranking_.Find(app, c.key);
        // The first child of an install takes over the row its phone had before, coins and all.
        if (held.coins < 0 && c.key != c.phone && child == "1") {
          if (auto moved = store_.RekeyChild(app, c.phone, c.key)) {
            ranking_.Remove(app, c.phone);
            ranking_.Set(app, c.key, moved->coins);
            TopChanged(app, c.key, *hidden);
            held = ranking_.Find(app, c.key);
          }
        }
        // Nothing to write when the row exists, its profile matches and the coins sent are no more
        // than those held.
        bool same = held.coins >= 0 && held.profile == digest && c.coins <= held.coins;
        if (!same && held.coins >= 0 && held.profile == 0) {
          // The ranking keeps no profile of this child: the database has it.
          auto known = store_.FindChild(app, c.key);
          if (known && known->name == c.name && known->age == c.age && known->city == c.city &&
              known->phone == c.phone && c.coins <= known->coins) {
            same = true;
            ranking_.Set(app, c.key, known->coins);
            ranking_.SetProfile(app, c.key, digest);
          }
        }
        if (!same) {
          // Comes before the write, so a refused raise changes neither the stored total nor the
          // ranking.
          if (auto why = RefuseRaise(app, c.key, held.coins, c.coins)) return Text(422, *why);
          Child stored = store_.UpsertChild(app, c);
          // The ranking takes the total the store returned, not the one sent, so the two agree.
          ranking_.Set(app, c.key, stored.coins);
          ranking_.SetProfile(app, c.key, digest);
          TopChanged(app, c.key, *hidden);
        }
        held = ranking_.Find(app, c.key);
      }
      // The child's own row shows the held total: a game that sends 80 when 120 is held gets 120
      // back.
      c.coins = held.coins;
      rank = held.rank;
      // Hidden children ahead count for nobody, a hidden child included.
      int64_t ahead = 0;
      for (const std::string& h : *hidden)
        if (h != c.key && rank > 1) {
          int64_t r = ranking_.Rank(app, h);
          // Only hidden children ranked ahead are counted: at rank 5 with hidden ones at 1, 3 and
          // 8, two are ahead and the rank shown is 3. One with no rank in this app is passed over.
          if (r > 0 && r < rank) ++ahead;
        }
      rank -= ahead;
    } catch (const StoreUnavailable&) {
      // A write whose answer was lost may have been stored: the ranking is read again from the
      // database before the next answer.
      needRefill_ = true;
      throw;
    }

  // Asked again after the database work. The reference holds until this thread next calls
  // CurrentValues, so nothing below may call it, or Value.
  const Values& values = CurrentValues();
  const TopPart& top = Top(app, *hidden);
  std::string body;
  body.reserve(values.beforeRank.size() + values.afterRank.size() + top.text.size() + 256);
  body += "{\"data\":";
  body += top.text;
  body += ",\"id\":\"top\",\"interData\":[{";
  body += values.beforeRank;
  body += "\"mySelf\":\"";
  AppendJsonInt(body, rank);
  body += '"';
  body += values.afterRank;
  if (!c.phone.empty()) AppendRow(body, c, 0);
  // Closes the "user" array that afterRank opened, then the whole object; the fixed pieces and
  // this code must stay in step.
  body += "]}";
  return Answer{200, "application/json; charset=utf-8", std::move(body)};
}

// A cache time of 0 makes nothing fresh, which turns both caches off.
bool Backend::Fresh(std::chrono::steady_clock::time_point made) const {
  return cacheFor_.count() > 0 && std::chrono::steady_clock::now() - made < cacheFor_;
}

// Returns this thread's copy while it is fresh; otherwise one thread reads the store and publishes
// the result. The reference points into a thread_local, so it is good only until the same thread
// calls again.
const Backend::Values& Backend::CurrentValues() {
  struct Mine {
    uint64_t owner = 0, made = 0;
    std::shared_ptr<const Values> values;
  };
  thread_local Mine mine;
  // In the usual case one atomic read shows the copy is still the latest, with no lock taken.
  if (mine.owner != id_ || mine.made != valuesMade_.load(std::memory_order_acquire)) {
    std::lock_guard lock(valuesPtrMu_);
    // Pointer and counter are read under the mutex they are written under, so they belong
    // together.
    mine = Mine{id_, valuesMade_.load(), values_};
  }
  if (mine.values && Fresh(mine.values->read)) return *mine.values;
  std::unique_lock lock(valuesMu_, std::defer_lock);
  if (mine.values && cacheFor_.count() > 0) {
    // Another request is reading them: this one makes do with the last ones.
    if (!lock.try_lock()) return *mine.values;
    std::lock_guard ptr(valuesPtrMu_);
    // Another thread may have published fresh values between the check above and taking the lock.
    if (values_ != mine.values && Fresh(values_->read)) {
      mine = Mine{id_, valuesMade_.load(), values_};
      return *mine.values;
    }
  } else {
    // With no earlier values to fall back on, or with caching off, the request has to wait its
    // turn.
    lock.lock();
  }
  // Built aside and published last: if the store throws, the earlier values stay in place.
  auto n = std::make_shared<Values>();
  n->read = std::chrono::steady_clock::now();
  auto hidden = std::make_shared<Hidden>();
  for (auto& [k, text] : store_.Values()) {
    // A setting named "hidden:" plus a child's key hides that child; the 7 is the prefix length.
    if (k.rfind("hidden:", 0) == 0) hidden->insert(k.substr(7));
    n->byName.emplace(k, text);
  }
  n->hidden = std::move(hidden);
  auto value = [&](const char* name) -> std::string {
    auto it = n->byName.find(name);
    return it == n->byName.end() ? std::string() : it->second;
  };
  int font = 30;
  // Three digits at most keeps stoi in range; text such as "big" or "1000" leaves the default of
  // 30.
  if (std::string f = value("board_message_font"); AllDigits(f, 3)) font = std::stoi(f);
  std::string date = value("board_date");
  if (date.empty()) {
    date = TehranDate(std::time(nullptr));
  }
  std::string& b = n->beforeRank;
  b += "\"ImageUrl\":";
  AppendJsonString(b, value("board_image_url"));
  b += ",\"date\":";
  AppendJsonString(b, date);
  b += ",\"message\":";
  AppendJsonString(b, value("board_message"));
  b += ",\"messageFont\":";
  AppendJsonInt(b, font);
  b += ',';
  std::string& a = n->afterRank;
  a += ",\"showBox\":";
  a += value("board_show_box") == "1" ? "true" : "false";
  a += ",\"showImageBox\":";
  a += value("board_show_image") == "1" ? "true" : "false";
  a += ",\"status\":\"200\"}],\"name\":\"scores\",\"status\":\"200\",\"user\":[";
  std::lock_guard ptr(valuesPtrMu_);
  values_ = n;
  mine = Mine{id_, ++valuesMade_, std::move(n)};
  return *mine.values;
}

// Returns a copy, so the text outlives the next refresh of the values.
std::optional<std::string> Backend::Value(const std::string& name) {
  const Values& v = CurrentValues();
  auto it = v.byName.find(name);
  if (it == v.byName.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> Backend::VisibleTop(const std::string& app, const Hidden& hidden) {
  // Asks for as many extra as there are hidden children: with 2 hidden it takes 5, so three remain
  // even when both lead. The extra is capped at 1000.
  std::vector<std::string> keys = ranking_.Top(app, 3 + int(std::min<size_t>(hidden.size(), 1000)));
  std::erase_if(keys, [&](const std::string& k) { return hidden.count(k) > 0; });
  if (keys.size() > 3) keys.resize(3);
  return keys;
}

const Backend::TopPart& Backend::Top(const std::string& app, const Hidden& hidden) {
  struct Mine {
    uint64_t owner = 0, changes = 0;
    std::string app;
    std::shared_ptr<const TopPart> part;
  };
  thread_local Mine mine;
  std::vector<std::string> keys = VisibleTop(app, hidden);
  uint64_t changes = topChanges_.load(std::memory_order_acquire);
  // The keys catch a new order, and the counter catches a shown child whose name or coins changed
  // without moving.
  if (mine.owner == id_ && mine.changes == changes && mine.app == app && mine.part &&
      mine.part->keys == keys && Fresh(mine.part->made))
    return *mine.part;
  {
    std::lock_guard lock(topMu_);
    // Read again under topMu_, where TopChanged and Refill raise it, so it matches the state of
    // tops_.
    changes = topChanges_.load();
    auto it = tops_.find(app);
    if (it != tops_.end() && it->second->keys == keys && Fresh(it->second->made)) {
      mine = Mine{id_, changes, app, it->second};
      return *mine.part;
    }
  }
  // The rows are read without topMu_ held, so slow database calls do not block other requests.
  auto part = std::make_shared<TopPart>();
  part->made = std::chrono::steady_clock::now();
  part->text = "[";
  int place = 1;
  for (const std::string& key : keys) {
    if (auto child = store_.FindChild(app, key)) {
      if (part->text.size() > 1) part->text += ',';
      AppendRow(part->text, *child, place);
    }
    // Counts even when the store has no such row, so the children after it keep their true places.
    ++place;
  }
  part->text += ']';
  part->keys = std::move(keys);
  {
    std::lock_guard lock(topMu_);
    // Any app id may be asked for; only a bounded number are kept.
    if (topChanges_ == changes && (tops_.size() < 1024 || tops_.count(app))) tops_[app] = part;
  }
  mine = Mine{id_, changes, app, std::move(part)};
  return *mine.part;
}

// Call after the ranking is updated. Cached rows are dropped only if the child is in the top three
// now or was in the cached ones, so most writes further down cost no rebuild.
void Backend::TopChanged(const std::string& app, const std::string& key, const Hidden& hidden) {
  std::vector<std::string> now = VisibleTop(app, hidden);
  std::lock_guard lock(topMu_);
  auto it = tops_.find(app);
  bool shown = std::find(now.begin(), now.end(), key) != now.end() ||
               (it != tops_.end() && std::find(it->second->keys.begin(), it->second->keys.end(),
                                               key) != it->second->keys.end());
  if (!shown) return;
  ++topChanges_;
  if (it != tops_.end()) tops_.erase(it);
}

// A setting that exists but is empty still answers 200 with an empty body; only a missing one is
// 404.
Answer Backend::ValueText(const std::string& name) {
  auto v = Value(name);
  if (!v) return Text(404, "not set\n");
  return Text(200, *v);
}

Answer Backend::Report(ReportKind kind, const Query& q, std::initializer_list<const char*> keys) {
  std::string bad;
  std::vector<std::string> values;
  // The store gets bare values without names, so the order of `keys` decides what each position
  // means.
  for (const char* k : keys) values.push_back(Get(q, k, &bad));
  if (!bad.empty()) return Text(400, bad + "\n");
  store_.AddReport(kind, values);
  return Text(200, "ok");
}

Answer Backend::Messages() {
  auto text = Value("inapp_message");
  if (!text) return Text(404, "not set\n");
  int64_t time = 0;
  // Nine digits at most; anything else leaves the time at 0.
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

std::string Backend::TehranDate(std::time_t utcSeconds) {
  // Iran keeps UTC+03:30 all year since 2022.
  std::time_t local = utcSeconds + 3 * 3600 + 30 * 60;
  std::tm t{};
  gmtime_r(&local, &t);
  return PersianDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

// Gregorian to Persian solar (Jalali) date by the usual 33-year arithmetic.
std::string Backend::PersianDate(int gy, int gm, int gd) {
  // Days before each month in a common year; gm must be 1 to 12, as it indexes this table.
  static const int g_d_m[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  // This year's leap day counts only from March on, so January and February use the leap count of
  // the year before.
  long gy2 = gm > 2 ? gy + 1 : gy;
  // Day count for the steps below. For 2024-03-20 it is 1094997: 90 cycles of 12053 days leave
  // 10227 and year 1375, then 7 runs of 1461 leave 0 and year 1403, giving 1403-01-01.
  long days = 355666 + 365L * gy + (gy2 + 3) / 4 - (gy2 + 99) / 100 + (gy2 + 399) / 400 + gd +
              g_d_m[gm - 1];
  long jy = -1595 + 33 * (days / 12053);
  days %= 12053;
  jy += 4 * (days / 1461);
  days %= 1461;
  // The first year of a four-year run has 366 days, numbered 0 to 365; the extra day is taken off
  // before dividing the rest by 365.
  if (days > 365) {
    jy += (days - 1) / 365;
    days = (days - 1) % 365;
  }
  // Six months of 31 days make 186, and the later ones count 30: day 185 is 31 of month 6 and day
  // 186 is 1 of month 7.
  int jm = days < 186 ? 1 + int(days / 31) : 7 + int((days - 186) / 30);
  int jd = days < 186 ? 1 + int(days % 31) : 1 + int((days - 186) % 30);
  char out[16];
  snprintf(out, sizeof out, "%04ld-%02d-%02d", jy, jm, jd);
  return out;
}

}  // namespace alefba::server
