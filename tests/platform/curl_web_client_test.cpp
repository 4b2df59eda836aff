/*
 * Runs the web client through real transfers against a local HTTP server, then holds the in-memory
 * fake to the same rules. A request is started with Get, moves forward as Poll is called, and is
 * read through its shared handle once IsDone is true. PollUntilDone drives that loop under a
 * deadline, and Fetch wraps it for a single address. The rule that turns a status and a transport
 * error into a response is also checked alone, with no transfer. Routes live on the test's own
 * server and must be set before the request that needs them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "online/web_address.h"
#include "platform/fake_web_client.h"
#include "platform/web_client.h"
#include "tests/support/local_http_server.h"

namespace alefba {
namespace {

using namespace std::chrono_literals;
using test_support::LocalHttpServer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Polls as the frame loop does, until every request is done or the deadline passes, so a broken
// client fails the test instead of hanging it. `order` receives the indexes in completion order.
bool PollUntilDone(WebClient& client, const std::vector<std::shared_ptr<WebRequest>>& requests,
                   std::vector<size_t>* order = nullptr,
                   std::chrono::milliseconds deadline = 5000ms) {
  // The steady clock does not jump when the wall clock is set, so the deadline holds.
  const auto end = std::chrono::steady_clock::now() + deadline;
  // IsDone stays true on later passes, so this keeps an index from entering the order twice.
  std::vector<bool> seen(requests.size(), false);
  while (std::chrono::steady_clock::now() < end) {
    client.Poll();
    // Starting from true means an empty request list succeeds after one Poll.
    bool all = true;
    for (size_t i = 0; i < requests.size(); ++i) {
      // Requests found done in the same pass are recorded by index, so the order is only as fine
      // as one pass. Tests that check it need answers spaced well beyond the 2 ms sleep.
      if (requests[i]->IsDone() && !seen[i]) {
        seen[i] = true;
        if (order != nullptr) order->push_back(i);
      }
      all = all && requests[i]->IsDone();
    }
    if (all) return true;
    std::this_thread::sleep_for(2ms);
  }
  // The deadline passed, so some requests may still be under way and their responses must not be
  // relied on.
  return false;
}

TEST(JudgeWebResponseTest, OnlyASuccessStatusIsAnAnswer) {
  struct Case {
    long status;
    const char* transportError;
    bool failed;
    const char* body;  // what the caller gets from the body "page"
  };
  // The cases sit on both sides of the 200 to 299 range. A bad status fails but keeps the page,
  // while a transport error fails and empties the body, even beside status 200. Status 0 fails
  // even with no error text.
  const Case cases[] = {
      {200, "", false, "page"},     {204, "", false, "page"}, {299, "", false, "page"},
      {199, "", true, "page"},      {304, "", true, "page"},  {399, "", true, "page"},
      {400, "", true, "page"},      {404, "", true, "page"},  {500, "", true, "page"},
      {503, "", true, "page"},      {0, "", true, "page"},    {0, "refused", true, ""},
      {200, "timed out", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "status " << c.status << " error '" << c.transportError << "'");
    const WebResponse r = JudgeWebResponse(c.status, "page", c.transportError);
    EXPECT_EQ(r.failed, c.failed);
    EXPECT_EQ(r.body, c.body);
    // The status is passed on unjudged: the "timed out" case still reports 200 although it failed.
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.error, c.transportError);
  }
}

class CurlWebClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // server.
    ASSERT_TRUE(server_.Ok());
    server_.Route("/ok", 200, "hello");
    server_.Route("/missing", 404, "page not here");
    server_.Route("/broken", 500, "server broke");
  }

  // The path brings its own leading slash: At("/log") reaches the server as exactly "/log".
  std::string At(const std::string& path) const { return server_.BaseUrl() + path; }

  // Checks use EXPECT because ASSERT cannot return from a function with a result. If the deadline
  // passes, the caller gets a default response instead of reading an unfinished one.
  WebResponse Fetch(const std::string& url, RequestKind kind) {
    auto request = client_->Get(url, kind);
    EXPECT_TRUE(PollUntilDone(*client_, {request})) << url;
    EXPECT_EQ(request->Url(), url);
    EXPECT_EQ(request->Kind(), kind);
    return request->IsDone() ? request->Response() : WebResponse{};
  }

  // Declared before the client, so it is destroyed after it: the client closes its transfers while
  // the server still exists.
  LocalHttpServer server_;
  // The 3 s limit is shorter than PollUntilDone's 5 s, so a stuck transfer ends by the client's
  // own rule before the helper gives up.
  std::unique_ptr<WebClient> client_ = MakeCurlWebClient({3000ms, ""});
};

TEST_F(CurlWebClientTest, EveryKindFailsOnAnErrorStatusOverRealTransfers) {
  // Nothing listens on this port, so the connection itself fails. That gives the transport cases:
  // status 0, no body and an error text.
  const std::string refused = "http://127.0.0.1:" + std::to_string(test_support::UnusedLocalPort());
  struct Case {
    std::string url;
    RequestKind kind;
    bool failed;
    long status;
    std::string body;
    bool transportError;
  };
  // The request kind must not change the verdict. A 404 or 500 page stays readable in the body
  // although the request failed.
  const Case cases[] = {
      {At("/ok"), RequestKind::Text, false, 200, "hello", false},
      {At("/ok"), RequestKind::Buffered, false, 200, "hello", false},
      {At("/ok"), RequestKind::Image, false, 200, "hello", false},
      {At("/missing"), RequestKind::Text, true, 404, "page not here", false},
      {At("/missing"), RequestKind::Image, true, 404, "page not here", false},
      {At("/missing"), RequestKind::Buffered, true, 404, "page not here", false},
      {At("/broken"), RequestKind::Text, true, 500, "server broke", false},
      {At("/broken"), RequestKind::Buffered, true, 500, "server broke", false},
      {refused + "/ok", RequestKind::Text, true, 0, "", true},
      {refused + "/ok", RequestKind::Buffered, true, 0, "", true},
      {refused + "/ok", RequestKind::Image, true, 0, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.url << " kind " << static_cast<int>(c.kind));
    const WebResponse r = Fetch(c.url, c.kind);
    EXPECT_EQ(r.failed, c.failed);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
    // The error text is kept for transport trouble: a 404 fails with an empty error, a refused
    // connection with a filled one.
    EXPECT_EQ(r.error.empty(), !c.transportError) << r.error;
  }
}

TEST_F(CurlWebClientTest, RequestIsNotDoneBeforeAPoll) {
  auto request = client_->Get(At("/ok"), RequestKind::Text);
  EXPECT_FALSE(request->IsDone());
  // A request counts as pending from Get on, before any Poll has touched it.
  EXPECT_EQ(client_->Pending(), 1u);
  ASSERT_TRUE(PollUntilDone(*client_, {request}));
  EXPECT_EQ(client_->Pending(), 0u);
}

TEST_F(CurlWebClientTest, PollDoesNotWaitForASlowAnswer) {
  // If Poll blocked, this one call would run into the client's time limit and end the request.
  server_.Route("/held", 200, "late", 10000ms);
  // The answer is held for 10 s, five times this limit, so no real answer can arrive during the
  // single Poll below.
  auto client = MakeCurlWebClient({2000ms, ""});
  auto request = client->Get(At("/held"), RequestKind::Text);
  client->Poll();
  EXPECT_FALSE(request->IsDone());
  EXPECT_EQ(client->Pending(), 1u);
}

TEST_F(CurlWebClientTest, SlowAnswerBeyondTheTimeLimitFails) {
  server_.Route("/slow", 200, "too late", 3000ms);
  // With 150 ms allowed and the answer 3 s away, the limit must end both requests, well inside
  // PollUntilDone's 5 s.
  auto client = MakeCurlWebClient({150ms, ""});
  auto text = client->Get(At("/slow"), RequestKind::Text);
  auto buffered = client->Get(At("/slow"), RequestKind::Buffered);
  ASSERT_TRUE(PollUntilDone(*client, {text, buffered}));
  for (const auto& request : {text, buffered}) {
    EXPECT_TRUE(request->Response().failed);
    EXPECT_THAT(request->Response().error, Not(IsEmpty()));
    EXPECT_THAT(request->Response().body, IsEmpty());
  }
}

TEST_F(CurlWebClientTest, ConcurrentRequestsCompleteInTheirOwnOrder) {
  // The delays lie at least 100 ms apart, far more than the 2 ms between polls, so each completion
  // should fall in a pass of its own.
  server_.Route("/slow", 200, "slow body", 250ms);
  server_.Route("/medium", 200, "medium body", 100ms);
  server_.Route("/fast", 200, "fast body");
  const std::vector<std::shared_ptr<WebRequest>> requests = {
      client_->Get(At("/slow"), RequestKind::Text),
      client_->Get(At("/medium"), RequestKind::Buffered),
      client_->Get(At("/fast"), RequestKind::Text),
  };
  EXPECT_EQ(client_->Pending(), 3u);
  std::vector<size_t> order;
  ASSERT_TRUE(PollUntilDone(*client_, requests, &order));
  // The slowest was started first, so 2, 1, 0 is the reverse of the starting order. A client that
  // ran its requests one after another would give 0, 1, 2.
  EXPECT_THAT(order, ElementsAre(2, 1, 0));
  EXPECT_EQ(requests[0]->Response().body, "slow body");
  EXPECT_EQ(requests[1]->Response().body, "medium body");
  EXPECT_EQ(requests[2]->Response().body, "fast body");
  EXPECT_EQ(client_->Pending(), 0u);
}

// Splits a received query into its pairs, decoding each part, in the order received.
std::vector<std::pair<std::string, std::string>> ParseQuery(const std::string& target) {
  std::vector<std::pair<std::string, std::string>> pairs;
  const size_t mark = target.find('?');
  // A target with no question mark has no query and gives no pairs.
  if (mark == std::string::npos) return pairs;
  const std::string query = target.substr(mark + 1);
  size_t start = 0;
  // The bound includes the end itself, so a trailing "&" still yields a last, empty pair: for
  // "a=1&" the second round starts at 4, the size, and then stops at 5.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    // Only the first equals sign splits a pair; later ones stay in the value.
    const size_t equals = pair.find('=');
    // Decoding comes after splitting, so an encoded "&" or "=" cannot break a pair apart. The
    // marker text tells "where", which has no equals sign, from "where=", whose value is empty.
    pairs.emplace_back(test_support::PercentDecode(pair.substr(0, equals)),
                       equals == std::string::npos
                           ? std::string("<no equals sign>")
                           : test_support::PercentDecode(pair.substr(equals + 1)));
    start = end + 1;
  }
  return pairs;
}

TEST_F(CurlWebClientTest, QueryValuesArriveExactlyAsTyped) {
  server_.Route("/service/addPhone.php", 200, "ok");
  // These values hold characters that mean something in an address. Sent raw, "&" would start a
  // new pair, "#" would cut off the rest, and "%" or "+" could be decoded into something else.
  const std::vector<QueryPair> query = {
      {"clientid", "a&b=c"},    {"mobile", "?0912 345 6789"},
      {"name", "علی رضا"},      {"where", ""},
      {"sum", "1+1=2"},         {"rate", "100%"},
      {"path", "/x/../y#frag"},
  };
  const std::string url = BuildAddress(server_.BaseUrl(), "/service/addPhone.php", query);
  const WebResponse r = Fetch(url, RequestKind::Buffered);
  ASSERT_FALSE(r.failed) << r.error;

  const std::vector<std::string> received = server_.Requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_TRUE(received[0].starts_with("/service/addPhone.php?")) << received[0];
  std::vector<std::pair<std::string, std::string>> expected;
  for (const QueryPair& pair : query) expected.emplace_back(pair.key, pair.value);
  // Comparing the whole lists also checks that the pairs keep their order and that none is added
  // or lost.
  EXPECT_EQ(ParseQuery(received[0]), expected);
  // The empty value still sends its key and equals sign.
  EXPECT_NE(received[0].find("&where=&"), std::string::npos) << received[0];
}

TEST_F(CurlWebClientTest, FollowsRedirectsButNotForever) {
  server_.Redirect("/old", "/ok");
  // This route points at itself, so only the client's own redirect limit can end the fetch.
  server_.Redirect("/loop", "/loop");
  const WebResponse moved = Fetch(At("/old"), RequestKind::Text);
  EXPECT_FALSE(moved.failed) << moved.error;
  EXPECT_EQ(moved.body, "hello");

  const WebResponse loop = Fetch(At("/loop"), RequestKind::Text);
  EXPECT_TRUE(loop.failed);
  EXPECT_THAT(loop.error, Not(IsEmpty()));
  // "/old" and "/ok", then "/loop" once plus at most five redirects.
  EXPECT_LE(server_.Requests().size(), 2u + 1u + 5u);
}

TEST_F(CurlWebClientTest, OnlyWebAddressesAreFetched) {
  // The first address here is plain web and only the redirect leaves it, so the rule has to hold
  // for redirect targets as well as for the address passed to Get.
  server_.Redirect("/to-file", "file:///etc/hostname");
  for (const std::string& url :
       {At("/to-file"), std::string("file:///etc/hostname"), std::string("not an address")}) {
    SCOPED_TRACE(url);
    const WebResponse r = Fetch(url, RequestKind::Buffered);
    EXPECT_TRUE(r.failed);
    EXPECT_THAT(r.error, Not(IsEmpty()));
    // An empty body shows that nothing of the local file came through.
    EXPECT_THAT(r.body, IsEmpty());
  }
}

TEST_F(CurlWebClientTest, BodyWorkRunsOffTheMainThreadOnlyForAnAnswer) {
  struct Seen {
    // The work raises this atomic count last. Once the test has read 1 from it, the plain thread
    // and body fields written before it can be read without a race.
    std::atomic<int> runs{0};
    std::thread::id thread;
    std::string body;
  };
  // Shared ownership keeps the record alive for as long as a copy of the work exists, even if the
  // test ends early.
  auto seen = std::make_shared<Seen>();
  auto work = [seen](const std::string& body) {
    std::this_thread::sleep_for(30ms);  // long enough that a Poll sees it still running
    seen->thread = std::this_thread::get_id();
    seen->body = body;
    ++seen->runs;
  };
  auto ok = client_->Get(At("/ok"), RequestKind::Buffered, work);
  auto broken = client_->Get(At("/broken"), RequestKind::Buffered, work);
  // -1 means not yet taken. The count is caught on the first pass that finds the request done,
  // because a later reading could not show whether the work ran before or after completion.
  int runsWhenDone = -1;
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (!(ok->IsDone() && broken->IsDone()) && std::chrono::steady_clock::now() < end) {
    client_->Poll();
    if (ok->IsDone() && runsWhenDone < 0) runsWhenDone = seen->runs;
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_TRUE(ok->IsDone() && broken->IsDone());
  EXPECT_EQ(runsWhenDone, 1) << "the request is done only once its work has run";
  EXPECT_EQ(seen->runs, 1) << "the 500 page is no answer, so no work runs on it";
  EXPECT_NE(seen->thread, std::this_thread::get_id());
  EXPECT_EQ(seen->body, "hello");
  EXPECT_EQ(ok->Response().body, "hello");
  EXPECT_TRUE(broken->Response().failed);
  EXPECT_EQ(client_->Pending(), 0u);
}

TEST_F(CurlWebClientTest, ClosingTheClientWaitsForBodyWorkUnderWay) {
  // The flag is shared with the work, so it stays valid on whichever thread writes it.
  auto finished = std::make_shared<std::atomic<bool>>(false);
  auto request = client_->Get(At("/ok"), RequestKind::Text, [finished](const std::string&) {
    std::this_thread::sleep_for(100ms);
    *finished = true;
  });
  const auto end = std::chrono::steady_clock::now() + 5s;
  // Waits until the server has seen the request, so the close below meets a transfer that has
  // really begun.
  while (server_.Requests().empty() && std::chrono::steady_clock::now() < end) {
    client_->Poll();
    std::this_thread::sleep_for(2ms);
  }
  // Transfer done and work started, or still under way: either way the close ends the request.
  for (int i = 0; i < 20; ++i) client_->Poll(), std::this_thread::sleep_for(2ms);
  // The polls above take about 40 ms and the work sleeps for 100 ms, so the close will usually
  // find the work still running.
  client_.reset();
  EXPECT_TRUE(request->IsDone());
  // A transfer cut short by the close may fail without running its work. If the request succeeded,
  // the work must have finished before the close returned.
  if (!request->Response().failed) EXPECT_TRUE(*finished);
}

TEST_F(CurlWebClientTest, DroppedRequestStillRunsSafelyToItsEnd) {
  server_.Route("/log", 200, "logged", 50ms);
  client_->Get(At("/log"), RequestKind::Buffered);  // the handle is dropped at once
  const auto end = std::chrono::steady_clock::now() + 5s;
  // With the handle gone, Pending is the only sign of the request left to wait on. It reaches 0
  // only if the client itself keeps the request alive to its end.
  while (client_->Pending() > 0 && std::chrono::steady_clock::now() < end) {
    client_->Poll();
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(client_->Pending(), 0u);
  EXPECT_THAT(server_.Requests(), ElementsAre("/log"));
}

TEST_F(CurlWebClientTest, ClosingTheClientEndsItsRequests) {
  server_.Route("/held", 200, "late", 10000ms);
  auto request = client_->Get(At("/held"), RequestKind::Text);
  client_->Poll();
  // The handle outlives the client. Closing must mark the request done and failed, or code waiting
  // on the handle would wait forever.
  client_.reset();
  ASSERT_TRUE(request->IsDone());
  EXPECT_TRUE(request->Response().failed);
  EXPECT_THAT(request->Response().error, Not(IsEmpty()));
}

TEST_F(CurlWebClientTest, GetStatusNowBlocksAndReportsTheStatus) {
  server_.Route("/slow", 200, "late", 3000ms);
  const std::string refused = "http://127.0.0.1:" + std::to_string(test_support::UnusedLocalPort());
  // No Poll is called in this test: GetStatusNow carries its transfer through by itself, under the
  // limit passed to it.
  EXPECT_EQ(client_->GetStatusNow(At("/ok"), 2000ms), 200);
  EXPECT_EQ(client_->GetStatusNow(At("/missing"), 2000ms), 404);
  EXPECT_EQ(client_->GetStatusNow(refused + "/ok", 2000ms), 0);
  // A timeout gives 0, just as the refused connection does, so callers cannot tell the two apart.
  // A 404 comes back as 404.
  EXPECT_EQ(client_->GetStatusNow(At("/slow"), 150ms), 0);
  EXPECT_EQ(client_->Pending(), 0u);
}

TEST(CurlWebClientCaTest, UnreadableExtraCaFileLeavesPlainWebWorking) {
  LocalHttpServer server;
  ASSERT_TRUE(server.Ok());
  server.Route("/ok", 200, "hello");
  // The path names no existing file. Making the client must still succeed, and http transfers need
  // no certificates.
  auto client = MakeCurlWebClient({3000ms, "/nonexistent/extra-ca.pem"});
  auto request = client->Get(server.BaseUrl() + "/ok", RequestKind::Text);
  ASSERT_TRUE(PollUntilDone(*client, {request}));
  EXPECT_EQ(request->Response().body, "hello");
}

TEST(CurlWebClientTlsTest, SecureAddressToAPlainServerFails) {
  LocalHttpServer server;
  ASSERT_TRUE(server.Ok());
  server.Route("/ok", 200, "hello");
  auto client = MakeCurlWebClient({3000ms, ""});
  // The server speaks plain HTTP, so the TLS handshake fails. The client must not fall back to the
  // plain answer waiting on the same port.
  auto request =
      client->Get("https://127.0.0.1:" + std::to_string(server.Port()) + "/ok", RequestKind::Text);
  ASSERT_TRUE(PollUntilDone(*client, {request}));
  EXPECT_TRUE(request->Response().failed);
  EXPECT_THAT(request->Response().body, IsEmpty());
}

// The fake keeps the same rules, so code tested against it behaves the same on the real client.
class FakeWebClientTest : public ::testing::Test {
 protected:
  FakeWebClient fake_;
};

TEST_F(FakeWebClientTest, CompletesOnTheNextPollAndRecordsEveryAddress) {
  fake_.Answer("http://media/zarvesh/cliptime.php", 200, " 12.5 ");
  auto request = fake_.Get("http://media/zarvesh/cliptime.php", RequestKind::Text);
  EXPECT_FALSE(request->IsDone());
  EXPECT_EQ(fake_.Pending(), 1u);
  fake_.Poll();
  ASSERT_TRUE(request->IsDone());
  EXPECT_EQ(request->Response().body, " 12.5 ");
  EXPECT_EQ(fake_.Pending(), 0u);

  // This request stays unfinished to the end of the test, because the blocking call after it
  // answers only itself and does not stand in for a Poll.
  auto later = fake_.Get("http://media/other", RequestKind::Image);
  EXPECT_EQ(fake_.GetStatusNow("http://media/zarvesh/cliptime.php", 100ms), 200);
  // Blocking and polled calls share one record in call order, and a repeated address is listed
  // again.
  EXPECT_THAT(fake_.Urls(), ElementsAre("http://media/zarvesh/cliptime.php", "http://media/other",
                                        "http://media/zarvesh/cliptime.php"));
  EXPECT_TRUE(fake_.Calls()[2].blocking);
  EXPECT_EQ(fake_.Calls()[1].kind, RequestKind::Image);
  EXPECT_FALSE(later->IsDone());
}

TEST_F(FakeWebClientTest, UnknownAddressHasNoRoute) {
  // An address with no answer set behaves as a transport failure: failed with an error text when
  // polled, and status 0 from the blocking call.
  auto request = fake_.Get("http://nowhere/x", RequestKind::Buffered);
  fake_.Poll();
  EXPECT_TRUE(request->Response().failed);
  EXPECT_EQ(request->Response().error, "no route");
  EXPECT_EQ(fake_.GetStatusNow("http://nowhere/x", 100ms), 0);
}

TEST_F(FakeWebClientTest, ExactAddressBeatsTheLongestPrefixWhichBeatsShorterOnes) {
  // The address with mobile=1 matches all three routes, the one with mobile=2 both prefixes, and
  // the init address only the host. Each must get its most specific match.
  fake_.AnswerPrefix("http://acc/", 200, "host");
  fake_.AnswerPrefix("http://acc/api/scores", 200, "scores");
  fake_.Answer("http://acc/api/scores?mobile=1", 200, "exact");
  auto exact = fake_.Get("http://acc/api/scores?mobile=1", RequestKind::Buffered);
  auto longest = fake_.Get("http://acc/api/scores?mobile=2", RequestKind::Buffered);
  auto shortest = fake_.Get("http://acc/service/account/init", RequestKind::Buffered);
  fake_.Poll();
  EXPECT_EQ(exact->Response().body, "exact");
  EXPECT_EQ(longest->Response().body, "scores");
  EXPECT_EQ(shortest->Response().body, "host");
  // The text given here is not a full address: it counts the two score calls and leaves out the
  // init call.
  EXPECT_EQ(fake_.CountCalls("http://acc/api/scores"), 2u);
}

TEST_F(FakeWebClientTest, JudgesLikeTheRealClient) {
  // The same split as on the real client: a 404 fails but keeps its page, and a refused connection
  // fails with its own error text.
  fake_.Answer("http://s/missing", 404, "page not here");
  fake_.FailTransport("http://s/refused", "connection refused");
  auto text = fake_.Get("http://s/missing", RequestKind::Text);
  auto buffered = fake_.Get("http://s/missing", RequestKind::Buffered);
  auto refused = fake_.Get("http://s/refused", RequestKind::Buffered);
  fake_.Poll();
  EXPECT_TRUE(text->Response().failed);
  EXPECT_TRUE(buffered->Response().failed);
  EXPECT_EQ(buffered->Response().body, "page not here");
  EXPECT_TRUE(refused->Response().failed);
  EXPECT_EQ(refused->Response().error, "connection refused");
}

}  // namespace
}  // namespace alefba
