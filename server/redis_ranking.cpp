// Ranking in Redis sorted sets, key "alefba:rank:<app>", member = the child's key, score = coins:
// ZREVRANK is O(log n) and several server processes share one ranking.
//
// NOTE: hiredis contexts are not thread-safe; a small pool of connections serves the workers.
#include <hiredis/hiredis.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "server/ranking.h"
#include "server/store.h"

namespace alefba::server {
namespace {

// Answers ranking questions from Redis, with one sorted set for each application. Every operation
// except Load hands a command to Run, which borrows a pooled connection, retries once after a
// broken one, and turns failures into StoreUnavailable. The reply it returns is wrapped in a
// Reply, which frees it at the end of the calling method. Load works on a connection directly, so
// that it can send many commands before reading their answers. A marker key, set by MarkFilled
// after loading and checked by Filled, tells whether the sets are still there.
struct Reply {
  redisReply* r;
  ~Reply() {
    if (r) freeReplyObject(r);
  }
};

class RedisRanking final : public Ranking {
 public:
  explicit RedisRanking(const std::string& address) {
    auto colon = address.rfind(':');
    std::string host = address.substr(0, colon);
    int port = std::stoi(address.substr(colon + 1));
    for (int i = 0; i < 8; ++i) {
      // Two seconds, for connecting and, through redisSetTimeout below, for each later read or
      // write. Without the second use a silent Redis would hold a thread and its connection
      // indefinitely.
      timeval timeout{2, 0};
      redisContext* c = redisConnectWithTimeout(host.c_str(), port, timeout);
      // hiredis returns null when it cannot allocate a context, and otherwise a context with err
      // set, which must still be freed.
      if (!c || c->err) {
        std::string why = c ? c->errstr : "out of memory";
        if (c) redisFree(c);
        // No destructor runs for a constructor that throws, so the earlier connections are
        // released here.
        for (auto* f : free_) redisFree(f);
        throw std::runtime_error("cannot reach Redis at " + address + ": " + why);
      }
      redisSetTimeout(c, timeout);
      free_.push_back(c);
    }
  }
  ~RedisRanking() override {
    for (auto* c : free_) redisFree(c);
  }

