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
#include <string>

#include "server/ranking.h"
#include "server/store.h"

namespace alefba::server {

struct Answer {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
};

using Query = std::multimap<std::string, std::string>;

// Longest text a query value may hold, in bytes; longer values are refused with 400.
constexpr size_t kMaxValueBytes = 256;

class Backend {
 public:
  // Loads every stored child into `ranking` (it must be empty or already in step with `store`).
  // What the admin sets shows within `cacheFor` (tests use 0: at once).
  Backend(Store& store, Ranking& ranking,
          std::chrono::milliseconds cacheFor = std::chrono::seconds(1));

  Answer Handle(const std::string& path, const Query& query);
  // POST endpoints: the analytics collector, /analytics/batch.
  Answer HandlePost(const std::string& path, const std::string& body);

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

  // Loads every stored child into the ranking.
  void Refill();
  // Refills when a write may have been lost half way or the ranking lost its contents.
  void RefillIfNeeded();
  Answer Init(const Query& q);
  Answer Scores(const Query& q);
  Answer ValueText(const std::string& name);
  Answer Report(ReportKind kind, const Query& q, std::initializer_list<const char*> keys);
  Answer Messages();
  Answer Media(const std::string& name);
  // Both stay valid until the same thread asks again: each thread keeps its own reference, so
  // the hot path touches no cache line another thread writes.
  const Values& CurrentValues();
  std::optional<std::string> Value(const std::string& name);
  const TopPart& Top(const std::string& app);
  // A top three that may show `key` is composed again.
  void TopChanged(const std::string& app, const std::string& key);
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
};

}  // namespace alefba::server
