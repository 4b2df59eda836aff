// A request as alefba-server's endpoints take it once the HTTP layer has read it: a GET's target
// (path and query, every endpoint) or a POST's body (the analytics collector), against an
// in-memory database. The first byte picks the method.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "server/backend.h"
#include "server/http_request.h"

namespace {

using namespace alefba::server;

struct Server {
  std::unique_ptr<Store> store = OpenSqliteStore(":memory:");
  std::unique_ptr<Ranking> ranking = MakeMemoryRanking();
  std::unique_ptr<Backend> backend;
  Server() {
    store->SetValue("version", "2.1");
    store->PutAppEntry("7", R"({"id":"7"})");
    store->Seed("7", 20, 1);
    backend = std::make_unique<Backend>(*store, *ranking, std::chrono::milliseconds(0));
  }
};

void Judge(const Answer& a) {
  if (a.status < 200 || a.status > 599) __builtin_trap();
  if (a.status == 200 && a.contentType.rfind("application/json", 0) == 0 &&
      !nlohmann::json::accept(a.body))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Made again now and then, so what the inputs write does not pile up over a long run.
  static std::unique_ptr<Server> server;
  static unsigned inputs = 0;
  if (!server || ++inputs % 4096 == 0) {
    server.reset();
    server = std::make_unique<Server>();
  }
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    Judge(server->backend->HandlePost("/analytics/batch", std::string(rest)));
    return 0;
  }
  std::string path;
  Query query;
  SplitTarget(rest, &path, &query);
  Answer a = server->backend->Handle(path, query);
  Judge(a);
  // What a scores answer says of the child, the ranking says too.
  if (path == "/api/scores" && a.status == 200) {
    auto j = nlohmann::json::parse(a.body, nullptr, false);
    auto app = query.find("application_id"), mobile = query.find("mobile");
    if (j.is_discarded() || app == query.end() || mobile == query.end() || query.count("child") ||
        query.count("client_id"))
      return 0;
    int64_t rank = server->ranking->Rank(app->second, mobile->second);
    if (j["interData"][0]["mySelf"] != std::to_string(rank)) __builtin_trap();
  }
  return 0;
}
