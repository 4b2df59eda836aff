/*
 * Stores events as rows in an SQLite table and posts them as JSON batches through libcurl.
 * LogEvent inserts on the caller's thread, while a background thread, started when there is a
 * collector address, wakes at each interval and calls SendNow, which reads the oldest rows, posts
 * them and deletes them after a 2xx answer. Both use one connection under `mu`, which is not held
 * during the post, so logging doesn't wait for the network. Destruction raises `stop`, which ends
 * a post under way, and joins the thread before closing the connection.
 */
#include "platform/queued_analytics.h"

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/curl_api.h"
#include "platform/owner_only.h"

namespace alefba {

struct QueuedAnalytics::Impl {
  AnalyticsQueueOptions options;
  sqlite3* db = nullptr;
  mutable std::mutex mu;  // one connection, shared by the game's thread and the sender
  std::mutex sendMu;      // one send at a time
  std::condition_variable wake;
  std::atomic<bool> stop{false}, enabled{true};
  std::thread sender;
  std::string queueId;
  // Inserts since the last trim in this run; changed only under `mu`.
  int sinceTrim = 0;

  bool Exec(const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }
};

namespace {
// How often a post under way looks whether the queue is closing.
constexpr int kStopCheckMs = 20;

// Returning the full size tells curl the answer's body was consumed; a smaller count would fail
// the transfer, and with no callback curl would print the body to stdout.
size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

nlohmann::json ParamsJson(const AnalyticsParams& params) {
  // Starts as an object so that an event without parameters is stored as {} and not as null.
  nlohmann::json j = nlohmann::json::object();
  for (auto& [k, v] : params) {
    if (auto* i = std::get_if<long long>(&v))
      j[k] = *i;
    else if (auto* d = std::get_if<double>(&v))
      j[k] = *d;
    else
      j[k] = std::get<std::string>(v);
  }
  return j;
}
}  // namespace

QueuedAnalytics::QueuedAnalytics(AnalyticsQueueOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  std::error_code ec;
  // Must be asked before sqlite3_open, which creates a missing file.
  const bool existed = std::filesystem::exists(impl_->options.file, ec);
  if (sqlite3_open(impl_->options.file.string().c_str(), &impl_->db) != SQLITE_OK) {
    // SQLite can hand back a handle even when opening fails, so it is closed here; the null `db`
    // is then what the other methods test.
    sqlite3_close(impl_->db);
    impl_->db = nullptr;
    return;  // no queue: events are dropped, the game goes on
  }
  OwnersFileIfNew(impl_->options.file, existed);
  // Waits up to 2 s for a lock held by another connection instead of failing at once.
  sqlite3_busy_timeout(impl_->db, 2000);
  impl_->Exec("PRAGMA journal_mode=WAL");
  // With WAL, a commit at this level survives the death of the process without a disk sync for
  // each event.
  impl_->Exec("PRAGMA synchronous=NORMAL");
  // AUTOINCREMENT keeps `seq` rising even after the table has been emptied; a plain key would
  // start from 1 again and new events would look like repeats.
  impl_->Exec(
      "CREATE TABLE IF NOT EXISTS events (seq INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT "
      "NULL, "
      "params TEXT NOT NULL, at INTEGER NOT NULL)");
  // The queue's own id: a queue made again (a new install, a broken file) numbers from 1 again,
  // and the collector must not take its events for repeats of the old queue's.
  impl_->Exec("CREATE TABLE IF NOT EXISTS queue (id TEXT NOT NULL)");
  impl_->Exec(
      "INSERT INTO queue (id) SELECT lower(hex(randomblob(8))) WHERE NOT EXISTS (SELECT 1 FROM "
      "queue)");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(impl_->db, "SELECT id FROM queue", -1, &st, nullptr);
  if (sqlite3_step(st) == SQLITE_ROW)
    impl_->queueId = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  if (impl_->options.startSender && !impl_->options.collectorUrl.empty()) {
    // Started last, since SendNow reads `queueId` and `options` without a lock.
    impl_->sender = std::thread([this] {
      std::unique_lock lock(impl_->sendMu);
      while (!impl_->stop) {
        impl_->wake.wait_for(lock, impl_->options.interval, [this] { return impl_->stop.load(); });
        if (impl_->stop) break;
        lock.unlock();
        SendNow();
        lock.lock();
      }
    });
  }
}

QueuedAnalytics::~QueuedAnalytics() {
  impl_->stop = true;
  impl_->wake.notify_all();
  if (impl_->sender.joinable()) impl_->sender.join();
  if (impl_->db) sqlite3_close(impl_->db);
}

void QueuedAnalytics::SetEnabled(bool on) { impl_->enabled = on; }

void QueuedAnalytics::LogEvent(const std::string& name, const AnalyticsParams& params) {
  if (!impl_->enabled || !impl_->db) return;
  std::lock_guard lock(impl_->mu);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(impl_->db, "INSERT INTO events (name, params, at) VALUES (?1, ?2, ?3)", -1,
                     &st, nullptr);
  // Invalid UTF-8 in a parameter becomes the replacement character; the default handler would
  // throw out of LogEvent.
  std::string p = ParamsJson(params).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, p.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(st, 3,
                     std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count());
  sqlite3_step(st);
  sqlite3_finalize(st);
  // A device that stays offline for months keeps the newest events, not all of them.
  if (++impl_->sinceTrim >= 100) {
    impl_->sinceTrim = 0;
    // With a highest seq of 12500, rows up to 2500 go and at most 10000 stay.
    impl_->Exec("DELETE FROM events WHERE seq <= (SELECT max(seq) FROM events) - 10000");
  }
}

size_t QueuedAnalytics::Queued() const {
  if (!impl_->db) return 0;
  std::lock_guard lock(impl_->mu);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(impl_->db, "SELECT count(*) FROM events", -1, &st, nullptr);
  size_t n = sqlite3_step(st) == SQLITE_ROW ? size_t(sqlite3_column_int64(st, 0)) : 0;
  sqlite3_finalize(st);
  return n;
}

// One post, given up as soon as the queue is closing: a collector that hangs must not hold the
// game's exit for the post's whole time limit. What was not taken stays queued.
namespace {
CURLcode Perform(CURL* curl, const std::atomic<bool>& stop) {
  CURLM* multi = Curl().multi_init();
  if (!multi) return CURLE_FAILED_INIT;
  Curl().multi_add_handle(multi, curl);
  // Stands when `stop` breaks the loop, so the caller sees a failure and keeps the rows.
  CURLcode rc = CURLE_ABORTED_BY_CALLBACK;
  for (;;) {
    int running = 0;
    if (Curl().multi_perform(multi, &running) != CURLM_OK) {
      rc = CURLE_FAILED_INIT;
      break;
    }
    // Looked at before `stop`, so a transfer that has just finished reports its real result even
    // while closing.
    if (running == 0) {
      int queued = 0;
      rc = CURLE_FAILED_INIT;
      while (CURLMsg* m = Curl().multi_info_read(multi, &queued))
        if (m->msg == CURLMSG_DONE) rc = m->data.result;
      break;
    }
    if (stop) break;
    // Returns on socket activity or after kStopCheckMs, which bounds how long `stop` goes
    // unnoticed here.
    Curl().multi_poll(multi, nullptr, 0, kStopCheckMs, nullptr);
  }
  // Only detaches the easy handle: the caller still owns it and reads the status code from it.
  Curl().multi_remove_handle(multi, curl);
  Curl().multi_cleanup(multi);
  return rc;
}
}  // namespace

// Each pass takes the lowest seqs left. With 250 queued and a batch size of 100 it posts 100, 100
// and 50, then finds nothing and returns 250; a failure on the second post returns 100.
int QueuedAnalytics::SendNow() {
  if (!impl_->db || impl_->options.collectorUrl.empty()) return 0;
  int taken = 0;
  for (;;) {
    nlohmann::json batch = {{"install", impl_->options.install + ":" + impl_->queueId},
                            {"events", nlohmann::json::array()}};
    int64_t last = 0;
    {
      std::lock_guard lock(impl_->mu);
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(impl_->db,
                         "SELECT seq, name, params, at FROM events ORDER BY seq LIMIT ?1", -1, &st,
                         nullptr);
      sqlite3_bind_int(st, 1, impl_->options.batchSize);
      while (sqlite3_step(st) == SQLITE_ROW) {
        last = sqlite3_column_int64(st, 0);
        // Exceptions are off: text that doesn't parse gives a value that is not an object, and the
        // event goes out with empty parameters.
        auto params = nlohmann::json::parse(
            reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), nullptr, false);
        batch["events"].push_back(
            {{"seq", last},
             {"name", reinterpret_cast<const char*>(sqlite3_column_text(st, 1))},
             {"params", params.is_object() ? params : nlohmann::json::object()},
             {"at", sqlite3_column_int64(st, 3)}});
      }
      sqlite3_finalize(st);
    }
    if (batch["events"].empty()) return taken;
    std::string body = batch.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    CURL* curl = Curl().easy_init();
    if (!curl) return taken;
    curl_slist* headers = Curl().slist_append(nullptr, "Content-Type: application/json");
    Curl().easy_setopt(curl, CURLOPT_URL, impl_->options.collectorUrl.c_str());
    // curl keeps this pointer without copying the text, so `body` has to outlive Perform.
    Curl().easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    Curl().easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
    Curl().easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    Curl().easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(impl_->options.timeout.count()));
    // Keeps curl from using signals for timeouts, which is unsuitable in a program with several
    // threads.
    Curl().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    CURLcode rc = Perform(curl, impl_->stop);
    long status = 0;
    Curl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    Curl().slist_free_all(headers);
    Curl().easy_cleanup(curl);
    // `status` stays 0 when no answer came. The rows are untouched, so the next send starts with
    // the same events.
    if (rc != CURLE_OK || status < 200 || status >= 300) return taken;
    // A post that ended in its last moments is still counted: the collector has it.
    {
      std::lock_guard lock(impl_->mu);
      sqlite3_stmt* st = nullptr;
      // Events logged during the post have a higher seq and stay: if `last` is 100, event 101
      // waits for the next pass.
      sqlite3_prepare_v2(impl_->db, "DELETE FROM events WHERE seq <= ?1", -1, &st, nullptr);
      sqlite3_bind_int64(st, 1, last);
      sqlite3_step(st);
      sqlite3_finalize(st);
    }
    taken += int(batch["events"].size());
  }
}

}  // namespace alefba
