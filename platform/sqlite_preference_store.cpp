// The game's settings store on SQLite (WAL).
//
// Reads never touch SQLite: every value lives in an in-memory copy loaded at open. Writes go to
// that copy at once and are queued; EndFrame() commits the queue in one transaction with
// synchronous=NORMAL (cheap: no fsync), Save() commits with synchronous=FULL so that everything
// written before it survives a killed process or a lost battery.
//
// The game holds the file with an exclusive lock for as long as the store is open: with WAL in
// exclusive mode a commit needs no file locks or shared memory (about a third cheaper), and no
// second process can work from a stale copy. A second opener gets the in-memory fallback.
//
// NOTE: A float is kept as its 32-bit pattern in `ival` (so NaN payloads and -0 come back as
// written; SQLite would turn NaN into NULL and may store a whole REAL as an integer) and as a
// readable copy in `fval`. A row edited by hand with only `fval` still reads.
#include <sqlite3.h>

#include <bit>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "platform/owner_only.h"
#include "platform/preference_store.h"

namespace alefba {
namespace {

enum StoredType : int { kIntType = 0, kFloatType = 1, kStringType = 2 };

// NOTE: The CHECK is a range on purpose: "type IN (0, 1, 2)" makes SQLite build a temporary
// table on every write, which triples the cost of a commit.
constexpr const char* kCreateSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL CHECK(type BETWEEN 0 AND 2),"
    " ival INTEGER, fval REAL, sval TEXT) WITHOUT ROWID";

// How long an open waits for another process to let go of the file (it usually will not: the
// owner holds it until it quits).
constexpr int kBusyTimeoutMs = 50;

void Log(const LogSink& log, const std::string& line) {
  if (log) log(line);
}

bool IsBusy(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// One prepared statement, reset after every use so it never holds a read lock between frames.
class Statement {
 public:
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }

  int Prepare(sqlite3* db, const char* sql) {
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  }
  sqlite3_stmt* get() const { return stmt_; }

  // Steps a statement whose rows (if any) are not needed; SQLITE_DONE or SQLITE_ROW on success.
  int Run() {
    int rc = sqlite3_step(stmt_);
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    return rc;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

bool Succeeded(int rc) { return rc == SQLITE_DONE || rc == SQLITE_ROW; }

void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
  sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return text ? std::string(text, size_t(sqlite3_column_bytes(stmt, column))) : std::string();
}

class SqlitePreferenceStore final : public PreferenceStore {
 public:
  SqlitePreferenceStore(sqlite3* db, std::string path, LogSink log)
      : db_(db), path_(std::move(path)), log_(std::move(log)) {}

  ~SqlitePreferenceStore() override {
    // A normal quit keeps every write, synced like Save().
    if (ready_) Commit(/*fullSync=*/true);
    // close_v2 waits for the statements, which are finalized after this body.
    sqlite3_close_v2(db_);
  }

  // Checks the file and loads it; false with the reason when it cannot be used.
  bool Init(std::string* error, bool* busy) {
    int rc = SQLITE_OK;
    auto fail = [&](const std::string& what) {
      *busy = IsBusy(rc) || IsBusy(sqlite3_extended_errcode(db_));
      *error = what.empty() ? sqlite3_errmsg(db_) : what;
      return false;
    };
    if (sqlite3_db_readonly(db_, "main") == 1) return fail("the file is read-only");

    if ((rc = sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr)) !=
        SQLITE_OK)
      return fail("");
    // The first statement reads the header: a file that is not a database fails here.
    {
      Statement wal;
      if ((rc = wal.Prepare(db_, "PRAGMA journal_mode=WAL")) != SQLITE_OK) return fail("");
      if (!Succeeded(rc = sqlite3_step(wal.get()))) return fail("");
    }
    if ((rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr)) !=
        SQLITE_OK)
      return fail("");
    {
      Statement check;
      if ((rc = check.Prepare(db_, "PRAGMA quick_check(1)")) != SQLITE_OK) return fail("");
      rc = sqlite3_step(check.get());
      if (rc != SQLITE_ROW) return fail("");
      std::string verdict = ColumnText(check.get(), 0);
      if (verdict != "ok") return fail("damaged: " + verdict);
    }
    {
      Statement objects;
      const char* sql =
          "SELECT count(*), coalesce(sum(type = 'table' AND name = 'prefs'), 0) FROM sqlite_master";
      if ((rc = objects.Prepare(db_, sql)) != SQLITE_OK) return fail("");
      if ((rc = sqlite3_step(objects.get())) != SQLITE_ROW) return fail("");
      bool empty = sqlite3_column_int64(objects.get(), 0) == 0;
      bool hasPrefs = sqlite3_column_int64(objects.get(), 1) != 0;
      if (!hasPrefs && !empty) return fail("it holds other tables but no prefs table");
    }
    // A single CREATE is atomic, so a process killed while creating leaves no half table.
    if ((rc = sqlite3_exec(db_, kCreateSchema, nullptr, nullptr, nullptr)) != SQLITE_OK)
      return fail("");

    struct {
      Statement* statement;
      const char* sql;
    } statements[] = {
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
        {&upsert_,
         "INSERT INTO prefs(key, type, ival, fval, sval) VALUES(?1, ?2, ?3, ?4, ?5) "
         "ON CONFLICT(key) DO UPDATE SET type = excluded.type, ival = excluded.ival, "
         "fval = excluded.fval, sval = excluded.sval"},
        {&delete_, "DELETE FROM prefs WHERE key = ?1"},
        {&deleteAll_, "DELETE FROM prefs"},
        {&syncFull_, "PRAGMA synchronous=FULL"},
        {&syncNormal_, "PRAGMA synchronous=NORMAL"},
        {&checkpoint_, "PRAGMA wal_checkpoint(FULL)"},
    };
    for (auto& s : statements) {
      if ((rc = s.statement->Prepare(db_, s.sql)) != SQLITE_OK)
        return fail(std::string("wrong table layout: ") + sqlite3_errmsg(db_));
    }
    if (!Load(&rc)) return fail("");
    ready_ = true;
    return true;
  }

