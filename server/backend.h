// The endpoints the game calls, as plain functions of (path, query) -> answer, so they can be
// tested without a socket. http_server.cpp puts them behind HTTP.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "server/ranking.h"
#include "server/store.h"

namespace alefba::server {

struct Answer {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  std::string header = {};  // one more header line, e.g. "Retry-After: 3"
};

// What an outsider with a phone number and curl may do, at most. Every bound has a setting of
// the server (main.cpp); these defaults leave the game's own requests well inside them.
struct Limits {
  // A won word part earns 1 or 2 coins and a scene's award a few: one write between two board
  // visits stays far below this, a child's hour of play below the hourly bound.
  int64_t coinsPerRequest = 500;
  int64_t coinsPerHour = 2000;
  // A child the server has never seen may bring what it earned before (a game that played
  // offline, or a new server): bounded, but not by one write's step.
  int64_t coinsFirstWrite = 50000;
  // Token buckets: a request takes a token, tokens come back at the rate up to the burst.
  double clientPerSecond = 2, clientBurst = 30;
  double addressPerSecond = 20, addressBurst = 200;
  // Start-up and install reports kept from one address in a day (a school shares one).
  int64_t reportsPerAddressPerDay = 500;
};

// Token buckets by key, forgotten once full again; thread safe.
class RateLimiter {
 public:
  RateLimiter(double perSecond, double burst) : rate_(perSecond), burst_(burst) {}
  // 0 when a token was taken, else the seconds until one is back.
  int Take(const std::string& key);

 private:
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point at;
  };
  double rate_, burst_;
  std::mutex mu_;
  std::map<std::string, Bucket> buckets_;
  std::chrono::steady_clock::time_point swept_ = std::chrono::steady_clock::now();
};

using Query = std::multimap<std::string, std::string>;

// Longest text a query value may hold, in bytes; longer values are refused with 400.
constexpr size_t kMaxValueBytes = 256;

class Backend {
 public:
  // Loads every stored child into `ranking` (it must be empty or already in step with `store`).
  // What the admin sets shows within `cacheFor` (tests use 0: at once).
  Backend(Store& store, Ranking& ranking,
          std::chrono::milliseconds cacheFor = std::chrono::seconds(1), Limits limits = {});

  // `remote` is the client's address (empty: no per-address bound).
  Answer Handle(const std::string& path, const Query& query, const std::string& remote = "");
  // POST endpoints: the analytics collector, /analytics/batch.
  Answer HandlePost(const std::string& path, const std::string& body,
                    const std::string& remote = "");

  // Today's date in the Persian solar calendar, "YYYY-MM-DD" (the default message date).
  static std::string PersianDate(int gregorianYear, int month, int day);
  // The Persian date of the day it is in Tehran at `utcSeconds`.
  static std::string TehranDate(std::time_t utcSeconds);

 private:
  // What the admin set, read from the database at most once per cache period (the admin
  // command writes it from another process; a period's delay is fine, a query per request is
  // not), with the scores answer's message block composed from it. Replaced whole, never
  // changed: readers take no lock.
  struct Values;
  // The scores answer's top three, composed once for the keys it shows.
  struct TopPart;
  // Row keys the admin hid from the boards.
  using Hidden = std::set<std::string>;

  // Loads every stored child into the ranking.
  void Refill();
  // Refills when a write may have been lost half way or the ranking lost its contents.
  void RefillIfNeeded();
  // The 429 answer when `client` or `remote` is over its rate, nullopt otherwise.
  std::optional<Answer> Throttle(const std::string& client, const std::string& remote);
  // False when `remote` sent its day's share of start-up and install reports.
  bool ReportAllowed(const std::string& remote);
  // Why a raise of a child's coins from `from` to `to` is refused, nullopt when allowed (and
  // counted in the child's hour). Called under the child's lock.
  std::optional<std::string> RefuseRaise(const std::string& app, const std::string& key,
                                         int64_t from, int64_t to);
  Answer Init(const Query& q, bool record);
  Answer Scores(const Query& q);
  Answer ValueText(const std::string& name);
  Answer Report(ReportKind kind, const Query& q, std::initializer_list<const char*> keys);
  Answer Messages();
  Answer Media(const std::string& name);
  // Both stay valid until the same thread asks again: each thread keeps its own reference, so
  // the hot path touches no cache line another thread writes.
  const Values& CurrentValues();
  std::optional<std::string> Value(const std::string& name);
  const TopPart& Top(const std::string& app, const Hidden& hidden);
  // The first three children others may see.
  std::vector<std::string> VisibleTop(const std::string& app, const Hidden& hidden);
  // A top three that may show `key` is composed again.
  void TopChanged(const std::string& app, const std::string& key, const Hidden& hidden);
  bool Fresh(std::chrono::steady_clock::time_point made) const;

  Store& store_;
  Ranking& ranking_;
  std::chrono::milliseconds cacheFor_;
  const uint64_t id_;    // tells this backend's per-thread references from another's
  std::mutex valuesMu_;  // one reader of the database at a time
  std::mutex valuesPtrMu_;
  std::shared_ptr<const Values> values_;  // under valuesPtrMu_
  std::atomic<uint64_t> valuesMade_{0};   // counts the replacements of values_
  std::mutex topMu_;
  std::map<std::string, std::shared_ptr<const TopPart>> tops_;  // by app, under topMu_
  std::atomic<uint64_t> topChanges_{0};                         // changed under topMu_
  // A child's profile is written under one of these (picked by its key), so the database row
  // and the digest the ranking keeps of it cannot drift apart between two requests.
  std::array<std::mutex, 64> childMu_;
  std::mutex refillMu_;
  std::atomic<bool> needRefill_{false};
  Limits limits_;
  RateLimiter byClient_, byAddress_;
  std::mutex guardMu_;
  // Coins raised per child in the current hour, and reports per address in the current day.
  std::map<std::string, std::pair<int64_t, int64_t>> raised_;   // key -> (hour, coins)
  std::map<std::string, std::pair<int64_t, int64_t>> reports_;  // address -> (day, count)
};

}  // namespace alefba::server
