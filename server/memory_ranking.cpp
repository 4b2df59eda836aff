/*
 * Keeps a leaderboard per application in memory. Each board pairs a tree ordered by place with a
 * hash map from child key to its entry: the map finds a child, and the key stored there finds its
 * place in the tree. Both must change together under the exclusive lock, while lookups share the
 * lock. A change of coins takes the old key out of the tree and puts in a new one, since a key in
 * the tree must not be altered.
 */
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <functional>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "server/ranking.h"

namespace alefba::server {
namespace {

// Ordered best first: more coins, then who got there first.
struct Key {
  int64_t coins;
  uint64_t seq;
  // The child's key, held by its node in byMobile (nodes never move); not compared.
  const std::string* who = nullptr;
  // With equal coins the lower seq comes first: 50 coins at seq 2 stand ahead of 50 at seq 7. seq
  // is unique, so no two children compare equal.
  bool operator<(const Key& o) const { return coins != o.coins ? coins > o.coins : seq < o.seq; }
};

using Tree = __gnu_pbds::tree<Key, __gnu_pbds::null_type, std::less<Key>, __gnu_pbds::rb_tree_tag,
                              __gnu_pbds::tree_order_statistics_node_update>;

struct Entry {
  // A copy of the key in the tree; without the exact coins and seq the child couldn't be found
  // there.
  Key key;
  uint64_t profile = 0;
};

struct Board {
  Tree tree;
  std::unordered_map<std::string, Entry> byMobile;
};

class MemoryRanking final : public Ranking {
 public:
  void Set(const std::string& app, const std::string& mobile, int64_t coins) override {
    std::unique_lock lock(mu_);
    Board& b = boards_[app];
    auto it = b.byMobile.find(mobile);
    if (it != b.byMobile.end()) {
      // The same coins again keep the old seq; a new one would drop the child behind others with
      // equal coins.
      if (it->second.key.coins == coins) return;
      b.tree.erase(it->second.key);
    } else {
      it = b.byMobile.emplace(mobile, Entry{}).first;
    }
    // A fresh seq puts the child behind those who reached these coins earlier. The pointer is to
    // the map's own key, so the child must be in the map first.
    Key k{coins, nextSeq_++, &it->first};
    b.tree.insert(k);
    it->second.key = k;
  }
  void SetProfile(const std::string& app, const std::string& key, uint64_t digest) override {
    std::unique_lock lock(mu_);
    auto bit = boards_.find(app);
    if (bit == boards_.end()) return;
    auto it = bit->second.byMobile.find(key);
    if (it != bit->second.byMobile.end()) it->second.profile = digest;
  }
  Standing Find(const std::string& app, const std::string& key) override {
    std::shared_lock lock(mu_);
    Standing s;
    auto bit = boards_.find(app);
    if (bit == boards_.end()) return s;
    auto it = bit->second.byMobile.find(key);
    if (it == bit->second.byMobile.end()) return s;
    s.coins = it->second.key.coins;
    // order_of_key counts the keys strictly ahead, so the first child gets 0 and rank 1.
    s.rank = int64_t(bit->second.tree.order_of_key(it->second.key)) + 1;
    s.profile = it->second.profile;
    return s;
  }
  void Remove(const std::string& app, const std::string& key) override {
    std::unique_lock lock(mu_);
    auto bit = boards_.find(app);
    if (bit == boards_.end()) return;
    Board& b = bit->second;
    auto it = b.byMobile.find(key);
    if (it == b.byMobile.end()) return;
    // The tree goes first: its node points at the key text that the map erase destroys.
    b.tree.erase(it->second.key);
    b.byMobile.erase(it);
  }
  int64_t Rank(const std::string& app, const std::string& mobile) override {
    std::shared_lock lock(mu_);
    auto bit = boards_.find(app);
    if (bit == boards_.end()) return 0;
    auto it = bit->second.byMobile.find(mobile);
    if (it == bit->second.byMobile.end()) return 0;
    return int64_t(bit->second.tree.order_of_key(it->second.key)) + 1;
  }
  std::vector<std::string> Top(const std::string& app, int n) override {
    std::shared_lock lock(mu_);
    std::vector<std::string> out;
    auto bit = boards_.find(app);
    if (bit == boards_.end()) return out;
    // Walks from the best child on; a smaller board gives fewer than n keys, and n of 0 or less
    // gives none.
    for (auto it = bit->second.tree.begin(); it != bit->second.tree.end() && int(out.size()) < n;
         ++it)
      out.push_back(*it->who);
    return out;
  }
  int64_t Coins(const std::string& app, const std::string& mobile) override {
    std::shared_lock lock(mu_);
    auto bit = boards_.find(app);
    if (bit == boards_.end()) return -1;
    auto it = bit->second.byMobile.find(mobile);
    return it == bit->second.byMobile.end() ? -1 : it->second.key.coins;
  }

 private:
  std::shared_mutex mu_;
  std::map<std::string, Board> boards_;
  // One counter for all boards; only the order within a board matters, so gaps do no harm. Changed
  // only under the exclusive lock.
  uint64_t nextSeq_ = 1;
};

}  // namespace

std::unique_ptr<Ranking> MakeMemoryRanking() { return std::make_unique<MemoryRanking>(); }

}  // namespace alefba::server
