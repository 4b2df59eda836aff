// The request parser on its own: what it takes, what it refuses with which status, and that
// bytes arriving one at a time read the same as bytes arriving at once.
#include "server/http_request.h"

#include <gtest/gtest.h>

#include "tests/support/param_name.h"

namespace alefba::server {
namespace {

using namespace std::string_literals;

// Checks ParseRequest and SplitTarget on plain strings, without a socket. A table pairs raw bytes
// with the expected state and, for refusals, the status; one parameterised test parses each entry
// whole and then in growing prefixes, always from the first byte. The tests after it look at what
// a successful parse fills in, above all the byte counts by which a caller finds the next
// pipelined request. The last one takes a request target apart into a decoded path and query.
struct Case {
  const char* what;
  std::string bytes;
  ParseState state;
  int status;  // for Bad
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A status of 0 goes with entries that are not refused, where it is not compared. Sizes are chosen
// to pass the default limits: 65537 is 64 KB plus one, and 8200 empty lines make 16,400 bytes. Too
// long a request line gives 414 but too long headers give 431. The entry with a NUL uses the s
// suffix, since a plain literal would end at that byte.
const Case kCases[] = {
    {"plain get", "GET /api/scores?a=1 HTTP/1.1\r\nHost: x\r\n\r\n", ParseState::Complete, 0},
    {"bare LF lines", "GET / HTTP/1.1\nHost: x\n\n", ParseState::Complete, 0},
    {"empty lines before", "\r\n\r\nGET / HTTP/1.1\r\n\r\n", ParseState::Complete, 0},
    {"post with body", "POST /analytics/batch HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello",
     ParseState::Complete, 0},
    {"same length twice", "POST / HTTP/1.1\r\nContent-Length: 2\r\ncontent-length: 2\r\n\r\nhi",
     ParseState::Complete, 0},
    {"body not all there", "POST / HTTP/1.1\r\nContent-Length: 9\r\n\r\nhello",
     ParseState::Incomplete, 0},
    {"headers not ended", "GET / HTTP/1.1\r\nHost: x\r\n", ParseState::Incomplete, 0},
    {"request line only", "GET / HTTP/1.1", ParseState::Incomplete, 0},
    {"no version", "GET /\r\n\r\n", ParseState::Bad, 400},
    {"garbage line", "HELLO\r\n\r\n", ParseState::Bad, 400},
    {"two spaces", "GET  / HTTP/1.1\r\n\r\n", ParseState::Bad, 400},
    {"target not a path", "GET api HTTP/1.1\r\n\r\n", ParseState::Bad, 400},
    {"control byte in target", std::string("GET /a\x01 HTTP/1.1\r\n\r\n"), ParseState::Bad, 400},
    {"method not a token", "G(T / HTTP/1.1\r\n\r\n", ParseState::Bad, 400},
    {"lowercase version", "GET / http/1.1\r\n\r\n", ParseState::Bad, 400},
    {"version two", "GET / HTTP/2.0\r\n\r\n", ParseState::Bad, 505},
    {"header without colon", "GET / HTTP/1.1\r\nHost x\r\n\r\n", ParseState::Bad, 400},
    {"space before colon", "GET / HTTP/1.1\r\nHost : x\r\n\r\n", ParseState::Bad, 400},
    {"folded header", "GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n", ParseState::Bad, 400},
    {"NUL in a value", "GET / HTTP/1.1\r\nA: b\0c\r\n\r\n"s, ParseState::Bad, 400},
    {"CR inside a line", "GET / HTTP/1.1\r\nA: b\rc\r\n\r\n", ParseState::Bad, 400},
    {"length not a number", "POST / HTTP/1.1\r\nContent-Length: 5x\r\n\r\n", ParseState::Bad, 400},
    {"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", ParseState::Bad, 400},
    {"empty length", "POST / HTTP/1.1\r\nContent-Length:\r\n\r\n", ParseState::Bad, 400},
    {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
     ParseState::Bad, 400},
    {"huge length", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999\r\n\r\n", ParseState::Bad,
     413},
    {"body over 64 KB", "POST / HTTP/1.1\r\nContent-Length: 65537\r\n\r\n", ParseState::Bad, 413},
    {"chunked body", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
     ParseState::Bad, 501},
    {"unknown expectation", "POST / HTTP/1.1\r\nExpect: 200-ok\r\n\r\n", ParseState::Bad, 417},
    {"request line too long", "GET /" + std::string(17000, 'a') + " HTTP/1.1\r\n\r\n",
     ParseState::Bad, 414},
    {"headers too large", "GET / HTTP/1.1\r\nA: " + std::string(17000, 'a') + "\r\n\r\n",
     ParseState::Bad, 431},
    {"too many headers", "GET / HTTP/1.1\r\n" + Repeat("A: b\r\n", 101) + "\r\n", ParseState::Bad,
     431},
    {"endless empty lines", Repeat("\r\n", 8200), ParseState::Bad, 414},
};

class ParseCases : public ::testing::TestWithParam<Case> {};

TEST_P(ParseCases, WholeAndByteByByteAlike) {
  const Case& c = GetParam();
  HttpRequest req;
  ParseResult whole = ParseRequest(c.bytes, HttpLimits{}, &req);
  EXPECT_EQ(whole.state, c.state) << whole.why;
  // The status is compared only for refusals; in other states it carries no expectation.
  if (c.state == ParseState::Bad) EXPECT_EQ(whole.status, c.status) << whole.why;
  // The two counts together are the bytes the request takes up, so they can never exceed what was
  // passed in.
  if (whole.state == ParseState::Complete)
    EXPECT_LE(req.headerBytes + req.bodyBytes, c.bytes.size());
  // Every shorter prefix waits for more, or is already refused for the same reason.
  for (size_t n = 0; n < c.bytes.size(); ++n) {
    ParseResult part = ParseRequest(std::string_view(c.bytes).substr(0, n), HttpLimits{}, &req);
    if (part.state == ParseState::Bad) {
      EXPECT_EQ(whole.state, ParseState::Bad) << "at byte " << n << ": " << part.why;
      EXPECT_EQ(part.status, whole.status) << "at byte " << n;
      // The first refusal settles the case, so longer prefixes are not tried.
      break;
    }
    // A prefix must not be Complete either. An entry expected to be Complete therefore has to end
    // exactly with its request: bytes after it would make this line fail.
    ASSERT_EQ(part.state, ParseState::Incomplete) << "at byte " << n;
  }
}

// Each entry of kCases becomes a test of its own, so a new line in the table is all a new case
// needs.
INSTANTIATE_TEST_SUITE_P(Requests, ParseCases, ::testing::ValuesIn(kCases),
                         test_support::NameByWhat());

TEST(ParseRequest, ReadsTheFieldsTheServerActsOn) {
  struct Expect {
    const char* what;
    std::string bytes;
    bool keepAlive, expectContinue;
    size_t body;
  };
  // The mixed case in "Close" and "100-Continue" shows that these values are matched without
  // regard to case, and "te, close" that the option is found inside a list. Without a Connection
  // header, 1.1 stays open and 1.0 closes.
  const Expect cases[] = {
      {"1.1 keeps alive", "GET / HTTP/1.1\r\n\r\n", true, false, 0},
      {"1.1 close", "GET / HTTP/1.1\r\nConnection: Close\r\n\r\n", false, false, 0},
      {"1.1 close among options", "GET / HTTP/1.1\r\nConnection: te, close\r\n\r\n", false, false,
       0},
      {"1.0 closes", "GET / HTTP/1.0\r\n\r\n", false, false, 0},
      {"1.0 keep-alive", "GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true, false, 0},
      {"continue", "POST / HTTP/1.1\r\nExpect: 100-Continue\r\nContent-Length: 3\r\n\r\nabc", true,
       true, 3},
  };
  for (const Expect& e : cases) {
    HttpRequest req;
    ASSERT_EQ(ParseRequest(e.bytes, HttpLimits{}, &req).state, ParseState::Complete) << e.what;
    EXPECT_EQ(req.keepAlive, e.keepAlive) << e.what;
    EXPECT_EQ(req.expectContinue, e.expectContinue) << e.what;
    EXPECT_EQ(req.bodyBytes, e.body) << e.what;
    // Nothing follows the request in these cases, so the two counts must add up to the whole
    // input.
    EXPECT_EQ(req.headerBytes + req.bodyBytes, e.bytes.size()) << e.what;
  }
  // Two pipelined requests: the first ends where the second begins.
  std::string two = "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n";
  HttpRequest req;
  ASSERT_EQ(ParseRequest(two, HttpLimits{}, &req).state, ParseState::Complete);
  EXPECT_EQ(req.target, "/a");
  // The first request is 19 bytes long and has no body, so skipping its headerBytes is enough;
  // with a body, bodyBytes would have to be skipped as well. The same req is used again and must
  // now hold the second target.
  ASSERT_EQ(ParseRequest(std::string_view(two).substr(req.headerBytes), HttpLimits{}, &req).state,
            ParseState::Complete);
  EXPECT_EQ(req.target, "/b");
  // Headers done, body to come: the server may tell the client to go on.
  bool headersDone = false;
  EXPECT_EQ(ParseRequest("POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n",
                         HttpLimits{}, &req, &headersDone)
                .state,
            ParseState::Incomplete);
  EXPECT_TRUE(headersDone);
  // The field is already filled in although the result is Incomplete, which is what lets a caller
  // act on it before the body arrives.
  EXPECT_TRUE(req.expectContinue);
}

TEST(SplitTarget, DecodesPathAndQueryValues) {
  std::string path;
  Query q;
  // The query is split before it is decoded, so %26 and %3D become & and = inside the name. "age="
  // and "flag" both give an empty value, "k=a=b" splits at its first equals sign, and the broken
  // escapes in "%zz%4" stay as they are.
  SplitTarget("/texts/a%20b?name=%D8%B9%D9%84%DB%8C+%26+x%3D%3F&age=&flag&=orphan&bad=%zz%4&&k=a=b",
              &path, &q);
  EXPECT_EQ(path, "/texts/a b");
  EXPECT_EQ(q.find("name")->second, "علی & x=?");
  EXPECT_EQ(q.find("age")->second, "");
  EXPECT_EQ(q.find("flag")->second, "");
  EXPECT_EQ(q.find("bad")->second, "%zz%4");
  EXPECT_EQ(q.find("k")->second, "a=b");
  // "=orphan" has no key and the piece between the two ampersands is empty, so neither is stored.
  // That leaves five keys: name, age, flag, bad and k.
  EXPECT_EQ(q.count(""), 0u);
  EXPECT_EQ(q.size(), 5u);
  path.clear();
  SplitTarget("/a+b", &path, &q);
  EXPECT_EQ(path, "/a+b") << "a plus is a space in the query only";
}

TEST(LoggableText, KeepsValidUtf8AndEscapesTheRest) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"/texts/hello", "/texts/hello"},
      {"/texts/\u0633\u0644\u0627\u0645", "/texts/\u0633\u0644\u0627\u0645"},
      {"/a\xff\xfe"
       "b",
       "/a\\xff\\xfeb"},
      {"/cut\xd8", "/cut\\xd8"},                    // a sequence cut short
      {"/over\xc0\xaf", "/over\\xc0\\xaf"},         // an overlong slash
      {"/sur\xed\xa0\x80", "/sur\\xed\\xa0\\x80"},  // a UTF-16 surrogate
      {"/line\n1\r\\", "/line\\x0a1\\x0d\\x5c"},    // no forged lines
      {"/c1\xc2\x85", "/c1\\xc2\\x85"},             // a C1 control (next line)
  };
  for (const Case& c : cases) EXPECT_EQ(LoggableText(c.in, 100), c.out) << c.in;
  EXPECT_EQ(LoggableText("abcdef", 3), "abc...");
}

}  // namespace
}  // namespace alefba::server
