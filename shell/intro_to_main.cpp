/*
 * Start takes one of two paths: online it requests the clip time and schedules ShowVideo, offline
 * it schedules showhobab. The answer travels from GetTextFromWWW through `textFromWWW` to gettext,
 * which stores it in `newtime` only if it is a number in range. The video's 5 s delay runs apart
 * from the request, so a slow or failed answer does not hold the video back. The three LoadScene
 * operations share LoadMainAfter and differ only in their wait.
 */
#include "shell/intro_to_main.h"

#include "online/number_text.h"
#include "online/web_address.h"
#include "online/web_requests.h"
#include "platform/device.h"
#include "shell/stored_keys.h"

namespace alefba {

// Being static, it outlives the scene: if a later request fails, the last accepted answer is still
// here. It is 0 until one is accepted.
float introToMain::newtime = 0;

namespace {
// The intro clip runs some seconds; a longer "clip time" is a broken answer (1e39 would be an
// endless intro as a float), so it counts as no answer.
constexpr double kMaxClipSeconds = 60;
}  // namespace

void introToMain::Declare(Declarer<introToMain>& d) {
  d.Field("videoplayer", &introToMain::videoplayer)
      .Required()
      .Doc("the intro's exit to the clip")
      .Field("levelloader", &introToMain::levelloader)
      .Required()
      .Doc("the intro's exit to the menu")
      .Op("ShowVideo", &introToMain::ShowVideo)
      .Op("showhobab", &introToMain::showhobab)
      .Op("gettext", &introToMain::gettext)
      .Op("LoadScene", &introToMain::LoadScene)
      .Op("LoadScene2", &introToMain::LoadScene2)
      .Op("LoadScene3", &introToMain::LoadScene3);
}
ALEFBA_COMPONENT(introToMain, "introToMain")

std::string introToMain::CheckFields() const { return ""; }

void introToMain::Start() {
  // Without a device service the scene behaves as if offline.
  DeviceFacts* device = engine().GetServices().device;
  // Reachability is sampled once, here.
  bool online = device && device->NetworkReachability() != Reachability::None;
  if (online) {
    StartRoutine(GetTextFromWWW());
    Invoke("ShowVideo", 5.0);
  } else {
    Invoke("showhobab", 9.5);
  }
  // This flag is cleared at every start, the greet-aloud flag below only when no phone number is
  // stored.
  Write(Prefs(), keys::kSaidHello, 0);
  if (Stored(Prefs(), keys::kPhoneNumber))
    Log("user has number");
  else
    Write(Prefs(), keys::kGreetAloud, 0);
}

Routine introToMain::GetTextFromWWW() {
  std::string url =
      BuildAddress(engine().GetServices().Setting("media_host"), "/zarvesh/cliptime.php", {});
  auto request = StartRequest(engine(), url, RequestKind::Text);
  co_await RequestDone(request);
  // A failed request ends the routine before `textFromWWW` is touched, so `newtime` also keeps its
  // value.
  if (request->Response().failed) {
    Log("clip time request failed: " + FailureText(request->Response()));
    co_return;
  }
  // Kept in a field because gettext takes no argument and is also a declared operation that can
  // run by itself.
  textFromWWW = request->Response().body;
  gettext();
}

void introToMain::gettext() {
  std::optional<double> seconds = ParseDecimalText(textFromWWW);
  if (!seconds) {
    // At most 40 characters are logged, so a whole page sent as the answer does not fill the log.
    Log("clip time is not a number: \"" + textFromWWW.substr(0, 40) + "\"");
    return;
  }
  // The limits are tested on the double, before it is narrowed to float. Both ends are allowed: 0
  // and 60 pass, -1 and 60.5 do not.
  if (*seconds < 0 || *seconds > kMaxClipSeconds) {
    Log("clip time is not between 0 and " + std::to_string(int(kMaxClipSeconds)) + " s: \"" +
        textFromWWW.substr(0, 40) + "\"");
    return;
  }
  newtime = float(*seconds);
}

void introToMain::ShowVideo() { videoplayer->SetActive(true); }

void introToMain::showhobab() { levelloader->SetActive(true); }

void introToMain::OnPointerDown() { levelloader->SetActive(true); }

Routine introToMain::LoadMainAfter(double seconds) {
  co_await WaitSeconds(seconds);
  engine().LoadScene("main");
}

void introToMain::LoadScene() { StartRoutine(LoadMainAfter(1.8)); }
void introToMain::LoadScene2() { StartRoutine(LoadMainAfter(5.0)); }
void introToMain::LoadScene3() { StartRoutine(LoadMainAfter(9.8)); }

}  // namespace alefba
