/*
 * Pins down how a preference store behaves: typed reads and writes, what survives the end of a
 * process, what happens to a damaged or busy file, and how the prefs command reports it all. The
 * semantics tests run on both the in-memory and the SQLite store; the rest share a fixture with a
 * scratch folder, a file path and the collected log lines, where an empty log means the store had
 * nothing to complain about. One opener at a time gets the file, so a test must let go of its
 * store before it reopens the path or runs the command. Losses through a dying process are tested
 * in forked children, whose results come back through the file, the exit status or a pipe.
 */
#include "platform/preference_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "app/prefs_command.h"

namespace alefba {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A fresh folder per test, removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    // mkdtemp writes the unique name over the X's in this string, so the string has to be writable
    // and is read again afterwards.
    std::string pattern = ::testing::TempDir() + "prefs-XXXXXX";
    path_ = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
  }
  ~ScratchDir() {
    // The overload with an error code does not throw on a failed removal, which matters in a
    // destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Runs SQL on the file through a connection of its own, the way another process would see it.
void RawExec(const fs::path& file, const std::string& sql) {
  // ASSERT_EQ can be used because the function returns void; a failure ends this helper, not the
  // test that called it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // Stays null when the statement succeeds, and sqlite3_free accepts null, so it is freed on both
  // paths.
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
  sqlite3_free(error);
  sqlite3_close(db);
}

// Gives the first column of the first row as text, so an integer 4 comes back as "4". A failed
// open, a failed statement, no row and a NULL all give an empty string.
std::string RawQuery(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string result;
  // Read-only, so that looking at a file that is absent does not create it.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      // The text belongs to the statement and is gone after finalize, so it is copied into result
      // first.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      result = text ? text : "";
    }
    sqlite3_finalize(stmt);
  }
  // Needed after a failed open too, since SQLite usually hands back a handle even then; closing
  // null does nothing.
  sqlite3_close(db);
  return result;
}

void WriteFile(const fs::path& file, const std::string& bytes) {
  // Replaces what was there. The unnamed stream is closed at the end of the statement, so the
  // bytes are in the file when the function returns.
  std::ofstream(file, std::ios::binary) << bytes;
}

// A store on a real file in a scratch folder, with the log lines it produced.
class SqliteStoreTest : public ::testing::Test {
 protected:
  std::unique_ptr<PreferenceStore> Open() {
    // The store keeps a callback that points at this fixture and must not outlive it. Stores
    // opened one after another add to the same log.
    return OpenPreferenceStore(file_, [this](const std::string& line) { log_.push_back(line); });
  }

  ScratchDir dir_;
  // Built from dir_, which therefore has to be declared above it.
  fs::path file_ = dir_.path() / "settings.db";
  std::vector<std::string> log_;
};

// ---- Semantics, the same for the in-memory store and the SQLite one ----

class PreferenceSemanticsTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The parameter chooses the store: true is the SQLite one on a real file, false the one in
    // memory.
    store_ = GetParam() ? OpenPreferenceStore(dir_.path() / "settings.db",
                                              [this](const std::string& l) { log_.push_back(l); })
                        : MakeMemoryPreferenceStore();
  }
  // Ordinary use must log nothing. The store is still open at this point, so lines written while
  // it closes are not covered.
  void TearDown() override { EXPECT_THAT(log_, IsEmpty()); }

  // Members are destroyed from the last to the first: the store closes while its log and its
  // folder still exist.
  ScratchDir dir_;
  std::vector<std::string> log_;
  std::unique_ptr<PreferenceStore> store_;
};

TEST_P(PreferenceSemanticsTest, FreshStoreReadsDefaults) {
  EXPECT_EQ(store_->GetInt("coins"), 0);
  EXPECT_EQ(store_->GetString("city"), "");
  EXPECT_EQ(store_->GetFloat("Health"), 0.0f);
  // The reads above must not have created their keys.
  EXPECT_FALSE(store_->HasKey("guidedakheli"));
  EXPECT_THAT(store_->Entries(), IsEmpty());
}

TEST_P(PreferenceSemanticsTest, SetHasKeyDelete) {
  store_->SetString("guidedakheli", "done");
  EXPECT_TRUE(store_->HasKey("guidedakheli"));
  EXPECT_EQ(store_->GetString("guidedakheli"), "done");
  store_->DeleteKey("guidedakheli");
  EXPECT_FALSE(store_->HasKey("guidedakheli"));
  EXPECT_EQ(store_->GetString("guidedakheli"), "");
  store_->DeleteKey("never written");  // harmless
  EXPECT_FALSE(store_->HasKey("never written"));
}

// A getter does not convert: asking with the wrong type gives the same 0 or empty string as a
// missing key.
TEST_P(PreferenceSemanticsTest, ReadingAnotherTypeGivesItsDefault) {
  store_->SetInt("i", 7);
  store_->SetFloat("f", 2.5f);
  store_->SetString("s", "day");
  EXPECT_EQ(store_->GetFloat("i"), 0.0f);
  EXPECT_EQ(store_->GetString("i"), "");
  EXPECT_EQ(store_->GetInt("f"), 0);
  EXPECT_EQ(store_->GetString("f"), "");
  EXPECT_EQ(store_->GetInt("s"), 0);
  EXPECT_EQ(store_->GetFloat("s"), 0.0f);
  // A string that looks like a number is still a string.
  store_->SetString("n", "42");
  EXPECT_EQ(store_->GetInt("n"), 0);
}

