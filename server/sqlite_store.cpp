// The embedded default: one SQLite file in WAL mode, nothing to set up.
//
// NOTE: one connection behind a mutex. The server keeps its hot data (ranking, profiles) in
// memory and writes only what changed, so the database is never the bottleneck of a request.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>

#include "server/store.h"

namespace alefba::server {
namespace {

// A prepared statement borrowed from the store's cache: reset and unbound when it goes.
class Stmt {
 public:
  Stmt(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  // A copy's destructor would reset the statement while the original was still stepping through
  // it. Prep can still return a Stmt by value because C++17 builds the result in place.
  Stmt(const Stmt&) = delete;
  ~Stmt() {
    // Reset leaves bindings as they were, so both calls are needed before the cached statement
    // serves its next borrower. The code sqlite3_reset returns only repeats a failure that Step
    // has already thrown.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Stmt& Bind(int i, const std::string& s) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so callers may pass temporaries that
    // are gone before Step. Parameter numbers start at 1, while the column numbers in Text and Int
    // start at 0.
    sqlite3_bind_text64(stmt_, i, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
  }
  Stmt& BindBlob(int i, const std::string& s) {
    sqlite3_bind_blob64(stmt_, i, s.data(), s.size(), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& Bind(int i, int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  // True while there is a row; throws on errors.
  bool Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
  }
  std::string Text(int c) const {
    // Reading by pointer and length keeps embedded zero bytes, so this serves BLOB columns as well
    // as text. SQLite gives a null pointer for NULL and for a zero-length value, and both come
    // back as an empty string.
    auto* p = reinterpret_cast<const char*>(sqlite3_column_blob(stmt_, c));
    return p ? std::string(p, size_t(sqlite3_column_bytes(stmt_, c))) : std::string();
  }
  int64_t Int(int c) const { return sqlite3_column_int64(stmt_, c); }
  // Lets Seed run one statement repeatedly: SQLite refuses new bindings on a statement that has
  // been stepped and not reset.
  void Reset() { sqlite3_reset(stmt_); }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

// Children's names and parents' phones: a new database file is the owner's alone (SQLite gives
// its -wal and -shm files the same mode), and so is a folder made for it. What exists already
// keeps the mode its owner gave it.
void MakePrivate(const std::string& file) {
  if (file.empty() || file == ":memory:" || file.rfind("file:", 0) == 0) return;
  std::filesystem::path dir = std::filesystem::path(file).parent_path();
  std::error_code ec;
  // A bare file name has no parent path and skips this. Errors land in ec and are not thrown; if
  // the folder is unusable, the constructor's open call reports it.
  if (!dir.empty() && !std::filesystem::exists(dir, ec)) {
    std::filesystem::create_directories(dir, ec);
    if (!ec) std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
  }
  // O_EXCL makes "create only if absent" a single step, so an existing file is neither opened nor
  // changed. SQLite accepts the resulting empty file as a new database. The descriptor is closed
  // before SQLite opens the file, because closing one later would drop the process's POSIX locks
  // on it.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

// Public methods take mu_ first, and the private helpers expect it to be held. The mutex is not
// recursive, so one public method must not call another. A Stmt is created after the lock and
// destroyed before it, so a statement is reset before another thread can borrow it.
class SqliteStore final : public Store {
 public:
  explicit SqliteStore(const std::string& file) {
    MakePrivate(file);
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      // A failed open usually still yields a handle, which carries the message and has to be
      // closed. The text is copied first because closing frees it.
      std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw std::runtime_error("cannot open database " + file + ": " + why);
    }
    // Waits up to 5 seconds for a lock held by another connection before failing as busy. It is
    // set first so that the statements below benefit too.
    sqlite3_busy_timeout(db_, 5000);
    Exec("PRAGMA journal_mode=WAL");
    // In WAL mode this skips a disk sync on each commit: a power cut may lose the latest commits
    // but does not corrupt the file.
    Exec("PRAGMA synchronous=NORMAL");
    Exec(
        "CREATE TABLE IF NOT EXISTS children (app TEXT NOT NULL, mobile TEXT NOT NULL, name TEXT "
        "NOT "
        "NULL, age TEXT NOT NULL, city TEXT NOT NULL, coins INTEGER NOT NULL, PRIMARY KEY (app, "
        "mobile));"
        "CREATE TABLE IF NOT EXISTS vals (name TEXT PRIMARY KEY, value TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS app_entries (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS pictures (name TEXT PRIMARY KEY, type TEXT NOT NULL, bytes "
        "BLOB NOT NULL);"
        "CREATE TABLE IF NOT EXISTS registrations (at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, a "
        "TEXT, b TEXT, c TEXT, d TEXT, e TEXT);"
        "CREATE TABLE IF NOT EXISTS installs (at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, a TEXT, "
        "b TEXT, c TEXT, d TEXT);"
        "CREATE TABLE IF NOT EXISTS results (at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, a TEXT, b "
        "TEXT, c TEXT);"
        "CREATE TABLE IF NOT EXISTS analytics (install TEXT NOT NULL, seq INTEGER NOT NULL, name "
        "TEXT NOT NULL, "
        "params TEXT NOT NULL, at INTEGER NOT NULL, PRIMARY KEY (install, seq));");
    // Files written before children had rows of their own lack the phone column.
    bool hasPhone = false;
    {
      Stmt cols = Prep("SELECT name FROM pragma_table_info('children')");
      while (cols.Step()) hasPhone = hasPhone || cols.Text(0) == "phone";
    }
    // The CREATE TABLE above has no phone column, so a brand-new file passes through here too. On
    // later openings the column is found and this is skipped.
    if (!hasPhone) Exec("ALTER TABLE children ADD COLUMN phone TEXT NOT NULL DEFAULT ''");
  }
  ~SqliteStore() override {
    // Statements are finalized first; with any left, sqlite3_close_v2 would keep the connection
    // alive until the last one went.
    for (auto& [sql, st] : cache_) sqlite3_finalize(st);
    sqlite3_close_v2(db_);
  }

  Child UpsertChild(const std::string& app, const Child& c) override {
    std::lock_guard lock(mu_);
    // In the update part, plain coins is the stored figure and excluded.coins the incoming one.
    // With 50 stored, an incoming 0 returns 50 and an incoming 80 returns 80. One statement does
    // it, with no separate read.
    Stmt s = Prep(
        "INSERT INTO children (app, mobile, name, age, city, coins, phone) VALUES (?1, ?2, ?3, ?4, "
        "?5, ?6, ?7) "
        "ON CONFLICT (app, mobile) DO UPDATE SET name = excluded.name, age = excluded.age, city = "
        "excluded.city, coins = max(coins, excluded.coins), phone = excluded.phone RETURNING "
        "coins");
    s.Bind(1, app)
        .Bind(2, c.key)
        .Bind(3, c.name)
        .Bind(4, c.age)
        .Bind(5, c.city)
        .Bind(6, c.coins)
        .Bind(7, c.phone);
    Child out = c;
    if (s.Step()) out.coins = s.Int(0);
    // Stepping to the end completes the statement here, so an error while committing throws; left
    // to the destructor's reset, it would go unnoticed.
    while (s.Step()) {
    }
    return out;
  }

  void ForEachChild(const std::function<void(const std::string&, const Child&)>& visit) override {
    // The lock is held for the whole walk, so visit must not call back into this store. Its
    // arguments are temporaries: it has to copy what it keeps.
    std::lock_guard lock(mu_);
    Stmt s = Prep("SELECT app, mobile, name, age, city, coins, phone FROM children");
    while (s.Step())
      visit(s.Text(0), Child{s.Text(1), s.Text(2), s.Text(3), s.Text(4), s.Int(5), s.Text(6)});
  }

  std::optional<Child> FindChild(const std::string& app, const std::string& key) override {
    std::lock_guard lock(mu_);
    Stmt s = Prep(
        "SELECT mobile, name, age, city, coins, phone FROM children WHERE app = ?1 AND mobile = "
        "?2");
    s.Bind(1, app).Bind(2, key);
    if (!s.Step()) return std::nullopt;
    return Child{s.Text(0), s.Text(1), s.Text(2), s.Text(3), s.Int(4), s.Text(5)};
  }

  std::optional<Child> RekeyChild(const std::string& app, const std::string& from,
                                  const std::string& to) override {
    std::lock_guard lock(mu_);
    // The check and the move are one statement. Moving "A" to "B" leaves key "B" and phone "A",
    // with coins untouched. Nothing moves if "A" is missing or "B" exists, which includes from
    // equal to to.
    Stmt s = Prep(
        "UPDATE children SET mobile = ?3, phone = ?2 WHERE app = ?1 AND mobile = ?2 AND NOT EXISTS "
        "(SELECT 1 FROM children WHERE app = ?1 AND mobile = ?3) RETURNING mobile, name, age, "
        "city, coins, phone");
    s.Bind(1, app).Bind(2, from).Bind(3, to);
    if (!s.Step()) return std::nullopt;
    Child out{s.Text(0), s.Text(1), s.Text(2), s.Text(3), s.Int(4), s.Text(5)};
    while (s.Step()) {
    }
    return out;
  }

  void Seed(const std::string& app, int64_t count, uint32_t randomSeed) override {
    std::lock_guard lock(mu_);
    std::mt19937 rng(randomSeed);
    Exec("BEGIN");
    try {
      // Declared inside the try block, so the statement is reset before either ROLLBACK or COMMIT
      // runs. Seeding the same app again replaces rows with the same keys, coins included.
      Stmt s = Prep(
          "INSERT OR REPLACE INTO children (app, mobile, name, age, city, coins) VALUES (?1, ?2, "
          "?3, ?4, ?5, ?6)");
      for (int64_t i = 0; i < count; ++i) {
        char mobile[16];
        // Pads to seven digits: i = 42 gives "09000000042".
        snprintf(mobile, sizeof mobile, "0900%07lld", static_cast<long long>(i));
        s.Bind(1, app).Bind(2, mobile).Bind(3, "کودک " + std::to_string(i + 1));
        // Ages run from 3 to 7 and coins from 0 to 4999; the same randomSeed repeats the same
        // figures.
        s.Bind(4, std::to_string(3 + rng() % 5)).Bind(5, "تهران").Bind(6, int64_t(rng() % 5000));
        s.Step();
        s.Reset();
      }
    } catch (...) {
      Exec("ROLLBACK");
      throw;
    }
    Exec("COMMIT");
  }

  std::optional<std::string> Value(const std::string& name) override {
    std::lock_guard lock(mu_);
    Stmt s = Prep("SELECT value FROM vals WHERE name = ?1");
    s.Bind(1, name);
    if (!s.Step()) return std::nullopt;
    return s.Text(0);
  }
  void SetValue(const std::string& name, const std::string& value) override {
    std::lock_guard lock(mu_);
    Stmt s = Prep("INSERT OR REPLACE INTO vals (name, value) VALUES (?1, ?2)");
    s.Bind(1, name).Bind(2, value).Step();
  }
  void DeleteValue(const std::string& name) override {
    std::lock_guard lock(mu_);
    Prep("DELETE FROM vals WHERE name = ?1").Bind(1, name).Step();
  }
  std::vector<std::pair<std::string, std::string>> Values() override {
    std::lock_guard lock(mu_);
    return Pairs("SELECT name, value FROM vals ORDER BY name");
  }

  void PutAppEntry(const std::string& id, const std::string& json) override {
    std::lock_guard lock(mu_);
    Prep("INSERT OR REPLACE INTO app_entries (id, json) VALUES (?1, ?2)")
        .Bind(1, id)
        .Bind(2, json)
        .Step();
  }
  bool DeleteAppEntry(const std::string& id) override {
    std::lock_guard lock(mu_);
    Prep("DELETE FROM app_entries WHERE id = ?1").Bind(1, id).Step();
    // The count belongs to the connection's latest change, so it must be read before the lock is
    // released.
    return sqlite3_changes(db_) > 0;
  }
  std::vector<std::pair<std::string, std::string>> AppEntries() override {
    std::lock_guard lock(mu_);
    return Pairs("SELECT id, json FROM app_entries ORDER BY id");
  }

  void PutPicture(const std::string& name, const std::string& type,
                  const std::string& bytes) override {
    std::lock_guard lock(mu_);
    Prep("INSERT OR REPLACE INTO pictures (name, type, bytes) VALUES (?1, ?2, ?3)")
        .Bind(1, name)
        .Bind(2, type)
        .BindBlob(3, bytes)
        .Step();
  }
  std::optional<std::pair<std::string, std::string>> Picture(const std::string& name) override {
    std::lock_guard lock(mu_);
    Stmt s = Prep("SELECT type, bytes FROM pictures WHERE name = ?1");
    s.Bind(1, name);
    if (!s.Step()) return std::nullopt;
    return std::make_pair(s.Text(0), s.Text(1));
  }

  void AddReport(ReportKind kind, const std::vector<std::string>& values) override {
    std::lock_guard lock(mu_);
    int n = ReportColumns(kind);
    // For Install this builds "INSERT INTO installs (a, b, c, d) VALUES (?1, ?2, ?3, ?4)". Only
    // fixed names enter the text; values are bound. Missing values are stored as empty strings and
    // surplus ones dropped.
    std::string sql = std::string("INSERT INTO ") + ReportTable(kind) + " (";
    std::string marks;
    for (int i = 0; i < n; ++i) {
      sql += std::string(i ? ", " : "") + char('a' + i);
      marks += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    Stmt s = Prep((sql + ") VALUES (" + marks + ")").c_str());
    for (int i = 0; i < n; ++i)
      s.Bind(i + 1, i < int(values.size()) ? values[size_t(i)] : std::string());
    s.Step();
  }
  int AddAnalytics(const std::string& install, const std::vector<AnalyticsEvent>& events) override {
    std::lock_guard lock(mu_);
    // The batch is stored whole or not at all, so after an exception none of its events remain.
    Exec("BEGIN");
    int added = 0;
    try {
      for (const auto& e : events) {
        Prep(
            "INSERT OR IGNORE INTO analytics (install, seq, name, params, at) VALUES (?1, ?2, ?3, "
            "?4, ?5)")
            .Bind(1, install)
            .Bind(2, e.seq)
            .Bind(3, e.name)
            .Bind(4, e.params)
            .Bind(5, e.at)
            .Step();
        // An ignored repeat changes 0 rows: three events with one already stored give 2.
        added += sqlite3_changes(db_);
      }
    } catch (...) {
      Exec("ROLLBACK");
      throw;
    }
    Exec("COMMIT");
    return added;
  }
  int64_t CountAnalytics(const std::string& install) override {
    std::lock_guard lock(mu_);
    Stmt s = Prep("SELECT count(*) FROM analytics WHERE install = ?1 OR ?1 = ''");
    s.Bind(1, install);
    return s.Step() ? s.Int(0) : 0;
  }

  std::vector<ReportRow> Reports(ReportKind kind, int limit) override {
    std::lock_guard lock(mu_);
    int n = ReportColumns(kind);
    std::string cols;
    for (int i = 0; i < n; ++i) cols += std::string(", ") + char('a' + i);
    // Sorted by rowid, that is by insertion, because "at" only resolves whole seconds. SQLite
    // treats a negative limit as no limit.
    Stmt s =
        Prep(("SELECT at" + cols + " FROM " + ReportTable(kind) + " ORDER BY rowid DESC LIMIT ?1")
                 .c_str());
    s.Bind(1, int64_t(limit));
    std::vector<ReportRow> rows;
    while (s.Step()) {
      ReportRow r{s.Text(0), {}};
      for (int i = 0; i < n; ++i) r.values.push_back(s.Text(i + 1));
      rows.push_back(std::move(r));
    }
    return rows;
  }

 private:
  void Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      std::string why = err ? err : "unknown error";
      sqlite3_free(err);
      throw std::runtime_error("database: " + why);
    }
  }
  std::vector<std::pair<std::string, std::string>> Pairs(const char* sql) {
    Stmt s = Prep(sql);
    std::vector<std::pair<std::string, std::string>> out;
    while (s.Step()) out.emplace_back(s.Text(0), s.Text(1));
    return out;
  }

  // Statements are prepared once; the server asks the same few thousands of times a second.
  Stmt Prep(const std::string& sql) {
    // The SQL text is the key and entries stay until the store closes, so put varying data in
    // parameters, not in the text. Two live Stmts with the same text would share one cursor.
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) !=
          SQLITE_OK)
        throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
      it = cache_.emplace(sql, st).first;
    }
    return Stmt(db_, it->second);
  }

  std::mutex mu_;
  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*> cache_;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& file) {
  return std::make_unique<SqliteStore>(file);
}

std::unique_ptr<Store> OpenStore(const std::string& where) {
  // The match is case-sensitive and only at the start; any other string is taken as a SQLite file
  // name.
  if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0)
    return OpenPostgresStore(where);
  return OpenSqliteStore(where);
}

}  // namespace alefba::server
