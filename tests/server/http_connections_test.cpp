// The HTTP layer over raw sockets: pipelining, refusals and their closes, slow and vanishing
// clients, a client that reads nothing, Expect: 100-continue, and the access log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "server/http_server.h"

namespace alefba::server {
namespace {

using Clock = std::chrono::steady_clock;

// Talks to a live HttpServer on loopback in hand-written bytes, so a test decides exactly how
// requests are joined, split or broken off. Socket gathers all it receives in one growing buffer,
// and Answers() walks that buffer to count whole responses. The fixture runs Serve on a thread of
// its own, with two server threads and a read timeout of one second, on which the timing checks
// depend. Stop has to end that thread before the server, backend and store go away.
class Socket {
 public:
  explicit Socket(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The outcome is kept for Ok() instead of asserted, because gtest's ASSERT macros cannot be
    // used in a constructor.
    ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Socket() { Close(); }
  bool Ok() const { return ok_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    // Marks the descriptor as gone, so the destructor does not close it a second time after Close
    // or Reset.
    fd_ = -1;
  }
  // Closes with a reset instead of an orderly end.
  void Reset() {
    // Lingering switched on with a time of zero makes close() drop unsent data and send a reset.
    linger l{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    Close();
  }
  void ShutWrite() { ::shutdown(fd_, SHUT_WR); }
  bool Send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      // send may take only part of the bytes, so the loop goes on from where it stopped.
      // MSG_NOSIGNAL turns writing to a closed connection into an error return; otherwise SIGPIPE
      // would end the whole test program.
      ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += size_t(n);
    }
    return true;
  }
  // Reads until `done` holds for what arrived, the server closes, or `limit` passes.
  template <class Done>
  std::string ReadUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    // The end is fixed once and each poll gets only the time left, so a server that answers in
    // small pieces cannot stretch the wait.
    auto end = Clock::now() + limit;
    // The condition is asked before any waiting, so bytes from an earlier call can satisfy it at
    // once. got_ is never emptied: the result is everything received since the connection was
    // opened.
    while (!done(got_) && !closed_) {
      int left =
          int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
      if (left <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, left) <= 0) break;
      char buf[65536];
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      // An orderly end and an error such as a reset both count as closed.
      if (n <= 0)
        closed_ = true;
      else
        got_.append(buf, size_t(n));
    }
    return got_;
  }
  std::string ReadToClose(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    // The condition never holds, so only the close or the limit ends the reading. A caller that
    // cares which of the two it was has to ask Closed().
    return ReadUntil([](const std::string&) { return false; }, limit);
  }
  // The answers in what arrived so far, whole ones only.
  int Answers() {
    // Each round takes one response off the front. scanned_ and answers_ outlive the call, so the
    // next call resumes after the last whole response instead of counting from the start again.
    for (;;) {
      size_t end = got_.find("\r\n\r\n", scanned_);
      if (end == std::string::npos) return answers_;
      size_t len = got_.find("Content-Length: ", scanned_);
      // A length found past this blank line belongs to a later response, so the current one has no
      // body; that is how "100 Continue" counts as an answer. A missing header gives npos, the
      // largest value, and fails the comparison too. The header name with its space is 16
      // characters, and stoul stops at the line end after the digits.
      size_t body = len < end ? std::stoul(got_.substr(len + 16, 12)) : 0;
      // With the blank line at offset 100 and a length of 20, the response is whole from 124 bytes
      // on.
      if (got_.size() < end + 4 + body) return answers_;
      scanned_ = end + 4 + body;
      ++answers_;
    }
  }
  std::string ReadAnswers(int n) {
    return ReadUntil([&](const std::string&) { return Answers() >= n; });
  }
  bool Closed() const { return closed_; }

 private:
  int fd_ = -1;
  bool ok_ = false, closed_ = false;
  size_t scanned_ = 0;
  int answers_ = 0;
  std::string got_;
};