// Case, leading, trailing and doubled spaces all make a different key, so no trimming or folding
// may be added to the lookup.
TEST_P(PreferenceSemanticsTest, KeysCompareExactly) {
  store_->SetInt("he is in game", 1);
  store_->SetString("guidedakheli", "done");
  for (const char* other : {"He is in game", "he is in Game", "he is in game ", " he is in game",
                            "he  is in game", "heisingame"}) {
    EXPECT_EQ(store_->GetInt(other), 0) << other;
    EXPECT_FALSE(store_->HasKey(other)) << other;
  }
  EXPECT_FALSE(store_->HasKey("GuideDakheli_part1"));
  EXPECT_EQ(store_->GetInt("he is in game"), 1);
}

// A key holds one value of one type. Each write must drop the earlier type, so the old getter
// falls back to its default and the key still counts once.
TEST_P(PreferenceSemanticsTest, WritingReplacesWhateverTypeWasThere) {
  store_->SetInt("Highscore", 12);
  store_->SetFloat("Highscore", 1.5f);
  EXPECT_EQ(store_->GetInt("Highscore"), 0);
  EXPECT_EQ(store_->GetFloat("Highscore"), 1.5f);
  store_->SetString("Highscore", "x");
  EXPECT_EQ(store_->GetFloat("Highscore"), 0.0f);
  EXPECT_EQ(store_->GetString("Highscore"), "x");
  store_->SetInt("Highscore", 3);
  EXPECT_EQ(store_->GetString("Highscore"), "");
  EXPECT_EQ(store_->GetInt("Highscore"), 3);
  EXPECT_EQ(store_->Entries().size(), 1u);
}

TEST_P(PreferenceSemanticsTest, DeleteAllResetsEveryKeyIncludingLevelStars) {
  for (int level = 1; level <= 56; ++level) store_->SetInt("c" + std::to_string(level), 3);
  store_->SetString("city", "تهران");
  store_->SetFloat("Health", 9.5f);
  store_->DeleteAll();
  // Both the value and the presence are checked, because a stored 0 would read the same as a
  // removed key.
  for (int level = 1; level <= 56; ++level) {
    EXPECT_EQ(store_->GetInt("c" + std::to_string(level)), 0) << level;
    EXPECT_FALSE(store_->HasKey("c" + std::to_string(level))) << level;
  }
  EXPECT_EQ(store_->GetString("city"), "");
  EXPECT_EQ(store_->GetFloat("Health"), 0.0f);
  EXPECT_THAT(store_->Entries(), IsEmpty());
  store_->SetInt("coins", 5);  // the store still works after clearing
  EXPECT_EQ(store_->GetInt("coins"), 5);
}

TEST_P(PreferenceSemanticsTest, EntriesAreSortedByKey) {
  store_->SetInt("c2", 1);
  store_->SetString("b", "x");
  store_->SetInt("c10", 2);
  store_->SetFloat("A", 1.0f);
  std::vector<std::string> keys;
  for (const auto& entry : store_->Entries()) keys.push_back(entry.key);
  // The order is by bytes, not by number or alphabet: 'A' (65) comes before 'b' (98), and "c10"
  // before "c2" because '1' is less than '2'.
  EXPECT_THAT(keys, ElementsAre("A", "b", "c10", "c2"));
}