  void Set(const std::string& app, const std::string& mobile, int64_t coins) override {
    std::string key = Key(app), score = std::to_string(coins);
    Reply r{Run([&](redisContext* c) {
      // %b takes a pointer and a length, so spaces or zero bytes in a key cannot split the
      // command. ZADD replaces an existing score even when the new one is lower, which is why the
      // caller must have applied "never down".
      return redisCommand(c, "ZADD %b %b %b", key.data(), key.size(), score.data(), score.size(),
                          mobile.data(), mobile.size());
    })};
  }
  void Remove(const std::string& app, const std::string& member) override {
    std::string key = Key(app);
    Reply r{Run([&](redisContext* c) {
      // Removing an unknown member is answered with 0, not an error, so repeating this is
      // harmless.
      return redisCommand(c, "ZREM %b %b", key.data(), key.size(), member.data(), member.size());
    })};
  }
  // Pipelined: a million children load in seconds, not a round trip each.
  void Load(const std::string& app,
            const std::vector<std::pair<std::string, int64_t>>& children) override {
    std::string key = Key(app);
    // Held until the load ends, because c stays in free_: releasing it early would let another
    // thread use the same context. Other ranking calls wait meanwhile.
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return !free_.empty(); });
    redisContext* c = free_.back();
    std::string why;
    // Batches bound how many commands and replies are buffered: 2500 children go as 1000, 1000 and
    // 500. Batches that succeeded before a failure stay in Redis.
    for (size_t start = 0; start < children.size() && why.empty(); start += 1000) {
      size_t end = std::min(children.size(), start + 1000);
      for (size_t i = start; i < end; ++i) {
        std::string score = std::to_string(children[i].second);
        // Only queues the command; the first redisGetReply below sends the batch.
        redisAppendCommand(c, "ZADD %b %b %b", key.data(), key.size(), score.data(), score.size(),
                           children[i].first.data(), children[i].first.size());
      }
      for (size_t i = start; i < end; ++i) {
        void* reply = nullptr;
        if (redisGetReply(c, &reply) != REDIS_OK) {
          why = c->errstr;
          break;
        }
        auto* r = static_cast<redisReply*>(reply);
        // The first error is kept and reading goes on, so that the replies of this batch do not
        // answer later commands. The outer loop then stops.
        if (r->type == REDIS_REPLY_ERROR && why.empty()) why = std::string(r->str, r->len);
        freeReplyObject(r);
      }
    }
    if (!why.empty()) throw StoreUnavailable("Redis: " + why);
  }
  int64_t Rank(const std::string& app, const std::string& mobile) override {
    std::string key = Key(app);
    Reply r{Run([&](redisContext* c) {
      return redisCommand(c, "ZREVRANK %b %b", key.data(), key.size(), mobile.data(),
                          mobile.size());
    })};
    // ZREVRANK counts from 0, so the best child gets 1. An unknown child is answered with nil,
    // which becomes 0.
    return r.r->type == REDIS_REPLY_INTEGER ? r.r->integer + 1 : 0;
  }
  std::vector<std::string> Top(const std::string& app, int n) override {
    // ZREVRANGE includes its last index: n = 10 asks for 0 to 9.
    std::string key = Key(app), last = std::to_string(n - 1);
    Reply r{Run([&](redisContext* c) {
      return redisCommand(c, "ZREVRANGE %b 0 %b", key.data(), key.size(), last.data(), last.size());
    })};
    std::vector<std::string> out;
    if (r.r->type == REDIS_REPLY_ARRAY)
      for (size_t i = 0; i < r.r->elements; ++i)
        out.emplace_back(r.r->element[i]->str, r.r->element[i]->len);
    return out;
  }
  // A key set after each fill from the database: a flushed or restarted Redis has lost it.
  bool Filled() override {
    Reply r{Run([&](redisContext* c) { return redisCommand(c, "EXISTS %s", kFilledKey); })};
    return r.r->type == REDIS_REPLY_INTEGER && r.r->integer == 1;
  }
  void MarkFilled() override {
    // Call only after every application is loaded; set earlier, other processes would take a
    // partial ranking for a whole one.
    Reply r{Run([&](redisContext* c) { return redisCommand(c, "SET %s 1", kFilledKey); })};
  }
  int64_t Coins(const std::string& app, const std::string& mobile) override {
    std::string key = Key(app);
    Reply r{Run([&](redisContext* c) {
      return redisCommand(c, "ZSCORE %b %b", key.data(), key.size(), mobile.data(), mobile.size());
    })};
    // An unknown child gives nil rather than a string. A known score arrives as text, such as
    // "1500".
    if (r.r->type != REDIS_REPLY_STRING) return -1;
    return std::stoll(std::string(r.r->str, r.r->len));
  }

 private:
  static constexpr const char* kFilledKey = "alefba:filled";
  static std::string Key(const std::string& app) { return "alefba:rank:" + app; }

  // Runs one command on a pooled connection; throws when Redis fails (the request gets a 500).
  template <class F>
  redisReply* Run(F command) {
    redisContext* c;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [&] { return !free_.empty(); });
      c = free_.back();
      free_.pop_back();
    }
    auto* reply = static_cast<redisReply*>(command(c));
    // The command may run twice, even if Redis carried out the first before the connection broke.
    // Commands passed here must therefore bear repeating, as setting a score or removing a member
    // does.
    if (!reply && redisReconnect(c) == REDIS_OK) {
      // A restarted Redis broke the connection: once anew, so it costs no request an error.
      reply = static_cast<redisReply*>(command(c));
    }
    // Copies the message now, as it belongs to the reply or the context. A nil reply is no error
    // and leaves why empty.
    std::string why =
        reply ? (reply->type == REDIS_REPLY_ERROR ? std::string(reply->str, reply->len) : "")
              : std::string(c->errstr);
    if (!reply) redisReconnect(c);  // the next command finds it whole, if Redis is back
    {
      std::lock_guard lock(mu_);
      // The connection goes back whether or not the command worked, so failures do not drain the
      // pool.
      free_.push_back(c);
    }
    cv_.notify_one();
    if (!why.empty()) {
      // The caller never receives an error reply, so it is freed before the throw.
      if (reply) freeReplyObject(reply);
      throw StoreUnavailable("Redis: " + why);
    }
    // Ownership passes to the caller, which must wrap the reply in a Reply.
    return reply;
  }

  std::mutex mu_;
  std::condition_variable cv_;
  // Idle connections, guarded by mu_.
  std::vector<redisContext*> free_;
};

}  // namespace

std::unique_ptr<Ranking> MakeRedisRanking(const std::string& address) {
  return std::make_unique<RedisRanking>(address);
}

}  // namespace alefba::server
