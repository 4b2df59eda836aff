// What the reference backend keeps: children and their coins, what the admin sets for the game
// to read, and what the game reports. One interface, two kinds of database behind it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace alefba::server {

// One child on the leaderboard of one application.
struct Child {
  // The row's key within the app (the database column "mobile"): the parent's phone for rows
  // of games that do not name the child, "<install id>#<child number>" for those that do, so
  // siblings on one phone keep rows of their own.
  std::string key;
  std::string name;
  std::string age;
  std::string city;
  int64_t coins = 0;
  std::string phone;  // the parent's phone; empty on rows keyed by it
};

// One row of a report table, newest first when listed.
struct ReportRow {
  std::string when;  // UTC, "YYYY-MM-DD HH:MM:SS"
  std::vector<std::string> values;
};

enum class ReportKind { Registration, Install, Result };

// The table a report kind is kept in, and how many values a row of it holds.
inline const char* ReportTable(ReportKind k) {
  return k == ReportKind::Registration ? "registrations"
         : k == ReportKind::Install    ? "installs"
                                       : "results";
}
inline int ReportColumns(ReportKind k) {
  return k == ReportKind::Registration ? 5 : k == ReportKind::Install ? 4 : 3;
}

// The database could not be reached or lost the connection mid-call: what was asked may not be
// stored, and the request is answered 503.
struct StoreUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Store {
 public:
  virtual ~Store() = default;

  // Records the child's profile; coins never go down (a child on a new device starts at 0 and
  // is brought up to the server's figure). Returns the row as stored.
  virtual Child UpsertChild(const std::string& app, const Child& child) = 0;
  // Every child of every app, for building the in-memory ranking at start.
  virtual void ForEachChild(
      const std::function<void(const std::string& app, const Child&)>& visit) = 0;
  virtual std::optional<Child> FindChild(const std::string& app, const std::string& key) = 0;
  // Moves the row under `from` to `to` (the phone going into its phone field), unless `to` is
  // taken already. Returns the row as moved, nullopt when nothing moved.
  virtual std::optional<Child> RekeyChild(const std::string& app, const std::string& from,
                                          const std::string& to) = 0;
  // Adds `count` made-up children to `app` in one transaction (benchmarks, demos).
  virtual void Seed(const std::string& app, int64_t count, uint32_t randomSeed) = 0;

  // Named values the endpoints answer with (see admin.cpp for the names).
  virtual std::optional<std::string> Value(const std::string& name) = 0;
  virtual void SetValue(const std::string& name, const std::string& value) = 0;
  virtual void DeleteValue(const std::string& name) = 0;
  virtual std::vector<std::pair<std::string, std::string>> Values() = 0;

  // Application entries of the start-up configuration, kept as JSON object texts by app id.
  virtual void PutAppEntry(const std::string& id, const std::string& json) = 0;
  virtual bool DeleteAppEntry(const std::string& id) = 0;
  virtual std::vector<std::pair<std::string, std::string>> AppEntries() = 0;

  // Pictures served under /media/NAME.
  virtual void PutPicture(const std::string& name, const std::string& contentType,
                          const std::string& bytes) = 0;
  virtual std::optional<std::pair<std::string, std::string>> Picture(const std::string& name) = 0;

  virtual void AddReport(ReportKind kind, const std::vector<std::string>& values) = 0;

  // Analytics events from the game's queue; a repeat of (install, seq) is dropped. Returns how
  // many were new.
  struct AnalyticsEvent {
    int64_t seq = 0;
    std::string name, params;
    int64_t at = 0;
  };
  virtual int AddAnalytics(const std::string& install,
                           const std::vector<AnalyticsEvent>& events) = 0;
  virtual int64_t CountAnalytics(const std::string& install) = 0;
  virtual std::vector<ReportRow> Reports(ReportKind kind, int limit) = 0;
};

// Opens "postgresql://..." / "postgres://..." with PostgreSQL, anything else as a SQLite file.
// Throws std::runtime_error with a readable message when the database cannot be used.
std::unique_ptr<Store> OpenStore(const std::string& where);
std::unique_ptr<Store> OpenSqliteStore(const std::string& file);
std::unique_ptr<Store> OpenPostgresStore(const std::string& connection);

}  // namespace alefba::server
