// alefba-server: the reference backend of the game (see --help).
#include <malloc.h>
#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <thread>

#include "server/admin.h"
#include "server/backend.h"
#include "server/http_server.h"

namespace {

// Turns the command line into one of two runs: serving the game over HTTP or, when the first word
// is admin, handing the remaining words to RunAdmin. One pass over the arguments fills the
// options, and a bad one ends the process through Fail before any database is opened. Serving then
// builds a chain of store, ranking, backend and server, in which later objects use earlier ones. A
// helper thread waits for SIGINT or SIGTERM and calls Stop, so that the blocking Serve returns and
// main can clean up.
const char* const kHelp =
    "alefba-server: the game's reference backend.\n"
    "\n"
    "  alefba-server [--listen HOST:PORT] [--db FILE | --db postgresql://...] [--redis HOST:PORT]\n"
    "                [--threads N] [--no-access-log] [LIMIT N]...\n"
    "      serves the game's endpoints over HTTP (default 127.0.0.1:8080, alefba-server.db).\n"
    "      --db      a SQLite file (made when missing; WAL mode), or a PostgreSQL connection "
    "string\n"
    "      --redis   rank children in Redis sorted sets (several server processes share them)\n"
    "      --threads event loops serving the connections (default: one per core)\n"
    "      HTTPS: put the server behind a TLS reverse proxy (nginx, Caddy) that forwards to it.\n"
    "      A request the database or Redis could not serve is answered 503 (try again later).\n"
    "      Limits (a request past one is answered 429 with Retry-After, a too large raise 422):\n"
    "      --coins-per-request N   most coins one scores write may add (default 500)\n"
    "      --coins-per-hour N      most coins a child may gain in an hour (default 2000)\n"
    "      --coins-first-write N   most coins a child new to the server may bring (default 50000)\n"
    "      --client-rate R --client-burst N     requests a second per client id (2, 30)\n"
    "      --address-rate R --address-burst N   requests a second per address (20, 200)\n"
    "      --reports-per-day N     start-up and install reports kept per address a day (500)\n"
    "  alefba-server admin [--db FILE] COMMAND ...\n"
    "      edits what the server answers with; 'alefba-server admin help' lists the commands.\n";

bool ParseHostPort(const std::string& text, std::string* host, int* port) {
  // Splitting at the last colon keeps colons inside the host: "::1:8080" gives host "::1" and port
  // 8080.
  auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string p = text.substr(colon + 1);
  // Five digits at most, so stoi cannot overflow; "99999" passes here and is turned down by the
  // range check below. Signs and spaces are refused as well, which stoi alone would accept.
  if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos)
    return false;
  int n = std::stoi(p);
  if (n < 0 || n > 65535) return false;
  *host = text.substr(0, colon);
  *port = n;
  return true;
}

// What sets the limit an option names; empty when it names none.
std::function<void(double)> LimitOption(alefba::server::Limits& l, const std::string& name) {
  // The setters write through a reference into l, so l must outlive the returned function. Whole
  // limits drop the fraction: 2.9 is stored as 2.
  auto whole = [](int64_t& f) { return [&f](double v) { f = int64_t(v); }; };
  auto real = [](double& f) { return [&f](double v) { f = v; }; };
  if (name == "--coins-per-request") return whole(l.coinsPerRequest);
  if (name == "--coins-per-hour") return whole(l.coinsPerHour);
  if (name == "--coins-first-write") return whole(l.coinsFirstWrite);
  if (name == "--client-rate") return real(l.clientPerSecond);
  if (name == "--client-burst") return real(l.clientBurst);
  if (name == "--address-rate") return real(l.addressPerSecond);
  if (name == "--address-burst") return real(l.addressBurst);
  if (name == "--reports-per-day") return whole(l.reportsPerAddressPerDay);
  return {};
}