class HttpConnections : public ::testing::Test {
 protected:
  void SetUp() override { Start(false); }
  void Start(bool accessLog, size_t pendingPerConnection = HttpOptions().maxPendingPerConnection,
             size_t pendingTotal = HttpOptions().maxPendingTotal) {
    store_ = OpenSqliteStore(":memory:");
    ranking_ = MakeMemoryRanking();
    backend_ = std::make_unique<Backend>(*store_, *ranking_, std::chrono::milliseconds(0));
    HttpOptions o;
    o.port = 0;
    o.threads = 2;
    o.accessLog = accessLog;
    o.readTimeoutSeconds = 1;
    o.maxPendingPerConnection = pendingPerConnection;
    o.maxPendingTotal = pendingTotal;
    // Small kernel buffers: unread answers pile up in the server, where the bounds apply.
    o.sendBufferBytes = 4096;
    server_ = std::make_unique<HttpServer>(*backend_, o);
    std::string error;
    ASSERT_TRUE(server_->Bind(&error)) << error;
    thread_ = std::thread([this] { server_->Serve(); });
  }
  void TearDown() override { Stop(); }
  void Stop() {
    if (!server_) return;
    server_->Stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
  }
  int Port() const { return server_->Port(); }
  // One request on a connection of its own: the status, or 0 without an answer.
  int Status(const std::string& request) {
    Socket s(Port());
    if (!s.Ok() || !s.Send(request)) return 0;
    std::string got = s.ReadAnswers(1);
    return got.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(got.substr(9, 3)) : 0;
  }

  std::unique_ptr<Store> store_;
  std::unique_ptr<Ranking> ranking_;
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<HttpServer> server_;
  std::thread thread_;
};

const char* kScores = "GET /api/scores?application_id=7 HTTP/1.1\r\nHost: x\r\n\r\n";

TEST_F(HttpConnections, PipelinedRequestsAreAnsweredInOrder) {
  Socket s(Port());
  ASSERT_TRUE(s.Ok());
  std::string batch = R"({"install":"SN1","events":[{"seq":1,"name":"a"}]})";
  ASSERT_TRUE(s.Send(std::string(kScores) + "GET /nowhere HTTP/1.1\r\n\r\n" +
                     "POST /analytics/batch HTTP/1.1\r\nContent-Length: " +
                     std::to_string(batch.size()) + "\r\n\r\n" + batch + kScores));
  std::string got = s.ReadAnswers(4);
  ASSERT_EQ(s.Answers(), 4) << got;
  // The offsets of the answers stand for their order: the first 200, the 404, the batch answer
  // found by its body, and the last 200 searched from the end.
  size_t a = got.find("HTTP/1.1 200"), b = got.find("HTTP/1.1 404"),
         c = got.find("{\"new\":1,\"taken\":1}"), d = got.rfind("HTTP/1.1 200");
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_LT(c, d);
  EXPECT_FALSE(s.Closed());
  EXPECT_EQ(store_->CountAnalytics("SN1"), 1);
}

TEST_F(HttpConnections, ARefusedRequestGetsItsStatusAndTheConnectionEnds) {
  struct Case {
    const char* what;
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"garbage", "HELLO THERE\r\n\r\n", 400},
      {"headers too large", "GET / HTTP/1.1\r\nA: " + std::string(20000, 'a') + "\r\n\r\n", 431},
      {"body too large",
       "POST /analytics/batch HTTP/1.1\r\nContent-Length: 70000\r\n\r\n" + std::string(70000, 'x'),
       413},
      {"chunked", "POST /analytics/batch HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
  };
  for (const Case& c : cases) {
    Socket s(Port());
    ASSERT_TRUE(s.Ok());
    // The result of Send is not checked, because the server may refuse and close while part of the
    // bytes is still on its way.
    s.Send(c.request + kScores);  // what follows a refused request is not answered
    std::string got = s.ReadToClose();
    EXPECT_TRUE(s.Closed()) << c.what;
    EXPECT_EQ(got.substr(0, 12), "HTTP/1.1 " + std::to_string(c.status)) << c.what << ": " << got;
    EXPECT_NE(got.find("Connection: close"), std::string::npos) << c.what;
    EXPECT_EQ(s.Answers(), 1) << c.what;
  }
  EXPECT_EQ(Status("DELETE /api/scores HTTP/1.1\r\n\r\n"), 405);
  // 65536 bytes are exactly the limit, so the refusal must come from the content with 400 and not
  // from the size with 413.
  EXPECT_EQ(Status(std::string("POST /analytics/batch HTTP/1.1\r\nContent-Length: 65536\r\n\r\n") +
                   std::string(65536, ' ')),
            400)
      << "a body of 64 KB is read whole (and then found not to be a batch)";
}