// Bool() supplies false and true, so every semantics test runs once per store.
INSTANTIATE_TEST_SUITE_P(Stores, PreferenceSemanticsTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Sqlite" : "Memory"; });

// ---- Values that must come back exactly after a reopen ----

const std::vector<std::string>& AwkwardStrings() {
  // The string with a NUL inside is given its length, 3 + 1 + 6 = 10, because building it from the
  // literal alone would stop at the NUL. The last entry, 100000 bytes, is far longer than a
  // database page.
  static const std::vector<std::string> strings = {
      "",
      "علی",
      "می‌خواهم",  // with a zero-width non-joiner
      "سلام، دوست من! ۱۲۳",
      "mixed فارسی and English 🙂",
      std::string("nul\0inside", 10),
      "quote ' and \" and ; DROP TABLE prefs; --",
      std::string(100000, 'x'),
  };
  return strings;
}

// Floats are kept as bit patterns because comparing values would hide losses: -0.0 equals 0.0, and
// a NaN does not equal even itself.
const std::vector<uint32_t>& AwkwardFloatBits() {
  static const std::vector<uint32_t> bits = {
      std::bit_cast<uint32_t>(0.1f),
      std::bit_cast<uint32_t>(1.0f / 3.0f),
      std::bit_cast<uint32_t>(-0.0f),
      std::bit_cast<uint32_t>(0.0f),
      std::bit_cast<uint32_t>(2.0f),  // a whole number, which SQLite may store as an integer
      std::bit_cast<uint32_t>(std::numeric_limits<float>::denorm_min()),
      std::bit_cast<uint32_t>(std::numeric_limits<float>::max()),
      std::bit_cast<uint32_t>(std::numeric_limits<float>::lowest()),
      std::bit_cast<uint32_t>(std::numeric_limits<float>::infinity()),
      std::bit_cast<uint32_t>(-std::numeric_limits<float>::infinity()),
      0x7fc01234u,  // a quiet NaN with a payload
      0xffc00000u,  // a negative NaN
  };
  return bits;
}

TEST_F(SqliteStoreTest, ValuesRoundTripExactlyThroughTheFile) {
  const auto& strings = AwkwardStrings();
  const auto& floatBits = AwkwardFloatBits();
  {
    // Lives in its own block so the file is closed and free before it is opened again below.
    auto store = Open();
    for (size_t i = 0; i < strings.size(); ++i)
      store->SetString("s" + std::to_string(i), strings[i]);
    for (size_t i = 0; i < floatBits.size(); ++i)
      store->SetFloat("f" + std::to_string(i), std::bit_cast<float>(floatBits[i]));
    // The value is part of the key, for example "i-1", so the reading loop can rebuild each key
    // from the same list.
    for (int32_t v :
         {std::numeric_limits<int32_t>::min(), -1, 0, std::numeric_limits<int32_t>::max()})
      store->SetInt("i" + std::to_string(v), v);
    store->SetString("نام کودک", "سارا");  // a Persian key
    store->SetInt("", 9);                  // even the empty key is a key
    store->Save();
  }
  auto store = Open();
  for (size_t i = 0; i < strings.size(); ++i)
    EXPECT_EQ(store->GetString("s" + std::to_string(i)), strings[i]) << i;
  for (size_t i = 0; i < floatBits.size(); ++i) {
    // Compared bit by bit, which also checks the sign of zero and the payload of the NaN.
    EXPECT_EQ(std::bit_cast<uint32_t>(store->GetFloat("f" + std::to_string(i))), floatBits[i])
        << std::hex << floatBits[i];
  }
  for (int32_t v :
       {std::numeric_limits<int32_t>::min(), -1, 0, std::numeric_limits<int32_t>::max()})
    EXPECT_EQ(store->GetInt("i" + std::to_string(v)), v);
  EXPECT_EQ(store->GetString("نام کودک"), "سارا");
  EXPECT_EQ(store->GetInt(""), 9);
  EXPECT_THAT(log_, IsEmpty());
}

// ---- Persistence ----

// Runs `write` on a store in a child process that then dies without closing it, the way a
// killed game does. Only what the store already committed survives.
void WriteInProcessThatDies(const fs::path& file,
                            const std::function<void(PreferenceStore&)>& write) {
  // The child gets its own copy of the callback and everything it captured, so changes it makes in
  // memory do not reach the test; the file is the way back.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto store = OpenPreferenceStore(file, nullptr);
    write(*store);
    _exit(0);  // no destructor, no flush
  }
  int status = 0;
  // Waiting until the child has gone also frees the file, so the caller can open it as its single
  // user.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Exit code 0 shows that the callback ran to its end; a crash or an early exit would otherwise
  // look like lost data.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The three ways a frame's writes can reach the file; each persistence test runs once for each.
enum class Ending { EndFrame, Save, Destruction };

class PersistenceTest : public SqliteStoreTest, public ::testing::WithParamInterface<Ending> {
 protected:
  // Does nothing for Destruction, where closing the store has to write what is pending without any
  // call.
  void Finish(PreferenceStore& store) {
    if (GetParam() == Ending::EndFrame) store.EndFrame();
    if (GetParam() == Ending::Save) store.Save();
  }

  // EndFrame and Save must keep the writes even when the process dies right after; a store that
  // is destroyed keeps them by itself.
  std::unique_ptr<PreferenceStore> WriteAndReopen(
      const std::function<void(PreferenceStore&)>& write) {
    if (GetParam() == Ending::Destruction) {
      // The unnamed store lives until the end of this statement, so it is destroyed after write
      // returns and before the file is opened again below.
      write(*Open());
    } else {
      WriteInProcessThatDies(file_, write);
    }
    return Open();
  }
};

TEST_P(PersistenceTest, WritesSurviveReopen) {
  auto reopened = WriteAndReopen([this](PreferenceStore& store) {
    store.SetInt("coins", 17);
    store.SetFloat("Health", 3.25f);
    store.SetString("childName", "سارا");
    store.SetString("gone", "x");
    // Commits "gone" first, so for EndFrame and Save the later delete has to remove a row already
    // in the file, not just cancel a queued write.
    Finish(store);
    store.DeleteKey("gone");
    store.SetInt("coins", 18);  // overwritten within a frame: the last write wins
    store.SetString("coins", "eighteen");
    Finish(store);
  });
  // The second frame wrote 18 and then "eighteen" to a key that already held 17. The last write
  // decides the type as well, so the integer getter gives 0.
  EXPECT_EQ(reopened->GetString("coins"), "eighteen");
  EXPECT_EQ(reopened->GetInt("coins"), 0);
  EXPECT_EQ(reopened->GetFloat("Health"), 3.25f);
  EXPECT_EQ(reopened->GetString("childName"), "سارا");
  EXPECT_FALSE(reopened->HasKey("gone"));
  EXPECT_THAT(log_, IsEmpty());
}

// Queued changes must keep their order. c1 = 3 comes before DeleteAll and is lost, c5 comes after
// it and stays, and city is written and then deleted, which leaves a single entry.
TEST_P(PersistenceTest, DeleteAllThenWritesInOneFrame) {
  auto reopened = WriteAndReopen([this](PreferenceStore& store) {
    for (int level = 1; level <= 56; ++level) store.SetInt("c" + std::to_string(level), 2);
    store.SetString("city", "شیراز");
    Finish(store);
    store.SetInt("c1", 3);
    store.DeleteAll();
    store.SetInt("c5", 1);
    store.SetString("city", "قم");
    store.DeleteKey("city");
    Finish(store);
  });
  ASSERT_EQ(reopened->Entries().size(), 1u);
  EXPECT_EQ(reopened->GetInt("c5"), 1);
  EXPECT_EQ(reopened->GetInt("c1"), 0);
  EXPECT_FALSE(reopened->HasKey("city"));
}

INSTANTIATE_TEST_SUITE_P(Endings, PersistenceTest,
                         ::testing::Values(Ending::EndFrame, Ending::Save, Ending::Destruction),
                         [](const auto& info) {
                           switch (info.param) {
                             case Ending::EndFrame:
                               return "EndFrame";
                             case Ending::Save:
                               return "Save";
                             // Serves Destruction, and gives the lambda a value to return on every
                             // path.
                             default:
                               return "Destruction";
                           }
                         });

TEST_F(SqliteStoreTest, AFrameIsCommittedWholeAtEndFrame) {
  // The child exits without running the destructor, which would otherwise have a chance to write
  // the unfinished frame.
  WriteInProcessThatDies(file_, [](PreferenceStore& store) {
    store.SetInt("a", 1);
    store.SetInt("b", 2);
    store.EndFrame();
    store.SetInt("c", 3);  // this frame never ended
  });
  auto store = Open();
  EXPECT_EQ(store->GetInt("a"), 1);
  EXPECT_EQ(store->GetInt("b"), 2);
  EXPECT_FALSE(store->HasKey("c"));
  // Lets go of the file before the separate connection reads it. WAL mode is recorded in the
  // database itself, so that connection sees it too.
  store.reset();
  EXPECT_EQ(RawQuery(file_, "PRAGMA journal_mode"), "wal");
}

TEST_F(SqliteStoreTest, HandEditedRowsWithOnlyTheRealColumnStillRead) {
  { auto store = Open(); }
  // The earlier open and close has created the table. This row names just its key, type 1 and
  // fval, leaving other columns at their defaults, and must still read as a float. 4.5 is exact in
  // binary, so plain equality works.
  RawExec(file_, "INSERT INTO prefs(key, type, fval) VALUES('Health', 1, 4.5)");
  auto store = Open();
  EXPECT_EQ(store->GetFloat("Health"), 4.5f);
}

TEST_F(SqliteStoreTest, SaveWithNothingPendingStillSyncsEarlierFrames) {
  auto store = Open();
  store->SetInt("coins", 4);
  store->EndFrame();
  store->Save();  // nothing queued: the earlier commit must be checkpointed into the main file
  // A copy of the main file alone, without its WAL, shows what the checkpoint wrote.
  const fs::path copy = dir_.path() / "copy.db";
  // Copied while the store is still open, because closing it could checkpoint the WAL by itself
  // and hide a Save that did nothing.
  fs::copy_file(file_, copy);
  EXPECT_EQ(RawQuery(copy, "SELECT ival FROM prefs WHERE key = 'coins'"), "4");
  EXPECT_THAT(log_, IsEmpty());
}

// The limit on file size applies to the whole process, so it is set in a child. SIGXFSZ is ignored
// there, which turns a write past the limit into an error instead of a kill.
TEST_F(SqliteStoreTest, FailedCommitIsLoggedOnceAndRetried) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A file size limit makes the WAL unable to grow, like a full disk.
    signal(SIGXFSZ, SIG_IGN);
    // The child cannot reach the parent's log, so it gathers its lines here and sends them through
    // the pipe at the end.
    std::string log;
    auto store = OpenPreferenceStore(file_, [&log](const std::string& l) { log += l + "\n"; });
    store->SetInt("coins", 1);
    // One good commit before the limit, so the store is set up and the later failure comes from
    // growing it.
    store->EndFrame();
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tight = old;
    // Lowers the soft limit alone; the hard limit stays, which is what allows the old value to be
    // restored below.
    tight.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &tight);
    store->SetInt("coins", 9);
    store->EndFrame();
    // A second failing frame: the write stays queued, and the same trouble must not be logged
    // again.
    store->EndFrame();
    if (store->GetInt("coins") != 9) log += "value lost from memory\n";
    setrlimit(RLIMIT_FSIZE, &old);
    store->EndFrame();  // the queued write goes through now
    if (write(fds[1], log.data(), log.size()) != ssize_t(log.size())) _exit(1);
    _exit(0);
  }
  // The parent's copy of the write end must be closed, or the read loop below would never see the
  // end of the data.
  close(fds[1]);
  std::string childLog;
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    childLog.append(buffer, size_t(n));
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Exactly one newline means one line in total: the failure was reported once, and "value lost
  // from memory" was not added.
  EXPECT_EQ(std::count(childLog.begin(), childLog.end(), '\n'), 1) << childLog;
  EXPECT_THAT(childLog, HasSubstr("settings store " + file_.string() + " cannot be written ("));
  // The child left through _exit, so no destructor wrote the 9; it got there by the retry in the
  // last EndFrame.
  EXPECT_EQ(Open()->GetInt("coins"), 9);
}

