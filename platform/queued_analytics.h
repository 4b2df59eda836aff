// Analytics that nothing loses: every event is committed to a queue on disk (SQLite) before
// LogEvent returns, and a sender thread posts the queue in batches to the collector. A batch
// leaves the queue only after the collector has said 2xx; the collector drops repeats by
// (install, seq), so an event is counted exactly once even when the game dies between the
// collector's answer and the queue's delete.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/analytics.h"

namespace alefba {

struct AnalyticsQueueOptions {
  std::filesystem::path file;  // the queue; made when missing
  std::string collectorUrl;    // POST target; empty keeps events queued (offline builds)
  std::string install;         // the installation's id (never the raw machine id)
  int batchSize = 100;         // events per post
  std::chrono::milliseconds interval{5000};  // between sends while events wait
  std::chrono::milliseconds timeout{10000};  // per post
  bool startSender = true;                   // false: only SendNow() sends (tests)
};

class QueuedAnalytics : public Analytics {
 public:
  explicit QueuedAnalytics(AnalyticsQueueOptions options);
  ~QueuedAnalytics() override;
  // Commits the event to the queue (the collector gets it later).
  void LogEvent(const std::string& name, const AnalyticsParams& params) override;
  // Posts what is queued now, batch by batch, on the calling thread; returns the number of
  // events the collector took. Stops at the first failure.
  int SendNow();
  size_t Queued() const;
  // Collection off (a parents' setting): events are dropped, not queued.
  void SetEnabled(bool on);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace alefba
