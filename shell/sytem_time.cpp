/*
 * Picks a background look and a greeting from the local hour. `Awake` takes the hour, `Start`
 * copies the stored flags and schedules `changeback`, which applies and stores the look and then,
 * on the main menu, shows the text. If `first` is 1 it also wakes the narration object and starts
 * the timed chain `fadein`, `startAnimstion`, `fadeout`. The end of that chain stores the mark
 * that keeps later visits from greeting again.
 */
#include "shell/sytem_time.h"

#include "engine/anim/animator.h"
#include "engine/anim/skeleton.h"
#include "engine/media/audio_source.h"
#include "engine/text/text.h"
#include "platform/device.h"
#include "shell/stored_keys.h"

namespace alefba {

void sytemTime::Declare(Declarer<sytemTime>& d) {
  d.Field("sysHour", &sytemTime::sysHour)
      .Field("background", &sytemTime::background)
      .Field("ismain", &sytemTime::ismain)
      .Field("timeofday", &sytemTime::timeofday)
      .Field("NaritionMorning", &sytemTime::NaritionMorning)
      .Field("NaritionAfternon", &sytemTime::NaritionAfternon)
      .Field("NaritionNight", &sytemTime::NaritionNight)
      .Field("gotobed", &sytemTime::gotobed)
      .Field("box", &sytemTime::box)
      .Field("mybox", &sytemTime::mybox)
      .Op("changestate", &sytemTime::changestate)
      .Op("changeback", &sytemTime::changeback)
      .Op("fadein", &sytemTime::fadein)
      .Op("fadeout", &sytemTime::fadeout)
      .Op("startAnimstion", &sytemTime::startAnimstion)
      .Op("playnarition", &sytemTime::playnarition);
}
ALEFBA_COMPONENT(sytemTime, "sytemTime")

namespace {

// The values from 0 up index `kGreetingTexts`, so both lists must keep the same order. `kNone` is
// -1 and must be filtered out before any lookup.
enum Greeting { kNone = -1, kGoToBed, kMorning, kAfternoon, kNight };
const char* const kGreetingTexts[] = {"Go To Bed", "Good Morning", "Good Afternoon", "Good Night"};

// Hour 0 greets with nothing. The evening hours 20 and 21 still say "Good Afternoon" under the
// night look.
Greeting GreetingForHour(int hour) {
  if (hour >= 1 && hour <= 6) return kGoToBed;
  if (hour >= 7 && hour <= 11) return kMorning;
  if (hour >= 12 && hour <= 21) return kAfternoon;
  if (hour >= 22 && hour <= 23) return kNight;
  return kNone;
}

// The small hours keep whatever look the scene or an earlier launch left.
const char* LookForHour(int hour) {
  // These bounds differ from the greeting's: at 7 the text is already "Good Morning", but the look
  // changes only at 8.
  if (hour >= 8 && hour <= 19) return "day";
  if (hour >= 20 && hour <= 23) return "night";
  return nullptr;
}

}  // namespace

std::string sytemTime::CheckFields() const {
  if (!background)
    return "set \"background\" to the Skeleton with the \"day\" and \"night\" animations";
  // Outside the main menu `changeback` returns after the background, so the remaining references
  // may stay empty.
  if (!ismain) return "";
  if (!timeofday) return "set \"timeofday\" to the Text that shows the greeting";
  if (!box || !mybox) return "set \"box\" and \"mybox\" (its Animator with the bool \"anim\")";
  const std::pair<const char*, const ObjectRef&> narrations[] = {
      {"NaritionMorning", NaritionMorning},
      {"NaritionAfternon", NaritionAfternon},
      {"NaritionNight", NaritionNight},
      {"gotobed", gotobed}};
  for (auto [name, obj] : narrations) {
    if (!obj)
      return std::string("set \"") + name +
             "\" to an inactive object whose AudioSource plays on awake";
    if (!obj->Get<AudioSource>())
      return "\"" + obj->Path() + "\" (" + name + ") needs an AudioSource with playOnAwake";
  }
  return "";
}

void sytemTime::Awake() {
  // Without a device service `sysHour` keeps the value the scene gave it.
  if (DeviceFacts* device = engine().GetServices().device) sysHour = device->LocalHour();
}

void sytemTime::Start() {
  // `first` and `isSay` are copies: later writes to the stored keys do not alter what the pending
  // `changeback` decides.
  first = Read(Prefs(), keys::kGreetAloud);
  Invoke("changeback", 0.01);
  if (!Stored(Prefs(), keys::kSaidHello)) Write(Prefs(), keys::kSaidHello, 0);
  isSay = Read(Prefs(), keys::kSaidHello);
}

GameObject* sytemTime::NarrationForHour() const {
  switch (GreetingForHour(sysHour)) {
    case kGoToBed:
      return gotobed.Get();
    case kMorning:
      return NaritionMorning.Get();
    case kAfternoon:
      return NaritionAfternon.Get();
    case kNight:
      return NaritionNight.Get();
    case kNone:
      break;
  }
  return nullptr;
}

void sytemTime::changeback() {
  // A null look, hours 0 to 7, skips the write as well, so readers of the stored key still get the
  // earlier value.
  if (const char* look = LookForHour(sysHour)) {
    background->SetAnimation(look, background->loop);
    Write(Prefs(), keys::kTimeOfDay, look);
  }
  if (!ismain) return;
  Greeting greeting = GreetingForHour(sysHour);
  // This test also guards the array index below, since `kNone` would read before the first text.
  if (greeting == kNone || isSay != 0) return;
  const char* text = kGreetingTexts[greeting];
  if (first == 1) {
    // Counted from here, the box appears at 1.5 s, its animation starts at 3.5 s, and at 4.6 s the
    // box is hidden and the greeting marked as said.
    Invoke("fadein", 1.5);
    timeofday->SetText(text);
    if (GameObject* narration = NarrationForHour()) narration->SetActive(true);
  } else {
    // Nothing on this path marks the greeting as played, so every visit shows the text again.
    timeofday->SetText(text);
  }
}

void sytemTime::changestate() { Write(Prefs(), keys::kSaidHello, 1); }

void sytemTime::fadein() {
  if (ismain) box->SetActive(true);
  Invoke("startAnimstion", 2.0);
  Invoke("fadeout", 3.1);
}

void sytemTime::startAnimstion() {
  if (ismain) mybox->SetBool("anim", true);
}

// The mark is written only here at the end of the chain, so a scene left before then greets again
// on the next visit, unless `changestate` has set it.
void sytemTime::fadeout() {
  if (ismain) box->SetActive(false);
  Write(Prefs(), keys::kSaidHello, 1);
}

// Wakes the narration on demand, whatever `first` and `isSay` hold. It schedules the same two
// closing steps as `fadein` but does not show the box itself.
void sytemTime::playnarition() {
  if (!ismain) return;
  if (GameObject* narration = NarrationForHour()) narration->SetActive(true);
  Invoke("startAnimstion", 2.0);
  Invoke("fadeout", 3.1);
}

}  // namespace alefba
