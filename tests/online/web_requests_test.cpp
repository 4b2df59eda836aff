// The reachability probe and the toast, against a real server on 127.0.0.1.
#include "online/web_requests.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/behaviour.h"
#include "platform/web_client.h"
#include "tests/support/game_fixture.h"
#include "tests/support/local_http_server.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::LocalHttpServer;

// Has no behaviour of its own. It gives the tests a component on which to start the routines under
// test.
class Asker : public Behaviour {
 public:
  static void Declare(Declarer<Asker>&) {}
};
ALEFBA_COMPONENT(Asker, "Asker")

struct ProbeCase {
  // Used in the failure messages, and by NameByWhat for the name of each test instance.
  const char* what;
  int status;
  bool online;
};

class ReachabilityProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ReachabilityProbe, ReportsWhetherTheFetchSucceededOnce) {
  LocalHttpServer server;
  server.Route("/probe", GetParam().status, "page");
  // Declared before the game, which gets just a raw pointer to it, so the client is destroyed
  // after the game.
  auto web = MakeCurlWebClient();
  GameFixture game(GameFixture::GameContentDir(), MakeMemoryPreferenceStore(), web.get());
  game.engine->GetServices().settings["probe_address"] = server.BaseUrl() + "/probe";
  auto* obj = game.engine->ActiveScene()->Root().AddChild(std::make_unique<GameObject>("asker"));
  Asker* asker = obj->Add<Asker>();
  std::vector<bool> answers;
  asker->StartRoutine(
      checkInternetConnection(*game.engine, [&](bool ok) { answers.push_back(ok); }));
  // The server answers in real time, while Frame moves game time on, so the loop sleeps between
  // frames. It ends at the first answer, or after 1000 rounds, about two seconds of sleep, so a
  // missing answer fails the test instead of hanging it.
  for (int i = 0; i < 1000 && answers.empty(); ++i) {
    game.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Runs on after the first answer, so that a second call of the callback would show up in the
  // size check below.
  game.RunFor(0.5);
  ASSERT_EQ(answers.size(), 1u) << GetParam().what;
  EXPECT_EQ(answers[0], GetParam().online) << GetParam().what;
}

// A 204 has no body, so success must come from the status and not from having received some text.
// The two error cases do send a page and must still count as offline.
INSTANTIATE_TEST_SUITE_P(Cases, ReachabilityProbe,
                         ::testing::Values(ProbeCase{"ok", 200, true},
                                           ProbeCase{"no content", 204, true},
                                           ProbeCase{"not found", 404, false},
                                           ProbeCase{"server error", 503, false}),
                         test_support::NameByWhat{});

// Nothing listens on the port, so the connection fails before there is any HTTP status. The
// callback must still run, with false; if it stayed silent, the caller would wait for ever.
TEST(ReachabilityProbeTest, AClosedPortIsOffline) {
  auto web = MakeCurlWebClient();
  GameFixture game(GameFixture::GameContentDir(), MakeMemoryPreferenceStore(), web.get());
  game.engine->GetServices().settings["probe_address"] =
      "http://127.0.0.1:" + std::to_string(test_support::UnusedLocalPort()) + "/";
  auto* obj = game.engine->ActiveScene()->Root().AddChild(std::make_unique<GameObject>("asker"));
  std::vector<bool> answers;
  obj->Add<Asker>()->StartRoutine(
      checkInternetConnection(*game.engine, [&](bool ok) { answers.push_back(ok); }));
  for (int i = 0; i < 1000 && answers.empty(); ++i) {
    game.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0]);
}

// Makes a real 3 by 2 PNG in memory, so the tests know its exact size and need no picture file.
std::string TinyPng() {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_RGBA32);
  // The value has the same bytes in either byte order, so the fill is opaque red on every
  // platform.
  SDL_FillRect(s, nullptr, 0xFF0000FF);
  std::vector<char> buf(4096);
  // SDL does not copy the buffer, so buf must live until rw is closed.
  SDL_RWops* rw = SDL_RWFromMem(buf.data(), int(buf.size()));
  // The final 0 leaves rw open, because the write position is read next and gives the length of
  // the PNG. It must be read before SDL_RWclose.
  IMG_SavePNG_RW(s, rw, 0);
  size_t size = size_t(SDL_RWtell(rw));
  SDL_RWclose(rw);
  SDL_FreeSurface(s);
  return std::string(buf.data(), size);
}