// A busy file must not be mistaken for a damaged one: it is not moved aside, and the second store
// works in memory without seeing the owner's data.
TEST_F(SqliteStoreTest, ASecondOpenerGetsMemoryAndLeavesTheFileAlone) {
  auto owner = Open();
  owner->SetInt("coins", 5);
  owner->Save();
  auto second = Open();
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_THAT(log_[0], HasSubstr("is in use by another process"));
  EXPECT_THAT(log_[0], HasSubstr("in memory only"));
  EXPECT_FALSE(fs::exists(file_.string() + ".corrupt-1"));
  // 0, not the owner's saved 5: the second store starts empty.
  EXPECT_EQ(second->GetInt("coins"), 0);
  second->SetInt("coins", 6);  // goes nowhere, and harms nothing
  // The second store closes first, while the owner still holds the file, so a write on closing
  // would show up in the value read at the end.
  second.reset();
  owner.reset();
  EXPECT_EQ(Open()->GetInt("coins"), 5);
}

// ---- Damaged or unusable files ----

struct DamageCase {
  const char* name;
  // Leaves something unusable at the given path, which does not exist when it is called.
  std::function<void(const fs::path& file)> damage;
};

// A real store with enough rows to span many pages, closed normally.
void WriteBigStore(const fs::path& file) {
  auto store = OpenPreferenceStore(file, nullptr);
  // 400 values of 200 bytes are 80000 bytes, about 20 pages of 4096, so cutting or overwriting the
  // file hits real rows.
  for (int i = 0; i < 400; ++i) store->SetString("key" + std::to_string(i), std::string(200, 'v'));
  store->Save();
}

