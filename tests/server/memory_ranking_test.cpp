// The in-process ranking: order, ties, moves and removals, and the profile digest beside the
// coins.
#include <gtest/gtest.h>

#include "server/ranking.h"

namespace alefba::server {
namespace {

TEST(MemoryRanking, OrdersByCoinsThenArrivalThroughMovesAndRemovals) {
  auto r = MakeMemoryRanking();
  r->Set("7", "a", 50);
  r->Set("7", "b", 80);
  r->Set("7", "c", 50);   // ties with a, came later
  r->Set("8", "z", 999);  // another app ranks apart
  EXPECT_EQ(r->Top("7", 5), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(r->Rank("7", "c"), 3);
  r->Set("7", "a", 50);  // the same coins again keep its place
  EXPECT_EQ(r->Rank("7", "a"), 2);
  r->Set("7", "c", 80);  // reaches b's coins after b
  EXPECT_EQ(r->Top("7", 2), (std::vector<std::string>{"b", "c"}));
  r->Remove("7", "b");
  r->Remove("7", "nobody");
  EXPECT_EQ(r->Top("7", 5), (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(r->Rank("7", "b"), 0);
  EXPECT_EQ(r->Coins("7", "b"), -1);
  EXPECT_TRUE(r->Top("9", 3).empty());
  Standing s = r->Find("7", "a");
  EXPECT_EQ(s.coins, 50);
  EXPECT_EQ(s.rank, 2);
}

TEST(MemoryRanking, KeysStayReadableWhileTheTableGrows) {
  auto r = MakeMemoryRanking();
  // Long keys (not held inside the string) and enough of them to make the table rehash.
  for (int i = 0; i < 50000; ++i) r->Set("7", "SNinstall-number-" + std::to_string(i) + "#1", i);
  EXPECT_EQ(r->Top("7", 3),
            (std::vector<std::string>{"SNinstall-number-49999#1", "SNinstall-number-49998#1",
                                      "SNinstall-number-49997#1"}));
  EXPECT_EQ(r->Rank("7", "SNinstall-number-0#1"), 50000);
}

TEST(MemoryRanking, TheProfileDigestStaysWithTheChildUntilItIsRemoved) {
  auto r = MakeMemoryRanking();
  r->SetProfile("7", "a", 42);  // unknown child: nothing kept
  EXPECT_EQ(r->Find("7", "a").profile, 0u);
  r->Set("7", "a", 5);
  r->SetProfile("7", "a", 42);
  r->Set("7", "a", 9);
  EXPECT_EQ(r->Find("7", "a").profile, 42u);
  r->Remove("7", "a");
  r->Set("7", "a", 1);
  EXPECT_EQ(r->Find("7", "a").profile, 0u);
}

}  // namespace
}  // namespace alefba::server
