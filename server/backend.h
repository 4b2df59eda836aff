// The endpoints the game calls, as plain functions of (path, query) -> answer, so they can be
// tested without a socket. http_server.cpp puts them behind HTTP.
#pragma once

#include <chrono>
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

 private:
  Answer Init(const Query& q);
  Answer Scores(const Query& q);
  Answer ValueText(const std::string& name);
  Answer Report(ReportKind kind, const Query& q, std::initializer_list<const char*> keys);
  Answer Messages();
  Answer Media(const std::string& name);
  // The admin's values, read from the database at most once a second (the admin command
  // writes them from another process; a second's delay is fine, a query per request is not).
  std::optional<std::string> Value(const std::string& name);
  // Profiles of the top children, kept for a second for the same reason.
  std::optional<Child> TopChild(const std::string& app, const std::string& key);

  Store& store_;
  Ranking& ranking_;
  std::chrono::milliseconds cacheFor_;
  std::mutex cacheMu_;
  std::chrono::steady_clock::time_point valuesRead_{}, topRead_{};
  std::map<std::string, std::string> values_;
  std::map<std::pair<std::string, std::string>, Child> top_;
};

}  // namespace alefba::server