class DamagedFileTest : public SqliteStoreTest, public ::testing::WithParamInterface<DamageCase> {};

// Each kind of damage must lead to the same result: the file is kept under a new name, one line
// tells the reason and the place, and an empty store that can be written takes its path.
TEST_P(DamagedFileTest, IsMovedAsideWithOneLogLineAndAFreshStoreStarts) {
  GetParam().damage(file_);
  const fs::path aside = file_.string() + ".corrupt-1";
  {
    auto store = Open();
    ASSERT_TRUE(store);
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_THAT(log_[0], HasSubstr("settings store " + file_.string() + " is unreadable ("));
    EXPECT_THAT(log_[0], HasSubstr("moved aside to " + aside.string() + ", starting fresh"));
    EXPECT_TRUE(fs::exists(aside));
    EXPECT_THAT(store->Entries(), IsEmpty());
    store->SetString("city", "تبریز");
  }
  // Forgets the line about the damage, so the check after reopening covers the fresh file alone.
  log_.clear();
  auto reopened = Open();
  EXPECT_THAT(log_, IsEmpty());
  EXPECT_EQ(reopened->GetString("city"), "تبریز");
  // The replacement was itself sound: opening it again did not move another file aside.
  EXPECT_FALSE(fs::exists(file_.string() + ".corrupt-2"));
}

// The damage ranges from plain noise to a path that is a directory. The last two cases are valid
// SQLite files with foreign tables, which must be moved aside as well and not written into.
INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedFileTest,
    ::testing::Values(
        DamageCase{"GarbageBytes",
                   [](const fs::path& f) {
                     std::string bytes(8192, '\0');
                     // A fixed formula gives the same noise on each run: 7, then 138, and so on,
                     // cut to one byte each.
                     for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 131 + 7);
                     WriteFile(f, bytes);
                   }},
        DamageCase{"ShortText", [](const fs::path& f) { WriteFile(f, "not a database"); }},
        DamageCase{"TruncatedToHalf",
                   [](const fs::path& f) {
                     WriteBigStore(f);
                     fs::resize_file(f, fs::file_size(f) / 2);
                   }},
        DamageCase{"TruncatedToItsHeader",
                   [](const fs::path& f) {
                     WriteBigStore(f);
                     // 100 bytes is the length of SQLite's file header, so the start looks right
                     // and the rest of the first page is gone.
                     fs::resize_file(f, 100);
                   }},
        DamageCase{"OverwrittenPages",
                   [](const fs::path& f) {
                     WriteBigStore(f);
                     // Opening for both reading and writing keeps the existing contents; a plain
                     // output stream would empty the file.
                     std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
                     // With pages of 4096 bytes this is the start of the third page, and bytes
                     // 8192 to 12287 are replaced. The header and the first page stay intact, so
                     // the damage lies deeper than the start of the file.
                     io.seekp(2 * 4096);  // a whole b-tree page of noise
                     io << std::string(4096, '\xA5');
                   }},
        DamageCase{"ADirectory", [](const fs::path& f) { fs::create_directory(f); }},
        DamageCase{"AnotherProgramsDatabase",
                   [](const fs::path& f) { RawExec(f, "CREATE TABLE scores(name, points)"); }},
        DamageCase{"PrefsTableOfAnotherLayout",
                   [](const fs::path& f) { RawExec(f, "CREATE TABLE prefs(key TEXT, value)"); }}),
    [](const auto& info) { return info.param.name; });

