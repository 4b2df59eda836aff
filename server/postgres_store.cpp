// PostgreSQL for a real deployment: the same tables as the SQLite store, parameterised queries
// only (PQexecParams), one connection per worker thread from a small pool.
#include <libpq-fe.h>

#include <condition_variable>
#include <mutex>
#include <random>
#include <stdexcept>

#include "server/store.h"

namespace alefba::server {
namespace {

// Stores children, settings, app entries, pictures, reports and analytics in PostgreSQL. Each
// store method writes its SQL and passes its values as text to Exec, which borrows one of eight
// pooled connections, runs the statement and gives the connection back before returning. The
// answer comes back in a Result, which owns the libpq memory until it goes out of scope, so
// methods copy out what they return. Methods take no lock of their own: rules such as coins never
// going down are kept inside single SQL statements, which also holds between several server
// processes. Failures leave Exec as exceptions.
struct Result {
  explicit Result(PGresult* result) : r(result) {}
  // A copy would free the same PGresult twice. Exec can still return a Result by value because it
  // is built directly in the caller's variable.
  Result(const Result&) = delete;
  ~Result() { PQclear(r); }
  PGresult* r;
  int Rows() const { return PQntuples(r); }
  // Takes the length from libpq, so picture bytes containing zeros come through whole. An SQL NULL
  // reads as an empty string.
  std::string Text(int row, int col) const {
    return std::string(PQgetvalue(r, row, col), size_t(PQgetlength(r, row, col)));
  }
};

class PostgresStore final : public Store {
 public:
  explicit PostgresStore(const std::string& conninfo) {
    for (int i = 0; i < 8; ++i) {
      PGconn* c = PQconnectdb(conninfo.c_str());
      if (PQstatus(c) != CONNECTION_OK) {
        // The message names host and database, never the password.
        std::string why = PQerrorMessage(c);
        // A failed connection must be finished too, and only after its message was copied, since
        // that text belongs to the connection.
        PQfinish(c);
        // The destructor does not run when a constructor throws, so the connections opened earlier
        // are closed here.
        for (auto* f : free_) PQfinish(f);
        throw std::runtime_error("cannot use PostgreSQL: " + why);
      }
      free_.push_back(c);
    }
    // The empty parameter list makes Exec use PQexec, which accepts several statements in one
    // string and runs them as one transaction. Each statement does nothing when its object exists,
    // so this can run at every start. The phone column comes from the final ALTER in new databases
    // too, so that must stay after the CREATE of children.
    Exec(
        "CREATE TABLE IF NOT EXISTS children (app TEXT NOT NULL, mobile TEXT NOT NULL, name TEXT "
        "NOT NULL, "
        "age TEXT NOT NULL, city TEXT NOT NULL, coins BIGINT NOT NULL, PRIMARY KEY (app, mobile));"
        "CREATE INDEX IF NOT EXISTS children_rank ON children (app, coins DESC);"
        "CREATE TABLE IF NOT EXISTS vals (name TEXT PRIMARY KEY, value TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS app_entries (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS pictures (name TEXT PRIMARY KEY, type TEXT NOT NULL, bytes "
        "BYTEA NOT NULL);"
        "CREATE TABLE IF NOT EXISTS registrations (id BIGSERIAL PRIMARY KEY, at TIMESTAMP NOT NULL "
        "DEFAULT "
        "(now() at time zone 'utc'), a TEXT, b TEXT, c TEXT, d TEXT, e TEXT);"
        "CREATE TABLE IF NOT EXISTS installs (id BIGSERIAL PRIMARY KEY, at TIMESTAMP NOT NULL "
        "DEFAULT "
        "(now() at time zone 'utc'), a TEXT, b TEXT, c TEXT, d TEXT);"
        "CREATE TABLE IF NOT EXISTS results (id BIGSERIAL PRIMARY KEY, at TIMESTAMP NOT NULL "
        "DEFAULT "
        "(now() at time zone 'utc'), a TEXT, b TEXT, c TEXT);"
        "CREATE TABLE IF NOT EXISTS analytics (install TEXT NOT NULL, seq BIGINT NOT NULL, name "
        "TEXT NOT NULL, "
        "params TEXT NOT NULL, at BIGINT NOT NULL, PRIMARY KEY (install, seq));"
        // Databases made before children had rows of their own lack the phone column.
        "ALTER TABLE children ADD COLUMN IF NOT EXISTS phone TEXT NOT NULL DEFAULT '';",
        {});
  }
  ~PostgresStore() override {
    // Closes only connections that are back in the pool, so no call may still be running.
    for (auto* c : free_) PQfinish(c);
  }