// Runs three fetches side by side. The picture reaches the callback; the text with status 200 and
// the 404 each log one error and do not call it.
TEST(ImageFetch, DecodesAPictureAndLogsWhatFails) {
  LocalHttpServer server;
  server.Route("/face.png", 200, TinyPng());
  server.Route("/text", 200, "not a picture");
  server.Route("/gone.png", 404, "");
  auto web = MakeCurlWebClient();
  GameFixture game(GameFixture::GameContentDir(), MakeMemoryPreferenceStore(), web.get());
  auto* obj = game.engine->ActiveScene()->Root().AddChild(std::make_unique<GameObject>("asker"));
  Asker* asker = obj->Add<Asker>();
  std::vector<ImageRef> got;
  for (const char* path : {"/face.png", "/text", "/gone.png"})
    asker->StartRoutine(
        FetchImage(*game.engine, server.BaseUrl() + path, [&](ImageRef i) { got.push_back(i); }));
  // Waits for the routines to end instead of for a picture, since the failing fetches do not call
  // back and may finish last.
  for (int i = 0; i < 1000 && game.engine->RunningRoutines() > 0; ++i) {
    game.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->width, 3);
  EXPECT_EQ(got[0]->height, 2);
  auto errors = game.EventsOf("error");
  ASSERT_EQ(errors.size(), 2u);
  // rfind with position 0 looks at the start alone, so this is a test for the prefix.
  for (auto& e : errors) EXPECT_EQ(e.text.rfind("Error: ", 0), 0u) << e.text;
}

TEST(WebPicture, OnlyWebFormatsOfASensibleSizeReachTheDecoder) {
  const std::string png = TinyPng();
  std::string huge = png;  // the header says 100000 x 2: its pixels would take 800 MB
  // In a PNG the width follows 8 bytes of signature, 4 of length and 4 of chunk type, so it starts
  // at byte 16 with the highest byte first: 00 01 86 A0 is 100000.
  huge[16] = 0, huge[17] = 1, huge[18] = char(0x86), huge[19] = char(0xA0);
  struct Case {
    const char* what;
    std::string bytes;
    const char* says;  // empty: decodes
  };
  // The texts with a null byte inside need an explicit length, or they would be cut there. The GIF
  // stores its sizes low byte first: 01 00 is 1 and FF FF is 65535. The last case has a valid 8 by
  // 8 JPEG frame header and passes the size check, so the refusal must come from decoding, without
  // falling back to the SVG behind it.
  const Case cases[] = {
      {"a small PNG", png, ""},
      {"a PNG too wide", huge, "100000x2 pixels"},
      {"an SVG", R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>)", "web format"},
      {"a GIF too tall", std::string("GIF89a\x01\x00\xff\xff", 10), "1x65535"},
      {"a JPEG without a frame", std::string("\xff\xd8\xff\xda\x00\x02", 6), "readable size"},
      {"nothing", "", "web format"},
      {"a JPEG header around an SVG",
       std::string("\xff\xd8\xff\xc0\x00\x0b\x08\x00\x08\x00\x08\x01\x01\x11\x00", 15) +
           R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>)",
       "not a picture"},
  };
  for (const Case& c : cases) {
    std::string why;
    ImageRef image = DecodeWebPicture(c.bytes, &why);
    EXPECT_EQ(image != nullptr, std::string(c.says).empty()) << c.what << ": " << why;
    // An empty says is found in any text, so for the good PNG this line has no effect and the
    // check above decides.
    EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
  }
}

// The two checks stand on either side of the limit: after 1.9 seconds the toast is still there,
// after 2.1 it is gone.
TEST(Toast, IsShownForAboutTwoSecondsWithItsOwnCopyOfTheText) {
  GameFixture game;
  std::string message = "لطفا به اینترنت وصل شوید";
  _ShowAndroidToastMessage(*game.engine, message);
  // Changing the caller's string after the call would change the toast too if it held a reference.
  message = "changed";
  ASSERT_EQ(game.engine->Toasts().size(), 1u);
  EXPECT_EQ(game.engine->Toasts()[0].text, "لطفا به اینترنت وصل شوید");
  EXPECT_EQ(game.EventsOf("toast").size(), 1u);
  game.RunFor(1.9);
  EXPECT_EQ(game.engine->Toasts().size(), 1u);
  game.RunFor(0.2);
  EXPECT_TRUE(game.engine->Toasts().empty());
}

// With no os service the call must return without using the null pointer and without queuing a
// toast.
TEST(Toast, WithoutAnOsLayerNothingHappens) {
  GameFixture game;
  game.engine->GetServices().os = nullptr;
  _ShowAndroidToastMessage(*game.engine, "x");
  EXPECT_TRUE(game.engine->Toasts().empty());
}

}  // namespace
}  // namespace alefba