  int32_t GetInt(const std::string& key) const override { return cache_->GetInt(key); }
  float GetFloat(const std::string& key) const override { return cache_->GetFloat(key); }
  std::string GetString(const std::string& key) const override { return cache_->GetString(key); }
  bool HasKey(const std::string& key) const override { return cache_->HasKey(key); }
  std::vector<PreferenceEntry> Entries() const override { return cache_->Entries(); }

  void SetInt(const std::string& key, int32_t value) override {
    cache_->SetInt(key, value);
    pending_.insert_or_assign(key, PreferenceValue(value));
  }
  void SetFloat(const std::string& key, float value) override {
    cache_->SetFloat(key, value);
    pending_.insert_or_assign(key, PreferenceValue(value));
  }
  void SetString(const std::string& key, const std::string& value) override {
    cache_->SetString(key, value);
    pending_.insert_or_assign(key, PreferenceValue(value));
  }

  void DeleteKey(const std::string& key) override {
    // The copy mirrors the file plus the queue, so a key it lacks is on neither.
    if (!cache_->HasKey(key)) return;
    cache_->DeleteKey(key);
    if (pendingClear_) {
      pending_.erase(key);
    } else {
      pending_.insert_or_assign(key, std::nullopt);
    }
  }

  void DeleteAll() override {
    cache_->DeleteAll();
    pending_.clear();
    pendingClear_ = true;
  }

  void Save() override { Commit(/*fullSync=*/true); }
  void EndFrame() override { Commit(/*fullSync=*/false); }

