// Push messages: the payload decoder, `PushSetup` against a recording service, and the MQTT
// service against a real broker (Debian's mosquitto) on 127.0.0.1.
#include "platform/push.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "app/game_setup.h"
#include "engine/core/scene.h"
#include "outreach/push_setup.h"
#include "platform/mosquitto_api.h"
#include "tests/support/free_port.h"
#include "tests/support/game_fixture.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::NameByWhat;
using test_support::TempContent;
using Lines = std::vector<std::string>;

// A final newline adds no empty line: "a\nb\n" gives two lines, and an empty text gives none.
Lines SplitLines(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// ---------------------------------------------------------------- the payload

// What a decoded message holds, in one line.
std::string Summary(const std::optional<PushMessage>& m) {
  // A message refused as a whole reads differently from one that was accepted but empty, which
  // gives "from=".
  if (!m) return "dropped";
  std::string s;
  if (m->notification) {
    s += "title=" + m->notification->title + " body=" + m->notification->body;
    if (m->notification->androidChannelId) s += " channel=" + *m->notification->androidChannelId;
    s += " ";
  }
  // The sender is a plain string, so it is written even when empty. The link, the channel and the
  // notification are optional and appear only when set, which lets a case tell absent from empty.
  s += "from=" + m->from;
  if (m->link) s += " link=" + *m->link;
  // Pairs are written in the order the message holds them, so a case can check that order too.
  for (auto& [k, v] : m->data) s += " " + k + ":" + v;
  return s;
}

// The test reads only payload and summary; what names the case.
struct DecodeCase {
  const char* what;
  std::string payload;
  std::string summary;
};

class PushDecode : public testing::TestWithParam<DecodeCase> {};

// Comparing the whole summary also catches a field that should not have been there.
TEST_P(PushDecode, ReadsWhatIsThereAndNothingElse) {
  EXPECT_EQ(Summary(DecodePushMessage(GetParam().payload)), GetParam().summary);
}

std::string Big(size_t n) { return std::string(n, 'x'); }

// The cases separate two outcomes. A single bad field (wrong type, text one byte over its bound,
// empty data key) is left out and the rest is kept; a payload that is too big, too deep, not an
// object or not valid JSON is dropped whole. The bracket cases show that depth is counted outside
// strings only, and that an escaped quote does not end a string.
INSTANTIATE_TEST_SUITE_P(
    Payloads, PushDecode,
    testing::Values(
        DecodeCase{
            "everything",
            R"({"notification":{"title":"T","body":"B","android":{"channel_id":"C"}},"from":"F","link":"L","data":{"z":"1","a":"2"}})",
            "title=T body=B channel=C from=F link=L z:1 a:2"},
        DecodeCase{"notification without android", R"({"notification":{"title":"T"}})",
                   "title=T body= from="},
        DecodeCase{"android without channel", R"({"notification":{"body":"B","android":{}}})",
                   "title= body=B from="},
        DecodeCase{"empty object", "{}", "from="},
        DecodeCase{
            "wrong types read as absent",
            R"({"notification":{"title":7,"body":null,"android":"x"},"from":[],"link":{},"data":{"n":1,"ok":"y","o":{}}})",
            "title= body= from= ok:y"},
        DecodeCase{"notification of the wrong type", R"({"notification":"hi","data":[1,2]})",
                   "from="},
        DecodeCase{"empty data key skipped", R"({"data":{"":"v","k":"v"}})", "from= k:v"},
        DecodeCase{"text over its bound",
                   R"({"from":")" + Big(kMaxPushText + 1) + R"(","link":"ok"})", "from= link=ok"},
        DecodeCase{"payload over its bound",
                   R"({"from":"a","link":")" + Big(kMaxPushPayload) + R"("})", "dropped"},
        DecodeCase{"not an object", R"(["from","F"])", "dropped"},
        DecodeCase{"not json", "from: F", "dropped"},
        DecodeCase{"invalid utf8", "{\"from\":\"\xff\xfe\"}", "dropped"},
        DecodeCase{"truncated", R"({"from":"F")", "dropped"},
        DecodeCase{"nested too deep", R"({"data":{"a":"1"},"x":[[[[[[[[[[1]]]]]]]]]]})", "dropped"},
        DecodeCase{"brackets inside strings do not count", R"({"from":"[[[[[[[[[[[[{{{{{{{{"})",
                   "from=[[[[[[[[[[[[{{{{{{{{"},
        DecodeCase{"escaped quote inside a string", R"({"from":"a\"[[[[[[[[[[[b"})",
                   "from=a\"[[[[[[[[[[[b"}),
    NameByWhat{});

// Ten pairs more than the bound: the surplus is cut and the message still arrives. Checking the
// first key shows that the pairs kept are the earliest ones.
TEST(PushDecodeBounds, DataStopsAtItsPairBound) {
  std::string payload = R"({"data":{)";
  for (size_t i = 0; i < kMaxPushDataPairs + 10; ++i)
    payload += (i ? "," : "") + ("\"k" + std::to_string(i) + "\":\"v\"");
  payload += "}}";
  auto m = DecodePushMessage(payload);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->data.size(), kMaxPushDataPairs);
  EXPECT_EQ(m->data.front().first, "k0");
}

// For a refused text, host and port are only placeholders and are not compared.
struct AddressCase {
  const char* what;
  std::string text;
  bool ok;
  std::string host;
  int port;
};

class BrokerAddress : public testing::TestWithParam<AddressCase> {};

// Both outputs start at values that no case expects, so a parse that returns true without filling
// them is caught.
TEST_P(BrokerAddress, IsHostAndPortOrRefused) {
  std::string host = "unchanged";
  int port = -1;
  EXPECT_EQ(ParseBrokerAddress(GetParam().text, &host, &port), GetParam().ok);
  if (GetParam().ok) {
    EXPECT_EQ(host, GetParam().host);
    EXPECT_EQ(port, GetParam().port);
  }
}

// A host alone gets port 1883, the usual one for MQTT. A bare IPv6 address is refused, as its
// colons can't be told from the one before a port; brackets settle it. 65536 is one past the
// highest port.
INSTANTIATE_TEST_SUITE_P(
    Texts, BrokerAddress,
    testing::Values(AddressCase{"host and port", "127.0.0.1:1884", true, "127.0.0.1", 1884},
                    AddressCase{"host alone", "broker.local", true, "broker.local", 1883},
                    AddressCase{"ipv6 in brackets", "[::1]:8883", true, "::1", 8883},
                    AddressCase{"bare ipv6", "::1", false, "", 0},
                    AddressCase{"empty", "", false, "", 0},
                    AddressCase{"port zero", "h:0", false, "", 0},
                    AddressCase{"port too big", "h:65536", false, "", 0},
                    AddressCase{"port not digits", "h:18x3", false, "", 0},
                    AddressCase{"empty port", "h:", false, "", 0},
                    AddressCase{"space in host", "a b:1", false, "", 0},
                    AddressCase{"url", "mqtt://h:1", false, "", 0}),
    NameByWhat{});

// ---------------------------------------------------------------- PushSetup, recorded service

constexpr const char* kScene =
    R"({"objects": [{"name": "Push", "components": [{"type": "PushSetup"}]}]})";

// Drives PushSetup through the fixture's recording service, which notes each request and lets a
// test deliver messages and tokens by hand. The content directory is declared before the game, so
// it is removed after the game that reads it is gone.
struct Recorded {
  TempContent content;
  std::unique_ptr<GameFixture> game;
  PushSetup* setup = nullptr;
  explicit Recorded(PushDependencyStatus status = PushDependencyStatus::Available) {
    content.WriteScene("push", kScene);
    game = std::make_unique<GameFixture>(content.Dir());
    // Set before Start, because the first frame already asks for it.
    game->push.status = status;
    EXPECT_TRUE(game->Start("push"));
    game->Frame();  // Start: the check begins
    game->Frame();  // its result, then the subscription's and the permission's
    game->Frame();
    // A plain pointer into the scene; it is no longer valid once the object is destroyed.
    setup = game->Object("Push")->Get<PushSetup>();
  }
  // As the service does it: from a thread of its own.
  void FromServiceThread(const std::function<void()>& f) { std::thread(f).join(); }
  // The behaviour's own log, which holds a line as soon as it is written. Printed gives the lines
  // that reached the engine's events, which can be a frame behind.
  Lines LogLines() const { return SplitLines(setup->LogText()); }
  Lines Printed() const {
    Lines lines;
    for (auto& e : game->EventsOf("log")) lines.push_back(e.text);
    return lines;
  }
};

// The whole setup in order: the handlers first, then the subscription and the permission, each
// asked for once. The last check shows that every line of the log was also printed.
TEST(PushSetupTest, SetsUpOnceTheCheckSaysAvailable) {
  Recorded r;
  EXPECT_EQ(r.setup->dependencyStatus, "Available");
  EXPECT_TRUE(r.setup->setupDone);
  EXPECT_EQ(r.game->push.subscribed, Lines{"TestTopic"});
  EXPECT_EQ(r.game->push.permissionRequests, 1);
  EXPECT_TRUE(r.game->push.tokenOnInit);
  EXPECT_EQ(r.LogLines(), (Lines{"Messaging Initialized", "SubscribeAsync completed",
                                 "RequestPermissionAsync completed"}));
  EXPECT_EQ(r.Printed(), r.LogLines());
}

// The message delivered at the end shows that no handler was added: with a failed check, nothing
// listens to the service.
TEST(PushSetupTest, AFailedCheckWritesOneErrorAndNothingElse) {
  Recorded r(PushDependencyStatus::UnavailableUpdaterequired);
  EXPECT_EQ(r.setup->dependencyStatus, "UnavailableUpdaterequired");
  EXPECT_FALSE(r.setup->setupDone);
  auto errors = r.game->EventsOf("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].text.find("UnavailableUpdaterequired"), std::string::npos);
  EXPECT_TRUE(r.game->push.subscribed.empty());
  EXPECT_EQ(r.game->push.permissionRequests, 0);
  r.FromServiceThread([&] { r.game->push.DeliverMessage({}); });
  r.game->Frame();
  EXPECT_EQ(r.setup->LogText(), "");
}

TEST(PushSetupTest, NoServiceAtAllIsAMissingDependency) {
  TempContent content;
  content.WriteScene("push", kScene);
  GameFixture game(content.Dir());
  // The fixture's engine is replaced by one built from hand-filled Services, where push is left
  // unset. The event callback writes into the fixture's list, so EventsOf works as usual.
  game.engine.reset();  // an engine whose services have no push service
  EngineOptions options;
  options.contentDir = content.Dir();
  options.onEvent = [&](double t, const std::string& k, const std::string& x) {
    game.events.push_back({t, k, x});
  };
  Services s;
  s.prefs = game.prefs.get();
  s.web = &game.fakeWeb;
  s.device = &game.device;
  s.os = &game.os;
  game.engine = std::make_unique<Engine>(options, s);
  ASSERT_TRUE(game.Start("push"));
  game.Frame();
  auto errors = game.EventsOf("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].text.find("UnavailableMissing"), std::string::npos);
}

// lines holds only what the message itself adds; the lines of the setup are put in front by the
// test.
struct MessageCase {
  const char* what;
  PushMessage message;
  Lines lines;
};

class PushSetupMessages : public testing::TestWithParam<MessageCase> {};

// The log is compared twice: at once after the delivery, when the lines must already be in
// LogText, and after a frame, when they must have been printed as well.
TEST_P(PushSetupMessages, AreLoggedLineByLine) {
  Recorded r;
  Lines before = r.LogLines();
  r.FromServiceThread([&] { r.game->push.DeliverMessage(GetParam().message); });
  Lines expected = before;
  expected.insert(expected.end(), GetParam().lines.begin(), GetParam().lines.end());
  EXPECT_EQ(r.LogLines(), expected);
  // Written off the main thread, printed by the next frame.
  r.game->Frame();
  EXPECT_EQ(r.Printed(), expected);
}

// Fills PushMessage by position, so the order here has to follow the order of its fields.
PushMessage Message(std::optional<PushNotification> n, std::string from,
                    std::optional<std::string> link,
                    std::vector<std::pair<std::string, std::string>> data) {
  return {std::move(n), std::move(from), std::move(link), std::move(data)};
}

// What is absent gets no line, and so does an empty sender. A notification that is there but empty
// still gets its "title: " and "body: " lines, and the same goes for an empty channel id.
INSTANTIATE_TEST_SUITE_P(
    Messages, PushSetupMessages,
    testing::Values(
        MessageCase{"data only with two pairs",
                    Message(std::nullopt, "", std::nullopt, {{"lesson", "12"}, {"kind", "letter"}}),
                    {"Received a new message", "data:", "  lesson: 12", "  kind: letter"}},
        MessageCase{"empty sender",
                    Message(PushNotification{"T", "B", {}}, "", std::nullopt, {}),
                    {"Received a new message", "title: T", "body: B"}},
        MessageCase{"everything",
                    Message(PushNotification{"سلام", "درس تازه", "lessons"}, "/topics/TestTopic",
                            "https://alefba.example/new", {{"a", "1"}}),
                    {"Received a new message", "title: سلام", "body: درس تازه",
                     "android channel_id: lessons", "from: /topics/TestTopic",
                     "link: https://alefba.example/new", "data:", "  a: 1"}},
        MessageCase{
            "empty notification texts",
            Message(PushNotification{"", "", ""}, "s", std::nullopt, {}),
            {"Received a new message", "title: ", "body: ", "android channel_id: ", "from: s"}},
        MessageCase{"nothing at all",
                    Message(std::nullopt, "", std::nullopt, {}),
                    {"Received a new message"}}),
    NameByWhat{});

// Six characters are too few to show any part, as four of them would give most of the token away;
// sixteen show the first four. The row of stars has the same length for both, so it does not tell
// how long the token is.
TEST(PushSetupTest, TheTokenIsLoggedWithAllButItsFirstCharactersHidden) {
  Recorded r;
  r.FromServiceThread([&] { r.game->push.DeliverToken("abc123"); });
  EXPECT_EQ(r.LogLines().back(), "Received Registration Token: ****")
      << "a short token shows nothing";
  r.FromServiceThread([&] { r.game->push.DeliverToken("d41d8cd98f00b204"); });
  EXPECT_EQ(r.LogLines().back(), "Received Registration Token: d41d****");
}

// The setup leaves the setting on, so the first toggle turns it off. Only the last two lines are
// compared, since the setup's own lines come before them.
TEST(PushSetupTest, TogglingTheTokenSettingLogsTheNewValue) {
  Recorded r;
  r.setup->ToggleTokenOnInit();
  EXPECT_FALSE(r.game->push.tokenOnInit);
  r.setup->ToggleTokenOnInit();
  Lines lines = r.LogLines();
  EXPECT_EQ(Lines(lines.end() - 2, lines.end()),
            (Lines{"Set TokenRegistrationOnInitEnabled to false",
                   "Set TokenRegistrationOnInitEnabled to true"}));
}

TEST(PushSetupTest, TheLogDropsItsOldestWholeLinesPastItsBound) {
  Recorded r;
  // Each delivery is joined before the next begins, so the senders are logged in order and the
  // last one is known.
  for (int i = 0; i < 2000; ++i)
    r.FromServiceThread([&, i] {
      r.game->push.DeliverMessage(
          Message(std::nullopt, "sender-" + std::to_string(i), std::nullopt, {}));
    });
  std::string log = r.setup->LogText();
  EXPECT_LE(log.size(), size_t(PushSetup::kMaxLogSize));
  // The longest line here is "Received a new message" with its newline, 23 bytes. Dropping no more
  // lines than needed therefore leaves the log at most 22 bytes short of its bound, well within
  // 40; dropping more than that would fail.
  EXPECT_GT(log.size(), size_t(PushSetup::kMaxLogSize) - 40);
  Lines lines = SplitLines(log);
  EXPECT_EQ(lines.back(), "from: sender-1999");
  EXPECT_EQ(log.back(), '\n');
  // It starts at a whole line: one of the two this message writes.
  EXPECT_TRUE(lines.front() == "Received a new message" ||
              lines.front().rfind("from: sender-", 0) == 0)
      << lines.front();
  // The very first line of the log must be gone, which shows that the bound was reached and that
  // the oldest lines go first.
  EXPECT_EQ(log.find("Messaging Initialized"), std::string::npos);
}

// returned is true only for a completed task; lines holds what the call adds to the log.
struct TaskCase {
  const char* what;
  PushTaskResult result;
  bool returned;
  Lines lines;
};

class PushTaskCompletion : public testing::TestWithParam<TaskCase> {};

// The setup has already logged a real subscription, so the new lines are cut out by position: all
// that follow the count taken before the call.
TEST_P(PushTaskCompletion, SaysHowTheTaskEnded) {
  Recorded r;
  Lines before = r.LogLines();
  EXPECT_EQ(r.setup->LogTaskCompletion(GetParam().result, "SubscribeAsync"), GetParam().returned);
  Lines after = r.LogLines();
  EXPECT_EQ(Lines(after.begin() + before.size(), after.end()), GetParam().lines);
}

using State = PushTaskResult::State;
// A task still running is not complete but has nothing to report, so it adds no line. Nested
// errors are flattened: an error with others inside gives way to them, so "outer" is not printed.
// Errors with a code get the "Error.<code>: " prefix, the rest only their text.
INSTANTIATE_TEST_SUITE_P(
    Tasks, PushTaskCompletion,
    testing::Values(
        TaskCase{"completed", {State::Completed, {}}, true, {"SubscribeAsync completed"}},
        TaskCase{"canceled", {State::Canceled, {}}, false, {"SubscribeAsync canceled."}},
        TaskCase{"running", {State::Running, {}}, false, {}},
        TaskCase{"faulted with nested errors",
                 {State::Faulted,
                  {{false,
                    "",
                    "outer",
                    {{true, "Timeout", "no answer", {}}, {false, "", "socket closed", {}}}},
                   {true, "InvalidArgument", "bad topic", {}}}},
                 false,
                 {"SubscribeAsync encounted an error.", "Error.Timeout: no answer", "socket closed",
                  "Error.InvalidArgument: bad topic"}}),
    NameByWhat{});

// Handlers are called from the service's thread and could outlive the behaviour that added them,
// so it has to remove them when it is destroyed.
TEST(PushSetupTest, AfterItIsGoneNothingReachesIt) {
  Recorded r;
  r.setup->gameObject()->Destroy();
  r.game->Frame();
  // A message for nobody waits in the service; no handler of the old behaviour runs.
  r.FromServiceThread([&] { r.game->push.DeliverMessage({}); });
  r.FromServiceThread([&] { r.game->push.DeliverToken("t"); });
  r.game->Frame();
  // The three lines of the setup and no more, although a message and a token came afterwards.
  EXPECT_EQ(r.game->EventsOf("log").size(), 3u);
}

// The start-up scene sets push messages up, and they stay set up for the whole run.
TEST(PushSetupTest, StartsWithTheGameAndOutlivesTheStartUpScene) {
  // Uses the shipped scenes, where the behaviour has to survive the change from startup to intro.
  // The message comes after that change, and finding its line shows that the handler is still
  // there.
  GameFixture game;
  ASSERT_TRUE(game.Start("startup"));
  game.RunFor(0.1);
  EXPECT_EQ(game.push.subscribed, Lines{"TestTopic"});
  ASSERT_TRUE(game.RunUntilScene("intro"));
  std::thread([&] {
    game.push.DeliverMessage(Message(std::nullopt, "later", std::nullopt, {}));
  }).join();
  game.Frame();
  EXPECT_NE(game.FirstEvent("log", "from: later"), nullptr);
}

// A missing title leaves out the colon as well, and a message without a notification gives an
// empty text, meaning no notice.
TEST(PushNotice, IsOneShortLine) {
  EXPECT_EQ(PushNoticeText(Message(PushNotification{"T", "B", {}}, "", {}, {})), "T: B");
  EXPECT_EQ(PushNoticeText(Message(PushNotification{"", "B", {}}, "", {}, {})), "B");
  EXPECT_EQ(PushNoticeText(Message(std::nullopt, "", {}, {{"a", "b"}})), "");
  std::string longBody;
  // Each of these letters takes two bytes in UTF-8, so the body is 400 bytes, far more than a
  // notice may hold.
  for (int i = 0; i < 200; ++i) longBody += "ب";
  std::string text = PushNoticeText(Message(PushNotification{"", longBody, {}}, "", {}, {}));
  EXPECT_LT(text.size(), 170u);
  EXPECT_EQ(text.substr(text.size() - 3), "…");
  EXPECT_EQ(text.substr(0, 2), "ب");  // whole characters only
  // The ellipsis takes three bytes. What is left must be an even number of bytes, as an odd one
  // would mean that a two-byte letter was cut in half.
  EXPECT_EQ((text.size() - 3) % 2, 0u);
}

// ---------------------------------------------------------------- a real broker

void SkipOrFail(const std::string& why) {
  // FAIL returns from this function, so the skip is reached only outside CI. Both macros leave
  // only this helper, which is why callers write return SkipOrFail(...) to end the test itself.
  if (std::getenv("ALEFBA_CI")) FAIL() << why;
  GTEST_SKIP() << why;
}

// One run of the game's push side: a service with `token`, an engine with `PushSetup`.
struct PushRun {
  // The fixture is given a plain pointer to the service, so the service is made before the game
  // and has to outlive it.
  TempContent content;
  std::unique_ptr<PushMessaging> push;
  std::unique_ptr<GameFixture> game;
  PushRun(const std::string& broker, const std::string& token, MqttPushOptions o = {}) {
    content.WriteScene("push", kScene);
    o.broker = broker;
    o.token = token;
    // The callback looks game up when it is called, not when it is made, so the service can be
    // built first and handed to the fixture on the next line.
    push = MakeMqttPush(o, [this](const PushMessage& m) { game->os.ShowToast(PushNoticeText(m)); });
    game = std::make_unique<GameFixture>(content.Dir(), MakeMemoryPreferenceStore(), nullptr,
                                         push.get());
    EXPECT_TRUE(game->Start("push"));
  }
  ~PushRun() {
    // The game goes first, so PushSetup can still reach the service while it is being taken down.
    // The order is written out because tests rely on the connection being closed when the run
    // ends.
    game.reset();
    push.reset();  // the game closed: a clean disconnect
  }
  PushSetup* Setup() const { return game->Object("Push")->Get<PushSetup>(); }
  // Frames until the log holds `line` (real time: the broker answers in real time).
  bool Until(const std::string& line, double seconds = 15) {
    // The steady clock is used because a change of the system time must not shorten or stretch the
    // wait.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      game->Frame();
      Lines lines = SplitLines(Setup()->LogText());
      // Compares whole lines, so waiting for "  i: 3" is not satisfied by "  i: 39".
      if (std::find(lines.begin(), lines.end(), line) != lines.end()) return true;
      // Gives the network thread time to work and keeps the loop from taking a whole core.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // Frames until `done` holds, in real time; false after `seconds`.
  bool FramesUntil(const std::function<bool()>& done, double seconds = 10) {
    // For conditions the log does not show, such as a toast. A frame runs before each check, so
    // work queued for the main thread is done by then.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      game->Frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // The lines from the last "Received a new message" on.
  Lines LastMessage() const {
    Lines lines = SplitLines(Setup()->LogText());
    auto it = std::find(lines.rbegin(), lines.rend(), "Received a new message");
    if (it == lines.rend()) return {};
    // base() of a reverse iterator points one past the element found, so prev steps back onto it.
    // With lines a, R, b and a match on R, base() is b and the result is R, b.
    return Lines(std::prev(it.base()), lines.end());
  }
};

// The process id makes the token differ between test processes, and the prefix between the tests
// of one process.
std::string UniqueToken(const char* what) {
  return std::string(what) + std::to_string(getpid() % 100000);
}

// Sets every part a message can have. kFullLines is its expected log, so the two have to change
// together.
const std::string kFull =
    R"({"notification":{"title":"سلام","body":"درس تازه","android":{"channel_id":"lessons"}},"from":"/topics/TestTopic","link":"https://alefba.example/new","data":{"lesson":"12"}})";
const Lines kFullLines = {"Received a new message",
                          "title: سلام",
                          "body: درس تازه",
                          "android channel_id: lessons",
                          "from: /topics/TestTopic",
                          "link: https://alefba.example/new",
                          "data:",
                          "  lesson: 12"};

TEST(PushBroker, AMessagePublishedWhileTheGameRunsIsLogged) {
  test_support::ThrowAwayBroker broker;
  if (!broker.Started())
    return SkipOrFail("mosquitto (Debian's mosquitto package) could not be started");
  std::string token = UniqueToken("running");
  PushRun run(broker.Address(), token);
  // Publishing has to wait for this line: a broker drops a message on a topic that nobody holds
  // yet.
  ASSERT_TRUE(run.Until("SubscribeAsync completed")) << run.Setup()->LogText();
  EXPECT_TRUE(run.Until("Received Registration Token: " + MaskedToken(token)))
      << run.Setup()->LogText();
  EXPECT_EQ(run.Setup()->LogText().find(token), std::string::npos)
      << "the whole token is never logged";
  ASSERT_TRUE(test_support::PublishMqtt(broker.Port(), "TestTopic", kFull));
  // The last line the message writes. Once it is there the lines before it are too, so LastMessage
  // sees the message complete.
  ASSERT_TRUE(run.Until("  lesson: 12")) << run.Setup()->LogText();
  EXPECT_EQ(run.LastMessage(), kFullLines);
  // The notice is posted right after the handlers ran: a frame or two later.
  EXPECT_TRUE(run.FramesUntil([&] { return !run.game->os.toasts.empty(); }));
  EXPECT_NE(run.game->FirstEvent("log", "title: سلام"), nullptr);
  EXPECT_EQ(run.game->os.toasts, Lines{"سلام: درس تازه"});
  // Another topic is not ours.
  ASSERT_TRUE(test_support::PublishMqtt(broker.Port(), "OtherTopic", kFull));
  ASSERT_TRUE(
      test_support::PublishMqtt(broker.Port(), "TestTopic", R"({"data":{"a":"1","b":"2"}})"));
  ASSERT_TRUE(run.Until("  b: 2"));
  EXPECT_EQ(run.LastMessage(), (Lines{"Received a new message", "data:", "  a: 1", "  b: 2"}));
  // The message on the other topic carries a notification, so it would have raised this count had
  // it come through.
  EXPECT_EQ(run.game->os.toasts.size(), 1u);  // a data-only message shows no notice
}

TEST(PushBroker, AMessagePublishedWhileTheGameWasClosedArrivesAtTheNextStart) {
  test_support::ThrowAwayBroker broker;
  if (!broker.Started())
    return SkipOrFail("mosquitto (Debian's mosquitto package) could not be started");
  // Both runs use the same token, which is how the second one is taken for the same client and
  // given what was kept for the first.
  std::string token = UniqueToken("closed");
  {
    // The inner block matters: its end closes the first run, so both messages are published while
    // no game is connected.
    PushRun first(broker.Address(), token);
    ASSERT_TRUE(first.Until("SubscribeAsync completed")) << first.Setup()->LogText();
  }
  ASSERT_TRUE(test_support::PublishMqtt(broker.Port(), "TestTopic", kFull));
  ASSERT_TRUE(
      test_support::PublishMqtt(broker.Port(), "TestTopic", R"({"from":"","data":{"n":"2"}})"));
  PushRun next(broker.Address(), token);
  ASSERT_TRUE(next.Until("  n: 2")) << next.Setup()->LogText();
  Lines lines = SplitLines(next.Setup()->LogText());
  // Looks for the lines as one unbroken run, so lines of another message mixed in between would
  // fail the test.
  auto full = std::search(lines.begin(), lines.end(), kFullLines.begin(), kFullLines.end());
  EXPECT_NE(full, lines.end()) << next.Setup()->LogText();
  // Empty sender: no "from: " line.
  const Lines dataOnly = {"Received a new message", "data:", "  n: 2"};
  EXPECT_NE(std::search(lines.begin(), lines.end(), dataOnly.begin(), dataOnly.end()), lines.end());
  // Each once.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Received a new message"), 2);
}

// Messages arriving on the network thread while the main thread runs frames and reads the log
// (ThreadSanitizer watches this one in the push_tsan_tests build).
TEST(PushBroker, ManyMessagesWhileFramesRun) {
  test_support::ThrowAwayBroker broker;
  if (!broker.Started())
    return SkipOrFail("mosquitto (Debian's mosquitto package) could not be started");
  PushRun run(broker.Address(), UniqueToken("many"));
  ASSERT_TRUE(run.Until("SubscribeAsync completed"));
  std::atomic<bool> published{false};
  // Publishes from a thread of its own, so messages arrive while the main thread is inside Until,
  // running frames and reading the log.
  std::thread publisher([&] {
    for (int i = 0; i < 40; ++i)
      test_support::PublishMqtt(
          broker.Port(), "TestTopic",
          R"({"notification":{"title":"t","body":"b"},"data":{"i":")" + std::to_string(i) + "\"}}");
    published = true;
  });
  // The messages are published one after another, so the line of the last one is the sign that all
  // 40 are in.
  bool all = run.Until("  i: 39", 30);
  // Joined before the ASSERT: a failing one returns at once, and destroying a thread that is still
  // joinable ends the whole process.
  publisher.join();
  ASSERT_TRUE(all) << run.Setup()->LogText();
  Lines lines = SplitLines(run.Setup()->LogText());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Received a new message"), 40);
  // Notices follow the handlers by a frame or two, so the count is waited for first. The exact
  // comparison after it catches a notice shown twice.
  EXPECT_TRUE(run.FramesUntil([&] { return run.game->os.toasts.size() >= 40; }));
  EXPECT_EQ(run.game->os.toasts.size(), 40u);
}

// No broker yet: the subscription waits (nothing is logged) and is taken when one comes.
TEST(PushBroker, ABrokerThatComesLaterTakesTheWaitingSubscription) {
  // Asks for the program itself, since here the broker is started only after the game.
  if (test_support::MosquittoBinary().empty())
    return SkipOrFail("mosquitto (Debian's mosquitto package) is not installed");
  // The port is chosen before anything listens on it, so the game can be given an address that the
  // broker will take later.
  int port = test_support::FreePort();
  PushRun run("127.0.0.1:" + std::to_string(port), UniqueToken("later"));
  EXPECT_FALSE(run.Until("SubscribeAsync completed", 0.5));
  // The permission line is there although the subscription is still open, so one does not wait for
  // the other.
  EXPECT_EQ(run.Setup()->LogText(), "Messaging Initialized\nRequestPermissionAsync completed\n");
  test_support::ThrowAwayBroker broker(port);
  ASSERT_TRUE(broker.Started());
  // A longer limit than usual, as the service first has to try its connection again.
  EXPECT_TRUE(run.Until("SubscribeAsync completed", 20)) << run.Setup()->LogText();
}

// A broker restarted without its sessions forgets the subscription: the game takes it again on
// its new connection, and what is published after reaches it.
TEST(PushBroker, ABrokerRestartedWithoutItsSessionsIsSubscribedToAgain) {
  if (test_support::MosquittoBinary().empty())
    return SkipOrFail("mosquitto (Debian's mosquitto package) is not installed");
  int port = test_support::FreePort();
  // Held by pointer so that it can be stopped and a new one started on the same port, where the
  // game will look for it.
  auto broker = std::make_unique<test_support::ThrowAwayBroker>(port);
  ASSERT_TRUE(broker->Started());
  PushRun run(broker->Address(), UniqueToken("restart"));
  ASSERT_TRUE(run.Until("SubscribeAsync completed")) << run.Setup()->LogText();
  broker.reset();  // persistence off: its sessions go with it
  broker = std::make_unique<test_support::ThrowAwayBroker>(port);
  ASSERT_TRUE(broker->Started());
  // A message to a topic nobody holds is dropped, so publish until one arrives (or give up).
  bool arrived = false;
  // At most 30 tries of one second each. A message sent before the game has subscribed again is
  // lost, so one alone could fail the test by bad timing.
  for (int i = 0; i < 30 && !arrived; ++i) {
    ASSERT_TRUE(test_support::PublishMqtt(port, "TestTopic", R"({"data":{"again":"1"}})"));
    arrived = run.Until("  again: 1", 1);
  }
  EXPECT_TRUE(arrived) << run.Setup()->LogText();
  // The caller asked once and heard once: the repeat is the service's own.
  Lines lines = SplitLines(run.Setup()->LogText());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "SubscribeAsync completed"), 1);
}

// A broker that answers no: the subscription fails once, with the broker's reason.
TEST(PushBroker, ARefusedConnectionFailsTheSubscription) {
  // The false makes a broker that does not accept this client, which the NotAuthorized line
  // expected below shows.
  test_support::ThrowAwayBroker broker(0, false);
  if (!broker.Started())
    return SkipOrFail("mosquitto (Debian's mosquitto package) could not be started");
  PushRun run(broker.Address(), UniqueToken("refused"));
  ASSERT_TRUE(run.Until("SubscribeAsync encounted an error.")) << run.Setup()->LogText();
  Lines lines = SplitLines(run.Setup()->LogText());
  auto it = std::find(lines.begin(), lines.end(), "SubscribeAsync encounted an error.");
  // The next check reads the line after this one, so there has to be one.
  ASSERT_NE(std::next(it), lines.end());
  // rfind with position 0 tests for a prefix. The broker's own reason follows it and is left open,
  // as its wording belongs to the library.
  EXPECT_EQ(std::next(it)->rfind("Error.NotAuthorized: the broker refused the connection: ", 0), 0u)
      << *std::next(it);
  // More frames, so that a second report of the same failure would have time to appear before the
  // lines are counted.
  for (int i = 0; i < 20; ++i) run.game->Frame();
  lines = SplitLines(run.Setup()->LogText());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "SubscribeAsync encounted an error."), 1);
}

// Needs no broker: the text fails to parse, so the dependency check itself fails. The first frame
// starts the check and the second brings its result.
TEST(PushBroker, AnAddressThatIsNotOneIsAnInvalidDependency) {
  PushRun run("mqtt://nowhere:1", "token");
  run.game->Frame();
  run.game->Frame();
  EXPECT_EQ(run.Setup()->dependencyStatus, "UnavailableInvalid");
  EXPECT_EQ(run.game->EventsOf("error").size(), 1u);
}

// ---------------------------------------------------------------- without the library

const MosquittoApi* NoLibrary(std::string* error) {
  *error = "libmosquitto.so.1: cannot open shared object file: No such file or directory";
  // Null with the error filled in stands for a library that could not be loaded; the text ends up
  // in the line on stderr.
  return nullptr;
}

// The library opens but makes no client.
const MosquittoApi* NoClient(std::string* error) {
  // Static, so the table is built once and the pointer returned stays valid after the call.
  static const MosquittoApi api = [] {
    MosquittoApi a;
    // The only entry filled in. A null client has to end the attempt, since the test supplies no
    // other function of the library.
    a.new_client = [](const char*, bool, void*) -> mosquitto* { return nullptr; };
    return a;
  }();
  return &api;
}

// library takes the place of the real loader, and line is the complete text expected on stderr,
// newline included.
struct OffCase {
  const char* what;
  const MosquittoApi* (*library)(std::string*);
  std::string line;
};

class PushWithoutLibrary : public testing::TestWithParam<OffCase> {};

// Push is off as with a broker that cannot be reached: one line on stderr says why, the
// subscription waits without holding frames up, and the game plays on.
TEST_P(PushWithoutLibrary, IsOffWithOneLineAndTheGamePlaysOn) {
  MqttPushOptions o;
  o.library = GetParam().library;
  // Begins before the service exists, so a line written while it is being made is caught too.
  testing::internal::CaptureStderr();
  std::string printed;
  {
    // Nothing listens on this port, but the address is well formed, so the dependency check still
    // passes and the status below is Available.
    PushRun run("127.0.0.1:" + std::to_string(test_support::FreePort()), "token", o);
    EXPECT_FALSE(run.Until("SubscribeAsync completed", 0.5));
    EXPECT_TRUE(run.FramesUntil([&] { return run.push->Pending() == 0; }));
    for (int i = 0; i < 20; ++i) run.game->Frame();
    EXPECT_EQ(run.Setup()->dependencyStatus, "Available");
    // The same log as with a broker that is not there yet: the subscription neither completes nor
    // fails, and the permission is not held up by it.
    EXPECT_EQ(run.Setup()->LogText(), "Messaging Initialized\nRequestPermissionAsync completed\n");
    EXPECT_TRUE(run.game->EventsOf("error").empty());
    // A second handler does not try again, nor say it twice.
    run.push->AddMessageHandler([](const PushMessage&) {});
    for (int i = 0; i < 5; ++i) run.game->Frame();
  }
  // Read after the block has closed the run, so anything printed on the way down counts as well.
  // The comparison is exact: a second line would fail it.
  printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, GetParam().line);
}

// The two ways to end up without a client: the library does not load, or it loads and makes none.
// Only the reason in brackets differs.
INSTANTIATE_TEST_SUITE_P(
    Cases, PushWithoutLibrary,
    testing::Values(
        OffCase{"library missing", NoLibrary,
                "alefba: push messages are off (libmosquitto.so.1: cannot open shared object "
                "file: No such file or directory)\n"},
        OffCase{"no client made", NoClient,
                "alefba: push messages are off (libmosquitto could not make a client)\n"}),
    NameByWhat());

}  // namespace
}  // namespace alefba