// The -wal and -shm files belong to the database beside them. Left behind, they would sit next to
// a fresh database they do not describe, so they take the new name along with it.
TEST_F(SqliteStoreTest, SideFilesMoveWithTheDamagedFile) {
  WriteFile(file_, "garbage garbage garbage");
  WriteFile(file_.string() + "-wal", "stale wal");
  WriteFile(file_.string() + "-shm", "stale shm");
  auto store = Open();
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_TRUE(fs::exists(file_.string() + ".corrupt-1-wal"));
  EXPECT_TRUE(fs::exists(file_.string() + ".corrupt-1-shm"));
  store->SetInt("coins", 1);
  // Closes the store so the query reads a file no longer in use.
  store.reset();
  EXPECT_EQ(RawQuery(file_, "SELECT ival FROM prefs WHERE key = 'coins'"), "1");
}

TEST_F(SqliteStoreTest, EachDamagedFileGetsItsOwnName) {
  // Occupies the first name, so the next damaged file has to take number 2 and leave this one's
  // contents as they are.
  WriteFile(file_.string() + ".corrupt-1", "an earlier one");
  WriteFile(file_, "garbage");
  auto store = Open();
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_THAT(log_[0], HasSubstr(".corrupt-2"));
  std::ifstream earlier(file_.string() + ".corrupt-1");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "an earlier one");
}

TEST_F(SqliteStoreTest, MissingFoldersAreCreated) {
  // Neither a nor b exists yet, so more than one level of folder has to be made.
  file_ = dir_.path() / "a" / "b" / "settings.db";
  { Open()->SetInt("coins", 2); }
  EXPECT_EQ(Open()->GetInt("coins"), 2);
  EXPECT_THAT(log_, IsEmpty());
}

TEST_F(SqliteStoreTest, UncreatableFileFallsBackToMemory) {
  // A regular file where the folder should be: nothing can be created under it, even as root.
  WriteFile(dir_.path() / "blocker", "x");
  // The path runs through a regular file, so the failure does not depend on permissions.
  file_ = dir_.path() / "blocker" / "settings.db";
  auto store = Open();
  ASSERT_TRUE(store);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_THAT(log_[0], HasSubstr("cannot create settings store " + file_.string()));
  EXPECT_THAT(log_[0], HasSubstr("in memory only"));
  store->SetInt("coins", 3);
  store->EndFrame();
  store->Save();
  EXPECT_EQ(store->GetInt("coins"), 3);
  // Still the one line from opening: later frames and saves on the memory store do not repeat the
  // warning.
  EXPECT_EQ(log_.size(), 1u);
}

// ---- The prefs command ----

class PrefsCommandTest : public SqliteStoreTest {
 protected:
  struct Result {
    int code;
    std::string out, err;
  };
  // Runs the command on file_ with its two outputs kept apart. The command opens the store itself,
  // so a test that still holds one gets the busy answer instead.
  Result Run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int code = RunPrefsCommand(args, file_, out, err);
    return {code, out.str(), err.str()};
  }
};

TEST_F(PrefsCommandTest, SetGetDumpDelete) {
  EXPECT_EQ(Run({"set", "coins", "int", "42"}).code, 0);
  EXPECT_EQ(Run({"set", "Health", "float", "2.5"}).code, 0);
  EXPECT_EQ(Run({"set", "tenth", "float", "0.1"}).code, 0);
  EXPECT_EQ(Run({"set", "childName", "string", "سارا جان"}).code, 0);
  EXPECT_EQ(Run({"set", "he is in game", "int", "-7"}).code, 0);

  EXPECT_EQ(Run({"get", "coins"}).out, "42\n");
  EXPECT_EQ(Run({"get", "Health"}).out, "2.5\n");
  // 0.1 has no exact float, yet the text comes back as typed and not as 0.100000001.
  EXPECT_EQ(Run({"get", "tenth"}).out, "0.1\n");
  EXPECT_EQ(Run({"get", "childName"}).out, "سارا جان\n");
  EXPECT_EQ(Run({"get", "he is in game"}).out, "-7\n");

  Result dump = Run({"dump"});
  EXPECT_EQ(dump.code, 0);
  // One line per key, with key, type and value separated by tabs, sorted by bytes: the capital H
  // comes before the small letters.
  EXPECT_EQ(dump.out,
            "Health\tfloat\t2.5\n"
            "childName\tstring\tسارا جان\n"
            "coins\tint\t42\n"
            "he is in game\tint\t-7\n"
            "tenth\tfloat\t0.1\n");
  EXPECT_EQ(dump.err, "");

  EXPECT_EQ(Run({"delete", "coins"}).code, 0);
  EXPECT_EQ(Run({"delete", "coins"}).code, 0);  // already gone: still fine
  // The store opened here is closed again at the end of the statement, so the next line can open
  // the file.
  EXPECT_FALSE(Open()->HasKey("coins"));
  EXPECT_EQ(Open()->GetFloat("Health"), 2.5f);
}