 private:
  bool Load(int* rc) {
    Statement select;
    if ((*rc = select.Prepare(db_, "SELECT key, type, ival, fval, sval FROM prefs")) != SQLITE_OK)
      return false;
    sqlite3_stmt* s = select.get();
    while ((*rc = sqlite3_step(s)) == SQLITE_ROW) {
      if (sqlite3_column_type(s, 0) == SQLITE_NULL) continue;
      std::string key = ColumnText(s, 0);
      switch (sqlite3_column_int(s, 1)) {
        case kIntType:
          cache_->SetInt(key, int32_t(sqlite3_column_int64(s, 2)));
          break;
        case kFloatType:
          cache_->SetFloat(key, sqlite3_column_type(s, 2) == SQLITE_INTEGER
                                    ? std::bit_cast<float>(uint32_t(sqlite3_column_int64(s, 2)))
                                    : float(sqlite3_column_double(s, 3)));
          break;
        case kStringType:
          cache_->SetString(key, ColumnText(s, 4));
          break;
        default:
          break;  // the table's CHECK keeps these out; a hand-edited row reads as missing
      }
    }
    return *rc == SQLITE_DONE;
  }

  bool Write(const std::string& key, const std::optional<PreferenceValue>& value) {
    if (!value) {
      BindText(delete_.get(), 1, key);
      return Succeeded(delete_.Run());
    }
    sqlite3_stmt* s = upsert_.get();
    BindText(s, 1, key);
    if (const auto* i = std::get_if<int32_t>(&*value)) {
      sqlite3_bind_int(s, 2, kIntType);
      sqlite3_bind_int64(s, 3, *i);
    } else if (const auto* f = std::get_if<float>(&*value)) {
      sqlite3_bind_int(s, 2, kFloatType);
      sqlite3_bind_int64(s, 3, std::bit_cast<uint32_t>(*f));
      sqlite3_bind_double(s, 4, *f);
    } else {
      sqlite3_bind_int(s, 2, kStringType);
      BindText(s, 5, std::get<std::string>(*value));
    }
    return Succeeded(upsert_.Run());
  }

  void Commit(bool fullSync) {
    if (pending_.empty() && !pendingClear_) {
      // Earlier frames' commits are in the WAL but not yet synced: a checkpoint syncs them.
      if (fullSync && unsynced_) {
        if (Succeeded(checkpoint_.Run())) {
          unsynced_ = false;
        } else {
          ReportWriteFailure(sqlite3_errmsg(db_));
        }
      }
      return;
    }
    if (fullSync) syncFull_.Run();
    std::string error;
    auto step = [&](bool ok) {
      if (!ok && error.empty()) error = sqlite3_errmsg(db_);
      return ok;
    };
    bool ok = step(Succeeded(begin_.Run()));
    if (ok && pendingClear_) ok = step(Succeeded(deleteAll_.Run()));
    for (auto it = pending_.begin(); ok && it != pending_.end(); ++it)
      ok = step(Write(it->first, it->second));
    if (ok) ok = step(Succeeded(commit_.Run()));
    if (ok) {
      pending_.clear();
      pendingClear_ = false;
      writeFailureLogged_ = false;
      unsynced_ = !fullSync;
    } else {
      // The queue stays, so the next frame tries again.
      if (!sqlite3_get_autocommit(db_)) rollback_.Run();
      ReportWriteFailure(error);
    }
    if (fullSync) syncNormal_.Run();
  }

  void ReportWriteFailure(const std::string& error) {
    if (writeFailureLogged_) return;
    writeFailureLogged_ = true;
    Log(log_, "settings store " + path_ + " cannot be written (" + error +
                  "); keeping the changes in memory and retrying each frame");
  }