  Child UpsertChild(const std::string& app, const Child& c) override {
    // The comparison happens inside the statement, so two writes at once cannot lower the coins.
    // With 120 stored and 100 sent, the row keeps 120, while name, age, city and phone take the
    // new values.
    Result r = Exec(
        "INSERT INTO children (app, mobile, name, age, city, coins, phone) VALUES ($1, $2, $3, $4, "
        "$5, $6::bigint, $7) "
        "ON CONFLICT (app, mobile) DO UPDATE SET name = excluded.name, age = excluded.age, city = "
        "excluded.city, "
        "coins = greatest(children.coins, excluded.coins), phone = excluded.phone RETURNING coins",
        {app, c.key, c.name, c.age, c.city, std::to_string(c.coins), c.phone});
    Child out = c;
    // Hands back the coins as stored, which may be more than the caller sent: 120 in the case
    // above.
    if (r.Rows() == 1) out.coins = std::stoll(r.Text(0, 0));
    return out;
  }
  void ForEachChild(const std::function<void(const std::string&, const Child&)>& visit) override {
    // The whole table is held in memory before the first visit. The connection is already back in
    // the pool by then, so visit may call the store itself. The column order must follow the field
    // order of Child.
    Result r = Exec("SELECT app, mobile, name, age, city, coins, phone FROM children", {});
    for (int i = 0; i < r.Rows(); ++i)
      visit(r.Text(i, 0), Child{r.Text(i, 1), r.Text(i, 2), r.Text(i, 3), r.Text(i, 4),
                                std::stoll(r.Text(i, 5)), r.Text(i, 6)});
  }
  std::optional<Child> FindChild(const std::string& app, const std::string& key) override {
    Result r = Exec(
        "SELECT mobile, name, age, city, coins, phone FROM children WHERE app = $1 AND mobile = $2",
        {app, key});
    if (r.Rows() == 0) return std::nullopt;
    return Child{r.Text(0, 0), r.Text(0, 1), r.Text(0, 2), r.Text(0, 3), std::stoll(r.Text(0, 4)),
                 r.Text(0, 5)};
  }
  std::optional<Child> RekeyChild(const std::string& app, const std::string& from,
                                  const std::string& to) override {
    // Of two moves of one row at once, the second finds it moved already and moves nothing.
    Result r = Exec(
        "UPDATE children SET mobile = $3, phone = $2 WHERE app = $1 AND mobile = $2 AND NOT EXISTS "
        "(SELECT 1 FROM children WHERE app = $1 AND mobile = $3) RETURNING mobile, name, age, "
        "city, coins, phone",
        {app, from, to});
    // Empty both when no row has the old key and when the new key is already taken; the caller
    // cannot tell which.
    if (r.Rows() == 0) return std::nullopt;
    // RETURNING gives the row after the change: moving A to B returns key B with phone A.
    return Child{r.Text(0, 0), r.Text(0, 1), r.Text(0, 2), r.Text(0, 3), std::stoll(r.Text(0, 4)),
                 r.Text(0, 5)};
  }
  // The rows depend only on the arguments, and children already there are left as they are. With
  // randomSeed 1, i = 0 gets age 3 + 1 % 5 = 4 and 1 coin; i = 1 gets age 3 + 8 % 5 = 6 and
  // 2654435762 % 5000 = 762 coins. Ages stay within 3 to 7 and coins below 5000; a count of 0 adds
  // nothing.
  void Seed(const std::string& app, int64_t count, uint32_t randomSeed) override {
    // One statement for the lot: generate_series does the work inside the database.
    Exec(
        "INSERT INTO children (app, mobile, name, age, city, coins) SELECT $1, '0900' || "
        "lpad(i::text, 7, '0'), "
        "'کودک ' || (i + 1), (3 + (i * 7 + $3::bigint) % 5)::text, 'تهران', ((i * 2654435761 + "
        "$3::bigint) % 5000) "
        "FROM generate_series(0, $2::bigint - 1) AS i ON CONFLICT (app, mobile) DO NOTHING",
        {app, std::to_string(count), std::to_string(randomSeed)});
  }
  std::optional<std::string> Value(const std::string& name) override {
    Result r = Exec("SELECT value FROM vals WHERE name = $1", {name});
    if (r.Rows() == 0) return std::nullopt;
    return r.Text(0, 0);
  }
  void SetValue(const std::string& name, const std::string& value) override {
    Exec(
        "INSERT INTO vals (name, value) VALUES ($1, $2) ON CONFLICT (name) DO UPDATE SET value = "
        "excluded.value",
        {name, value});
  }
  void DeleteValue(const std::string& name) override {
    Exec("DELETE FROM vals WHERE name = $1", {name});
  }
  std::vector<std::pair<std::string, std::string>> Values() override {
    return Pairs(Exec("SELECT name, value FROM vals ORDER BY name", {}));
  }
  void PutAppEntry(const std::string& id, const std::string& json) override {
    Exec(
        "INSERT INTO app_entries (id, json) VALUES ($1, $2) ON CONFLICT (id) DO UPDATE SET json = "
        "excluded.json",
        {id, json});
  }
  bool DeleteAppEntry(const std::string& id) override {
    // RETURNING yields a row for each deleted entry, so the row count tells whether the id
    // existed.
    Result r = Exec("DELETE FROM app_entries WHERE id = $1 RETURNING id", {id});
    return r.Rows() > 0;
  }
  std::vector<std::pair<std::string, std::string>> AppEntries() override {
    return Pairs(Exec("SELECT id, json FROM app_entries ORDER BY id", {}));
  }
  void PutPicture(const std::string& name, const std::string& type,
                  const std::string& bytes) override {
    // Only the last parameter is sent as binary, so bytes must stay last in the list. As text, the
    // picture would end at its first zero byte and its backslashes would be read as escapes.
    Exec(
        "INSERT INTO pictures (name, type, bytes) VALUES ($1, $2, $3) ON CONFLICT (name) DO UPDATE "
        "SET type = "
        "excluded.type, bytes = excluded.bytes",
        {name, type, bytes}, /*binaryLast=*/true);
  }
  std::optional<std::pair<std::string, std::string>> Picture(const std::string& name) override {
    // The binary format applies to all columns of the result; for the text column type it is the
    // same bytes as the text format.
    Result r = Exec("SELECT type, bytes FROM pictures WHERE name = $1", {name}, false,
                    /*binaryResult=*/true);
    if (r.Rows() == 0) return std::nullopt;
    return std::make_pair(r.Text(0, 0), r.Text(0, 1));
  }
  void AddReport(ReportKind kind, const std::vector<std::string>& values) override {
    // Must agree with the lettered columns the table was created with. For three columns the loop
    // builds "a, b, c" and "$1, $2, $3"; the SQL text never contains a reported value.
    int n = ReportColumns(kind);
    std::string cols, marks;
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) {
      cols += std::string(i ? ", " : "") + char('a' + i);
      marks += (i ? ", $" : "$") + std::to_string(i + 1);
      // Missing values are stored as empty strings, and values beyond the table's columns are
      // dropped.
      v.push_back(i < int(values.size()) ? values[size_t(i)] : "");
    }
    Exec(std::string("INSERT INTO ") + ReportTable(kind) + " (" + cols + ") VALUES (" + marks + ")",
         v);
  }
  int AddAnalytics(const std::string& install, const std::vector<AnalyticsEvent>& events) override {
    int added = 0;
    for (const auto& e : events) {
      // Each event is a statement of its own, so those before a failure stay stored. Sending the
      // batch again is harmless: an install and seq already present is skipped and returns no row.
      // Three events of which one is known give 2.
      Result r = Exec(
          "INSERT INTO analytics (install, seq, name, params, at) VALUES ($1, $2::bigint, $3, $4, "
          "$5::bigint) "
          "ON CONFLICT DO NOTHING RETURNING seq",
          {install, std::to_string(e.seq), e.name, e.params, std::to_string(e.at)});
      added += r.Rows();
    }
    return added;
  }
  int64_t CountAnalytics(const std::string& install) override {
    Result r = Exec("SELECT count(*) FROM analytics WHERE install = $1 OR $1 = ''", {install});
    return r.Rows() ? std::stoll(r.Text(0, 0)) : 0;
  }