TEST_F(PrefsCommandTest, SetReplacesTheType) {
  Run({"set", "Highscore", "int", "3"});
  Run({"set", "Highscore", "float", "1.75"});
  EXPECT_EQ(Run({"dump"}).out, "Highscore\tfloat\t1.75\n");
}

// Both ends of the 32-bit range, a leading plus, an exponent and an empty string are valid input.
// The mistakes test below has the values one step outside the integer range.
TEST_F(PrefsCommandTest, NumbersAcceptedAtTheEdges) {
  EXPECT_EQ(Run({"set", "a", "int", "2147483647"}).code, 0);
  EXPECT_EQ(Run({"set", "b", "int", "-2147483648"}).code, 0);
  EXPECT_EQ(Run({"set", "c", "int", "+5"}).code, 0);
  EXPECT_EQ(Run({"set", "d", "float", "-1e-3"}).code, 0);
  EXPECT_EQ(Run({"set", "e", "string", ""}).code, 0);
  auto store = Open();
  EXPECT_EQ(store->GetInt("a"), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, so the minimum cannot be
  // written directly as a negated int literal.
  EXPECT_EQ(store->GetInt("b"), -2147483647 - 1);
  EXPECT_EQ(store->GetInt("c"), 5);
  EXPECT_EQ(store->GetFloat("d"), -1e-3f);
  // An empty string reads the same as a missing key, so the presence is what has to be checked.
  EXPECT_TRUE(store->HasKey("e"));
}

TEST_F(PrefsCommandTest, DumpAndGetKeepOneKeyPerLineAndNoControlCharacters) {
  // A raw tab or newline would break the format of one key per line. Backslashes are doubled, so a
  // real newline, shown as \n, differs from a typed backslash and n.
  Run({"set", "two\tparts", "string", "line one\nline two \\ end"});
  EXPECT_EQ(Run({"dump"}).out, "two\\tparts\tstring\tline one\\nline two \\\\ end\n");
  EXPECT_EQ(Run({"get", "two\tparts"}).out, "line one\\nline two \\\\ end\n");
  {
    auto store = Open();
    // The literal is split after \x07 because the following b would be read as another hex digit.
    // The NUL is added as a char, since a literal would end there.
    store->SetString("esc\x1b[2J", std::string("a\x1b]0;title\x07"
                                               "b") +
                                       '\0' + "c\x7f\xc2\x9b" + "سلام");
    store->Save();
  }
  const std::string shown = "a\\x1b]0;title\\x07b\\x00c\\x7f\\u009bسلام";
  EXPECT_EQ(Run({"get", "esc\x1b[2J"}).out, shown + "\n");
  EXPECT_EQ(Run({"dump"}).out, "esc\\x1b[2J\tstring\t" + shown +
                                   "\ntwo\\tparts\tstring\tline one\\nline two \\\\ end\n");
}

TEST_F(PrefsCommandTest, AFloatOutsideTheRangeSaysWhichWay) {
  struct Case {
    const char* text;
    const char* says;
  };
  // The cases go past the float range in both directions, and 1e-400 and 1e400 past that of a
  // double too, so a parser that reads through a double must still tell small from large. -1e-46
  // is less than half the smallest float, about 1.4e-45, and would round to zero.
  for (const Case& c : {Case{"1e-50", "too small for a 32-bit float: it would be stored as 0"},
                        Case{"-1e-46", "too small"}, Case{"1e-400", "too small"},
                        Case{"1e39", "too large for a 32-bit float"}, Case{"-3.5e38", "too large"},
                        Case{"1e400", "too large"}, Case{"nan", "not a finite number"},
                        Case{"-inf", "not a finite number"}, Case{"2,5", "not a decimal number"}}) {
    Result result = Run({"set", "f", "float", c.text});
    EXPECT_EQ(result.code, 2) << c.text;
    EXPECT_THAT(result.err, HasSubstr(std::string("'") + c.text + "' is " + c.says)) << c.text;
  }
  // Subnormal floats and the largest float are taken as they are.
  EXPECT_EQ(Run({"set", "tiny", "float", "1e-40"}).code, 0);
  EXPECT_EQ(Run({"set", "least", "float", "1.4e-45"}).code, 0);
  EXPECT_EQ(Run({"set", "max", "float", "3.4028235e38"}).code, 0);
  auto store = Open();
  EXPECT_EQ(store->GetFloat("tiny"), 1e-40f);
  // The smallest float above zero: it must not be rejected as too small or stored as 0.
  EXPECT_GT(store->GetFloat("least"), 0.f);
  EXPECT_EQ(store->GetFloat("max"), 3.4028235e38f);
}

// A key never written, one of another case and one deleted are all missing: said on stderr with
// its own exit code, never printed as a 0 that a stored 0 would also print.
TEST_F(PrefsCommandTest, GetOfAMissingKeySaysSoAndFails) {
  // A stored zero, to be told apart from a missing key by exit code 0 and a printed "0".
  EXPECT_EQ(Run({"set", "he is in game", "int", "0"}).code, 0);
  EXPECT_EQ(Run({"set", "coins", "int", "5"}).code, 0);
  EXPECT_EQ(Run({"delete", "coins"}).code, 0);
  Result stored = Run({"get", "he is in game"});
  EXPECT_EQ(stored.code, 0);
  EXPECT_EQ(stored.out, "0\n");
  for (const char* key : {"MISSING", "He is in game", "coins"}) {
    Result r = Run({"get", key});
    EXPECT_EQ(r.code, 3) << key;
    // Standard output stays empty, so a script reading it cannot take the message for a value.
    EXPECT_EQ(r.out, "") << key;
    EXPECT_NE(r.err.find(std::string("no key '") + key + "'"), std::string::npos) << r.err;
  }
}

TEST_F(PrefsCommandTest, ReadingANeverWrittenStoreCreatesNothing) {
  // Even the folder is missing. Reading must leave it so, although opening a store for writing
  // would create it.
  file_ = dir_.path() / "none" / "settings.db";
  EXPECT_EQ(Run({"dump"}).out, "");
  // 3 is the code for a missing key, the same as in a store that exists.
  EXPECT_EQ(Run({"get", "coins"}).code, 3);
  EXPECT_FALSE(fs::exists(file_.parent_path()));
}

TEST_F(PrefsCommandTest, DamagedStoreIsReportedOnErr) {
  WriteFile(file_, "garbage");
  Result dump = Run({"dump"});
  // Damage does not make the command fail: it goes on with the fresh, empty store, and the notice
  // goes to the error output.
  EXPECT_EQ(dump.code, 0);
  EXPECT_THAT(dump.err, HasSubstr("moved aside to"));
}

// For the command the memory fallback is not good enough: a set would vanish and a get would call
// a stored key missing, so all four forms stop with code 1.
TEST_F(PrefsCommandTest, StoreHeldByARunningGameExitsWithOne) {
  auto game = Open();
  game->SetInt("coins", 5);
  game->Save();
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"dump"}, {"get", "coins"}, {"set", "coins", "int", "7"}, {"delete", "coins"}}) {
    Result result = Run(args);
    EXPECT_EQ(result.code, 1) << args[0];
    EXPECT_EQ(result.out, "") << args[0];
    EXPECT_THAT(result.err, HasSubstr("in use by another process")) << args[0];
  }
  game.reset();
  // Still 5 once the game lets go: neither the set to 7 nor the delete got through.
  EXPECT_EQ(Run({"get", "coins"}).out, "5\n");
}

