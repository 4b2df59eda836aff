// A request read by alefba-server's HTTP layer: any bytes, whole or cut short, one request or
// several pipelined, with small limits so the fuzzer reaches them.
#include <cstdint>
#include <string>
#include <string_view>

#include "server/http_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace alefba::server;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  HttpLimits limits;
  limits.headerBytes = 512;
  limits.bodyBytes = 256;
  limits.headers = 8;

  HttpRequest req;
  const ParseResult whole = ParseRequest(bytes, limits, &req);
  if (whole.state == ParseState::Bad && (whole.status < 400 || whole.status > 599))
    __builtin_trap();
  if (whole.state == ParseState::Complete) {
    if (req.headerBytes + req.bodyBytes > size || req.headerBytes > limits.headerBytes ||
        req.bodyBytes > limits.bodyBytes || req.target.empty() || req.method.empty())
      __builtin_trap();
    std::string path;
    Query query;
    SplitTarget(req.target, &path, &query);
    if (path.size() > req.target.size()) __builtin_trap();
  }
  // Cut short anywhere, the bytes wait for more or are refused for the same reason.
  if (size > 0) {
    size_t cut = data[0] % size;
    HttpRequest part;
    ParseResult p = ParseRequest(bytes.substr(0, cut), limits, &part);
    if (p.state == ParseState::Bad && (whole.state != ParseState::Bad || p.status != whole.status))
      __builtin_trap();
    if (p.state == ParseState::Complete &&
        (whole.state != ParseState::Complete || part.headerBytes != req.headerBytes))
      __builtin_trap();
  }
  // Pipelined: each request starts where the last one ended.
  std::string_view rest = bytes;
  for (int i = 0; i < 64 && ParseRequest(rest, limits, &req).state == ParseState::Complete; ++i) {
    size_t used = req.headerBytes + req.bodyBytes;
    if (used == 0 || used > rest.size()) __builtin_trap();
    rest.remove_prefix(used);
  }
  std::string path;
  Query query;
  SplitTarget(bytes, &path, &query);
  return 0;
}
