// The leaderboard's hot path: a child's rank among a million, and one whole scores answer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "server/backend.h"

namespace {

using namespace alefba::server;

// Loading comes before the loop, so only Rank() is timed; scores run from 0 to 4999, about 200
// children to each.
void BM_RankAmongAMillion(benchmark::State& state) {
  auto ranking = MakeMemoryRanking();
  std::vector<std::pair<std::string, int64_t>> children;
  std::mt19937 rng(1);
  for (int i = 0; i < 1'000'000; ++i)
    children.emplace_back("09" + std::to_string(100000000 + i), rng() % 5000);
  ranking->Load("7", children);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ranking->Rank("7", children[i].first));
    // 7919 shares no factor with 1,000,000, so the walk reaches each child once before repeating:
    // after 997794 comes 5713.
    i = (i + 7919) % children.size();
  }
}
BENCHMARK(BM_RankAmongAMillion);

void BM_ScoresAnswerAmongAMillion(benchmark::State& state) {
  auto db =
      std::filesystem::temp_directory_path() / ("alefba-bench-" + std::to_string(getpid()) + ".db");
  // Process ids get reused, so a file left by an earlier run must go before seeding.
  std::filesystem::remove(db);
  {
    // This block ends the store's life before its files are removed below.
    auto store = OpenSqliteStore(db.string());
    store->Seed("7", 1'000'000, 1);
    auto ranking = MakeMemoryRanking();
    Backend backend(*store, *ranking);
    Query q{{"mobile", "09000000042"}, {"name", "کودک 43"}, {"age", "5"},
            {"city", "تهران"},         {"score", "10"},     {"application_id", "7"}};
    for (auto _ : state) benchmark::DoNotOptimize(backend.Handle("/api/scores", q));
  }
  // SQLite's write-ahead log can leave side files; removing an absent one is no error.
  for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(db.string() + s);
}
BENCHMARK(BM_ScoresAnswerAmongAMillion)->Unit(benchmark::kMicrosecond);

}  // namespace