// Returns the exit status as well as printing, so main can report and leave in one statement.
int Fail(const std::string& why) {
  std::cerr << "alefba-server: " << why << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace alefba::server;
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string db = "alefba-server.db", redis;
  bool admin = !args.empty() && args[0] == "admin";
  if (admin) args.erase(args.begin());

  HttpOptions http;
  Limits limits;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Steps i past the value it hands out, so the loop does not read that value as an option. Null
    // means the option was the last word; a still names the option itself, for the messages.
    auto value = [&](const char* what) -> const std::string* {
      if (i + 1 >= args.size()) return nullptr;
      (void)what;
      return &args[++i];
    };
    // After admin, a bare help counts only while no command word has been collected; later it is
    // passed on like any other word.
    if (a == "--help" || a == "-h" || (admin && a == "help" && rest.empty())) {
      std::cout << kHelp << (admin ? std::string("\n") + kAdminHelp : "");
      return 0;
    } else if (a == "--db") {
      auto v = value("--db");
      if (!v || v->empty())
        return Fail("--db needs a SQLite file or a postgresql:// connection string");
      db = *v;
    } else if (!admin && a == "--listen") {
      auto v = value("--listen");
      if (!v || !ParseHostPort(*v, &http.host, &http.port))
        return Fail("--listen needs HOST:PORT, e.g. 127.0.0.1:8080");
    } else if (!admin && a == "--redis") {
      auto v = value("--redis");
      std::string h;
      int p = 0;
      if (!v || !ParseHostPort(*v, &h, &p))
        return Fail("--redis needs HOST:PORT, e.g. 127.0.0.1:6379");
      redis = *v;
    } else if (!admin && a == "--threads") {
      auto v = value("--threads");
      if (!v || v->empty() || v->size() > 4 ||
          v->find_first_not_of("0123456789") != std::string::npos || std::stoi(*v) < 1)
        return Fail("--threads needs a whole number from 1 to 9999");
      http.threads = std::stoi(*v);
    } else if (auto limit = admin ? std::function<void(double)>() : LimitOption(limits, a)) {
      auto v = value(a.c_str());
      char* end = nullptr;
      // A missing or empty value becomes -1 and never reaches strtod, and the check below tests
      // for it before it looks at end. Text after the number, as in "12x", leaves end on the x.
      // The negated comparison also refuses NaN, and the upper bound keeps the cast to int64_t in
      // range.
      double n = v && !v->empty() ? std::strtod(v->c_str(), &end) : -1;
      if (!v || v->empty() || *end || !(n >= 0) || n > 1e12)
        return Fail(a + " needs a number from 0 up");
      limit(n);
    } else if (!admin && a == "--no-access-log") {
      http.accessLog = false;
    } else if (admin) {
      // Words not handled above go to RunAdmin in their order, including serving options such as
      // --listen, which are not read in admin mode.
      rest.push_back(a);
    } else {
      return Fail("unknown option \"" + a + "\" (see --help)");
    }
  }

  try {
    // Declared first and so destroyed last: backend holds references to the store and the ranking,
    // and server one to backend.
    auto store = OpenStore(db);
    if (admin) return RunAdmin(*store, rest, std::cout, std::cerr);

    auto ranking = redis.empty() ? MakeMemoryRanking() : MakeRedisRanking(redis);
    // With Redis the sorted sets are shared by the server processes; they are filled from the
    // database at start, and again by whichever process first finds them lost.
    Backend backend(*store, *ranking, std::chrono::seconds(1), limits);
    // Loading left its scratch memory with the allocator; the server keeps what it holds only.
    malloc_trim(0);
    HttpServer server(backend, http);
    std::string error;
    // Binding comes before the waiter thread starts, because returning with an unjoined
    // std::thread would terminate the process.
    if (!server.Bind(&error)) return Fail(error);

    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // Blocked before the waiter and the threads that follow are created, since they inherit this
    // mask. Without it a signal could kill the process by its default action instead of reaching
    // sigwait.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    std::thread waiter([&] {
      int sig = 0;
      sigwait(&stop, &sig);
      server.Stop();
    });
    // Prints the port really bound, which differs from http.port when that is 0. For PostgreSQL
    // only the word is shown, as a connection string can carry a password.
    std::cerr << "alefba-server: serving on " << http.host << ":" << server.Port() << " ("
              << (db.rfind("postgres", 0) == 0 ? "PostgreSQL" : db)
              << (redis.empty() ? "" : ", Redis " + redis) << ")\n";
    server.Serve();
    // Wakes the waiter when Serve returned without a signal; otherwise join would block for good.
    // The signal is blocked in that thread, so it is taken by sigwait or stays pending, and does
    // not end the process.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return 0;
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
