// Ranks children by coins within one application: rank = 1 + children ahead (more coins, or
// the same coins reached earlier). O(log n) per change and per rank, never a count per request.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace alefba::server {

// What a ranking holds for one child.
struct Standing {
  int64_t coins = -1;    // -1 when unknown
  int64_t rank = 0;      // 1-based; 0 when unknown
  uint64_t profile = 0;  // see SetProfile; 0 when none is kept
};

class Ranking {
 public:
  virtual ~Ranking() = default;
  // Sets the child's coins (the caller has already applied "never down").
  virtual void Set(const std::string& app, const std::string& key, int64_t coins) = 0;
  // Sets many at once (start-up); a ranking may do it faster than one Set each.
  virtual void Load(const std::string& app,
                    const std::vector<std::pair<std::string, int64_t>>& children) {
    for (auto& [key, coins] : children) Set(app, key, coins);
  }
  // Takes a child out (its row moved to another key); nothing when unknown.
  virtual void Remove(const std::string& app, const std::string& key) = 0;
  // 1-based; 0 when the child is unknown.
  virtual int64_t Rank(const std::string& app, const std::string& key) = 0;
  // The keys of the first `n` children, best first.
  virtual std::vector<std::string> Top(const std::string& app, int n) = 0;
  // The coins the ranking holds for a child, -1 when unknown.
  virtual int64_t Coins(const std::string& app, const std::string& key) = 0;
  // Coins, rank and profile digest in one look.
  virtual Standing Find(const std::string& app, const std::string& key) {
    Standing s;
    s.coins = Coins(app, key);
    if (s.coins >= 0) s.rank = Rank(app, key);
    return s;
  }
  // Keeps a digest of the child's stored profile next to its coins, so a profile sent again
  // unchanged needs no database read. A ranking shared by several server processes keeps none
  // (another process may change the profile behind it).
  virtual void SetProfile(const std::string& app, const std::string& key, uint64_t digest) {}
  // False when the ranking lost what was loaded into it (a Redis flushed or restarted empty):
  // it must be filled again from the database.
  virtual bool Filled() { return true; }
  // Called once a fill from the database is complete.
  virtual void MarkFilled() {}
};

// An order-statistic tree in this process (SQLite deployments: one server process).
std::unique_ptr<Ranking> MakeMemoryRanking();
// Redis sorted sets at "HOST:PORT", one per application (several server processes).
// Throws std::runtime_error when Redis cannot be reached.
std::unique_ptr<Ranking> MakeRedisRanking(const std::string& address);

}  // namespace alefba::server