  sqlite3* db_;
  std::string path_;
  LogSink log_;
  std::unique_ptr<PreferenceStore> cache_ = MakeMemoryPreferenceStore();
  // Key to its new value, or to nullopt for a deletion; applied after `pendingClear_`.
  std::unordered_map<std::string, std::optional<PreferenceValue>> pending_;
  bool pendingClear_ = false;
  bool unsynced_ = false;  // a NORMAL commit happened since the last full sync
  bool writeFailureLogged_ = false;
  bool ready_ = false;
  Statement begin_, commit_, rollback_, upsert_, delete_, deleteAll_;
  Statement syncFull_, syncNormal_, checkpoint_;
};

// NOTE: A failed attempt keeps its connection open until the attempt is dropped: SQLite deletes
// the -wal and -shm when its last connection closes, and they must be moved aside first.
struct OpenAttempt {
  std::unique_ptr<SqlitePreferenceStore> store;
  bool ok = false;
  std::string error;
  bool busy = false;
};

OpenAttempt TryOpen(const std::filesystem::path& file, const LogSink& log) {
  OpenAttempt attempt;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(
      file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    attempt.error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    attempt.busy = IsBusy(rc);
    sqlite3_close_v2(db);
    return attempt;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  attempt.store = std::make_unique<SqlitePreferenceStore>(db, file.string(), log);
  attempt.ok = attempt.store->Init(&attempt.error, &attempt.busy);
  return attempt;
}

bool Exists(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

std::filesystem::path WithSuffix(const std::filesystem::path& p, const std::string& suffix) {
  return std::filesystem::path(p.native() + suffix);
}

// Renames the file and its -wal/-shm to the first free "<file>.corrupt-<n>"; the side files keep
// their suffix so the moved pair still opens as one database.
bool MoveAside(const std::filesystem::path& file, std::filesystem::path* movedTo,
               std::string* error) {
  for (int n = 1; n < 10000; ++n) {
    auto target = WithSuffix(file, ".corrupt-" + std::to_string(n));
    if (Exists(target) || Exists(WithSuffix(target, "-wal")) || Exists(WithSuffix(target, "-shm")))
      continue;
    std::error_code ec;
    std::filesystem::rename(file, target, ec);
    if (ec) {
      *error = ec.message();
      return false;
    }
    for (const char* side : {"-wal", "-shm"}) {
      if (!Exists(WithSuffix(file, side))) continue;
      std::filesystem::rename(WithSuffix(file, side), WithSuffix(target, side), ec);
      // A stale WAL would be replayed into the fresh file, so it must not stay.
      if (ec) std::filesystem::remove(WithSuffix(file, side), ec);
    }
    *movedTo = target;
    return true;
  }
  *error = "no free name to move it to";
  return false;
}

std::unique_ptr<PreferenceStore> OpenOrFallBack(const std::filesystem::path& file,
                                                const LogSink& log) {
  const std::string where = "settings store " + file.string();
  // NOTE: `alefba prefs` looks for "in memory only" to tell that the file was not used.
  const std::string inMemory = "; keeping settings in memory only";
  if (file.has_parent_path()) MakeOwnersFolders(file.parent_path());
  std::error_code ec;
  const bool existed = std::filesystem::exists(file, ec);

  OpenAttempt first = TryOpen(file, log);
  if (first.ok) {
    OwnersFileIfNew(file, existed);
    return std::move(first.store);
  }
  if (first.busy) {
    // A healthy file that another process holds must not be moved aside.
    Log(log, where + " is in use by another process (" + first.error + ")" + inMemory);
    return MakeMemoryPreferenceStore();
  }
  if (!Exists(file)) {
    Log(log, "cannot create " + where + " (" + first.error + ")" + inMemory);
    return MakeMemoryPreferenceStore();
  }
  std::filesystem::path movedTo;
  std::string moveError;
  if (!MoveAside(file, &movedTo, &moveError)) {
    Log(log, where + " is unreadable (" + first.error + ") and cannot be moved aside (" +
                 moveError + ")" + inMemory);
    return MakeMemoryPreferenceStore();
  }
  first.store.reset();
  OpenAttempt fresh = TryOpen(file, log);
  const std::string moved =
      where + " is unreadable (" + first.error + "); moved aside to " + movedTo.string();
  if (fresh.ok) {
    Log(log, moved + ", starting fresh");
    return std::move(fresh.store);
  }
  Log(log, moved + ", but a fresh one cannot be created (" + fresh.error + ")" + inMemory);
  return MakeMemoryPreferenceStore();
}

}  // namespace

std::unique_ptr<PreferenceStore> OpenPreferenceStore(const std::filesystem::path& file,
                                                     LogSink log) {
  try {
    return OpenOrFallBack(file, log);
  } catch (const std::exception& e) {
    Log(log, "settings store " + file.string() + " cannot be opened (" + e.what() +
                 "); keeping settings in memory only");
    return MakeMemoryPreferenceStore();
  }
}

}  // namespace alefba