TEST_F(HttpConnections, ATricklingClientIsCutOffWhileOthersAreServed) {
  Socket slow(Port());
  ASSERT_TRUE(slow.Ok());
  auto start = Clock::now();
  std::string request = kScores;
  // The request has 54 bytes, so at this pace it would take over five seconds, well past the
  // timeout. The loop gives up after four.
  size_t sent = 0;
  // A byte every 100 ms: never idle, never whole within the read timeout of a second.
  while (!slow.Closed() && sent < request.size() &&
         Clock::now() - start < std::chrono::seconds(4)) {
    slow.Send(request.substr(sent++, 1));
    // Another client must be served at every step, which would fail if the slow connection held up
    // the server.
    auto other = Clock::now();
    EXPECT_EQ(Status(kScores), 200);
    EXPECT_LT(Clock::now() - other, std::chrono::milliseconds(500));
    // This wait also sets the pace: it lasts the full 100 ms while nothing arrives and ends early
    // once an answer does.
    slow.ReadUntil([](const std::string& got) { return !got.empty(); },
                   std::chrono::milliseconds(100));
  }
  std::string got = slow.ReadToClose(std::chrono::seconds(2));
  auto took = Clock::now() - start;
  EXPECT_TRUE(slow.Closed());
  EXPECT_EQ(got.substr(0, 12), "HTTP/1.1 408") << got;
  // The bounds lie around the one-second timeout, with room for a slow machine.
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::milliseconds(2500));
}