  std::vector<ReportRow> Reports(ReportKind kind, int limit) override {
    int n = ReportColumns(kind);
    std::string cols;
    for (int i = 0; i < n; ++i) cols += std::string(", ") + char('a' + i);
    // Newest first by id. The time is written in the UTC form the column's default stores.
    Result r = Exec("SELECT to_char(at, 'YYYY-MM-DD HH24:MI:SS')" + cols + " FROM " +
                        ReportTable(kind) + " ORDER BY id DESC LIMIT $1::int",
                    {std::to_string(limit)});
    std::vector<ReportRow> rows;
    for (int i = 0; i < r.Rows(); ++i) {
      ReportRow row{r.Text(i, 0), {}};
      // Column 0 is the time, so value k is found in column k + 1.
      for (int k = 0; k < n; ++k) row.values.push_back(r.Text(i, k + 1));
      rows.push_back(std::move(row));
    }
    return rows;
  }

 private:
  // Expects two text columns and copies them, so the result may be freed as soon as this returns.
  static std::vector<std::pair<std::string, std::string>> Pairs(const Result& r) {
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < r.Rows(); ++i) out.emplace_back(r.Text(i, 0), r.Text(i, 1));
    return out;
  }

  // Runs one statement and returns its rows, or throws. Blocks while all eight connections are in
  // use.
  Result Exec(const std::string& sql, const std::vector<std::string>& params,
              bool binaryLast = false, bool binaryResult = false) {
    PGconn* c;
    {
      // The lock covers only taking the connection; the query runs without it, so up to eight can
      // run side by side.
      std::unique_lock lock(mu_);
      cv_.wait(lock, [&] { return !free_.empty(); });
      c = free_.back();
      free_.pop_back();
    }
    // A connection the server dropped is tried again once before it is used.
    if (PQstatus(c) == CONNECTION_BAD) PQreset(c);
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (size_t i = 0; i < params.size(); ++i) {
      // Points into params without copying, so params must live until the query is done. Text
      // values are read up to their terminating zero, binary ones by the length given.
      values.push_back(params[i].data());
      lengths.push_back(int(params[i].size()));
      formats.push_back(binaryLast && i + 1 == params.size() ? 1 : 0);
    }
    // PQexec returns text only, so a binary result goes through PQexecParams even without
    // parameters.
    PGresult* r = params.empty() && !binaryResult
                      ? PQexec(c, sql.c_str())
                      : PQexecParams(c, sql.c_str(), int(params.size()), nullptr, values.data(),
                                     lengths.data(), formats.data(), binaryResult ? 1 : 0);
    // A lost connection gives no result at all, or one whose message is empty: neither is
    // success.
    ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
    // Read, like the messages below, before the connection is given back; after that another
    // thread may already be using it.
    bool lost = PQstatus(c) == CONNECTION_BAD;
    std::string why;
    if (!ok) {
      why = r ? PQresultErrorMessage(r) : "";
      if (why.empty()) why = PQerrorMessage(c);
      if (why.empty()) why = "no answer from PostgreSQL";
    }
    {
      std::lock_guard lock(mu_);
      // Given back after failures too, or the pool would shrink until callers wait forever. A
      // broken connection is reset by whoever takes it next.
      free_.push_back(c);
    }
    cv_.notify_one();
    if (!ok) {
      // No Result owns r yet, so it is freed by hand; its message was copied into why above.
      if (r) PQclear(r);
      // Separate types let callers tell a database that is gone from a statement it refused.
      if (lost || !r) throw StoreUnavailable("database unavailable: " + why);
      throw std::runtime_error("database: " + why);
    }
    return Result{r};
  }

  std::mutex mu_;
  std::condition_variable cv_;
  // The connections nobody is using, guarded by mu_. One taken out belongs to the borrowing call
  // alone.
  std::vector<PGconn*> free_;
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& connection) {
  // Returns only once all eight connections are open and the tables exist; otherwise the
  // constructor's exception passes through.
  return std::make_unique<PostgresStore>(connection);
}

}  // namespace alefba::server
