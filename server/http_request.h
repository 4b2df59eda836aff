// One HTTP/1.x request read from the front of a connection's bytes: the request line and the
// headers the server acts on, with hard limits, and nothing kept but views into the bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "server/backend.h"

namespace alefba::server {

struct HttpLimits {
  size_t headerBytes = 16 * 1024;  // request line and headers together
  size_t bodyBytes = 64 * 1024;
  int headers = 100;
};

struct HttpRequest {
  std::string_view method, target;  // into the parsed bytes
  int minorVersion = 1;             // HTTP/1.0 or HTTP/1.1
  bool keepAlive = true;
  bool expectContinue = false;  // the client waits for "100 Continue" before its body
  size_t headerBytes = 0;       // where the body starts
  size_t bodyBytes = 0;
};

enum class ParseState { Complete, Incomplete, Bad };

struct ParseResult {
  ParseState state = ParseState::Incomplete;
  int status = 0;        // the answer a bad request gets (400, 405, 413, 431, 501, 505...)
  const char* why = "";  // one line for the client
};

// Reads the request at the front of `bytes`. Complete once the request line, the headers and
// the whole body are there (the request spans headerBytes + bodyBytes); Incomplete when more
// bytes may complete it; Bad when no more bytes can. Headers alone being complete is reported
// in *headersDone (so a client that asked may be told to go on with its body).
ParseResult ParseRequest(std::string_view bytes, const HttpLimits& limits, HttpRequest* out,
                         bool* headersDone = nullptr);

// Splits a request target into its percent-decoded path and query values ('+' is a space in
// the query). Malformed escapes stay as they are; the backend checks every value.
void SplitTarget(std::string_view target, std::string* path, Query* query);

// `text` as it may stand in a log line: valid UTF-8 kept, control characters, backslashes and
// bytes that are not UTF-8 as \xNN, cut after `maxBytes` of input with "...".
std::string LoggableText(std::string_view text, size_t maxBytes);

}  // namespace alefba::server