TEST_F(HttpConnections, ClientsThatVanishMidRequestOrMidAnswerLeaveTheServerServing) {
  {
    Socket s(Port());
    s.Send("GET /api/scores?applica");
  }
  {
    Socket s(Port());
    // 100 bytes of body are promised and six are sent.
    s.Send("POST /analytics/batch HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"inst");
  }
  {
    Socket s(Port());
    s.Send("GET /api/scores?application_id=7 HTT");
    s.Reset();
  }
  {
    // Many answers asked for and none read: the writes meet a closed socket.
    Socket s(Port());
    std::string many;
    for (int i = 0; i < 2000; ++i) many += kScores;
    s.Send(many);
    s.Reset();
  }
  EXPECT_EQ(Status(kScores), 200);
  // A client that says it is done sending still gets the answer to what it sent whole.
  Socket s(Port());
  // The whole request is answered once, the cut-off one gets nothing, and the server then closes.
  s.Send(std::string(kScores) + "GET /api/sc");
  s.ShutWrite();
  s.ReadToClose();
  EXPECT_TRUE(s.Closed());
  EXPECT_EQ(s.Answers(), 1);
}

TEST_F(HttpConnections, AClientThatReadsNothingHoldsUpNoOneAndGetsEverythingLater) {
  Socket greedy(Port());
  std::string many;
  const int count = 40000;  // answers of some 12 MB, far more than the socket buffers hold
  for (int i = 0; i < count; ++i) many += "GET /api/scores?application_id=7 HTTP/1.1\r\n\r\n";
  // Sending needs its own thread, because send can block once the buffers are full and nobody is
  // reading the answers. Only this test's main thread touches the received bytes.
  std::thread sender([&] { greedy.Send(many); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto other = Clock::now();
  EXPECT_EQ(Status(kScores), 200);
  EXPECT_LT(Clock::now() - other, std::chrono::milliseconds(500));
  greedy.ReadUntil([&](const std::string&) { return greedy.Answers() >= count; },
                   std::chrono::seconds(20));
  sender.join();
  EXPECT_EQ(greedy.Answers(), count);
}

TEST_F(HttpConnections, ManyClientsThatNeverReadHoldBoundedAnswersAndOthersAreServed) {
  const size_t perConnection = 16 * 1024, total = 256 * 1024;
  Stop();
  Start(false, perConnection, total);
  const int clients = 200;
  std::string many;
  for (int i = 0; i < 1000; ++i) many += "GET /api/scores?application_id=7 HTTP/1.1\r\n\r\n";
  std::vector<int> fds;
  for (int i = 0; i < clients; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // A small window: what the server holds, not the kernel, takes the unread answers.
    int small = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(Port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    fcntl(fd, F_SETFL, O_NONBLOCK);
    fds.push_back(fd);
  }
  // Requests are sent for as long as the server takes them; no answer is ever read.
  size_t most = 0;
  for (auto end = Clock::now() + std::chrono::milliseconds(1500); Clock::now() < end;) {
    for (int fd : fds) (void)!::send(fd, many.data(), many.size(), MSG_NOSIGNAL);
    most = std::max(most, server_->PendingOutBytes());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Each connection may pass a bound by the one answer that crossed it.
  const size_t answer = 1024;
  EXPECT_GT(most, 0u);
  EXPECT_LE(most, total + clients * answer) << "bytes held";
  EXPECT_EQ(Status(kScores), 200);
  for (int fd : fds) ::close(fd);
  for (int i = 0; i < 100 && server_->PendingOutBytes() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(server_->PendingOutBytes(), 0u);
}

TEST_F(HttpConnections, ExpectContinueIsAnsweredBeforeTheBodyIsSent) {
  Socket s(Port());
  std::string batch = R"({"install":"SN2","events":[{"seq":1,"name":"a"},{"seq":2,"name":"b"}]})";
  s.Send("POST /analytics/batch HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: " +
         std::to_string(batch.size()) + "\r\n\r\n");
  // The interim response has no body and counts as the first answer, so the real one is awaited
  // below as the second.
  std::string got = s.ReadAnswers(1);
  EXPECT_EQ(got, "HTTP/1.1 100 Continue\r\n\r\n");
  s.Send(batch);
  got = s.ReadAnswers(2);
  EXPECT_NE(got.find("{\"new\":2,\"taken\":2}"), std::string::npos) << got;
}

TEST_F(HttpConnections, OneZeroAndConnectionCloseEndAfterTheAnswer) {
  for (const char* request :
       {"GET /api/scores?application_id=7 HTTP/1.0\r\n\r\n",
        "GET /api/scores?application_id=7 HTTP/1.1\r\nConnection: close\r\n\r\n"}) {
    Socket s(Port());
    // A second request follows each time and must stay unanswered.
    s.Send(std::string(request) + kScores);
    s.ReadToClose();
    EXPECT_TRUE(s.Closed()) << request;
    EXPECT_EQ(s.Answers(), 1) << request;
  }
  Socket s(Port());
  s.Send("GET /api/scores?application_id=7 HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
  std::string got = s.ReadAnswers(1);
  EXPECT_NE(got.find("Connection: keep-alive"), std::string::npos);
  // Closed() turns true only when a read meets the end, so this says that no close was seen up to
  // the answer.
  EXPECT_FALSE(s.Closed());
}

TEST_F(HttpConnections, TheAccessLogHoldsNoQueryAndNoForgedLines) {
  Stop();
  // The capture begins between the two servers, so it holds only what is written once the logging
  // one starts.
  testing::internal::CaptureStderr();
  Start(true);
  EXPECT_EQ(
      Status("GET /api/scores?mobile=09121234567&name=%D8%B9&application_id=7 HTTP/1.1\r\n\r\n"),
      200);
  EXPECT_EQ(Status("GET /x%0aGET%20/forged%20200 HTTP/1.1\r\n\r\n"), 404);
  // Joining the server thread first makes sure its log lines are written before the capture is
  // read.
  Stop();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("GET /api/scores 200 "), std::string::npos) << log;
  EXPECT_EQ(log.find("0912"), std::string::npos) << log;
  // The decoded line feed appears as the text \x0a, so the entry stays on one line. The "200" in
  // it is part of the path; the true status, 404, comes after.
  EXPECT_NE(log.find("GET /x\\x0aGET /forged 200 404 "), std::string::npos) << log;
  EXPECT_EQ(log.find("\nGET /forged"), std::string::npos) << log;
}

TEST_F(HttpConnections, StopEndsServeWithConnectionsStillOpen) {
  Socket idle(Port()), half(Port());
  half.Send("GET /api/sc");
  EXPECT_EQ(Status(kScores), 200);
  auto start = Clock::now();
  Stop();
  // Half a second is less than the read timeout, so Stop cannot have waited for the half-sent
  // request to run out of time.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
  idle.ReadToClose(std::chrono::seconds(1));
  EXPECT_TRUE(idle.Closed());
}

}  // namespace
}  // namespace alefba::server