TEST_F(PrefsCommandTest, UncreatableStoreExitsWithOne) {
  WriteFile(dir_.path() / "blocker", "x");
  file_ = dir_.path() / "blocker" / "settings.db";
  Result result = Run({"set", "coins", "int", "1"});
  EXPECT_EQ(result.code, 1);
  EXPECT_THAT(result.err, HasSubstr("cannot create settings store"));
}

TEST_F(PrefsCommandTest, MistakesExitWithTwoAndStoreNothing) {
  // No command or an unknown one, too few or too many arguments, an unknown type, and numbers that
  // are malformed or out of range. 2147483648 and -2147483649 are one step past each end of the
  // integer range.
  const std::vector<std::vector<std::string>> mistakes = {
      {},
      {"show"},
      {"dump", "extra"},
      {"get"},
      {"get", "a", "b"},
      {"delete"},
      {"set", "k", "int"},
      {"set", "k", "int", "1", "2"},
      {"set", "k", "bool", "1"},
      {"set", "k", "int", "abc"},
      {"set", "k", "int", "12x"},
      {"set", "k", "int", ""},
      {"set", "k", "int", " 1"},
      {"set", "k", "int", "1.5"},
      {"set", "k", "int", "2147483648"},
      {"set", "k", "int", "-2147483649"},
      {"set", "k", "int", "+"},
      {"set", "k", "float", "1.2.3"},
      {"set", "k", "float", ""},
      {"set", "k", "float", "1e39"},
      {"set", "k", "float", "nan"},
      {"set", "k", "float", "inf"},
      {"set", "k", "float", "2,5"},
  };
  for (const auto& args : mistakes) {
    Result result = Run(args);
    // Prints the argument list in quotes, so a failure shows which case it was, even for an empty
    // argument.
    std::string shown = ::testing::PrintToString(args);
    EXPECT_EQ(result.code, 2) << shown;
    EXPECT_THAT(result.err, HasSubstr("usage: alefba prefs")) << shown;
    EXPECT_EQ(result.out, "") << shown;
  }
  EXPECT_FALSE(fs::exists(file_));  // nothing was stored, not even an empty file
}

}  // namespace
}  // namespace alefba
