#include "shell/parents_gate.h"

#include <algorithm>

namespace alefba {

void ParentsGatePanel::Declare(Declarer<ParentsGatePanel>& d) {
  d.Field("question", &ParentsGatePanel::question)
      .Required()
      .Doc("the Text that shows the sum")
      .Field("entry", &ParentsGatePanel::entry)
      .Required()
      .Doc("the Text that shows the typed answer")
      .Field("english", &ParentsGatePanel::english)
      .Field("keys", &ParentsGatePanel::keys)
      .Field("waitNote", &ParentsGatePanel::waitNote)
      .Field("pauseSeconds", &ParentsGatePanel::pauseSeconds)
      .Op("Key", &ParentsGatePanel::Key)
      .Op("Confirm", &ParentsGatePanel::Confirm)
      .Op("Cancel", &ParentsGatePanel::Cancel);
}
ALEFBA_COMPONENT(ParentsGatePanel, "ParentsGatePanel")

void ParentsGate::Declare(Declarer<ParentsGate>& d) {
  d.Field("panel", &ParentsGate::panel)
      .Field("onPass", &ParentsGate::onPass)
      .Op("Ask", &ParentsGate::Ask);
}
ALEFBA_COMPONENT(ParentsGate, "ParentsGate")

std::function<uint32_t()>& ParentsGatePanel::SeedSource() {
  static std::function<uint32_t()> source = [] {
    static std::random_device device;
    return uint32_t(device());
  };
  return source;
}

std::string ParentsGatePanel::CheckFields() const {
  if (pauseSeconds < 1 || pauseSeconds > 30) return "\"pauseSeconds\" must be from 1 to 30";
  return "";
}

std::string ParentsGate::CheckFields() const {
  return panel ? "" : "set \"panel\" to the object with the ParentsGatePanel";
}

void ParentsGatePanel::Awake() { gameObject()->SetActive(false); }

void ParentsGatePanel::Update() {
  // The wait ends with the panel: the next Ask starts afresh.
  if (waitUntil_ >= 0 && !Waiting()) {
    waitUntil_ = -1;
    Cancel();
  }
}

void ParentsGate::Ask() { panel->Open(this); }

void ParentsGatePanel::Open(ParentsGate* gate) {
  gameObject()->SetActive(true);
  if (Waiting()) {
    gate_ = {};  // nothing asked during the wait passes later
    ShowWait(true);
    return;
  }
  waitUntil_ = -1;
  gate_ = gate->gameObject();
  gateId_ = gate->id();
  ShowWait(false);
  NewQuestion();
}

void ParentsGatePanel::ShowWait(bool on) {
  if (keys) keys->SetActive(!on);
  if (waitNote) waitNote->gameObject()->SetActive(on);
  if (on) {
    question->SetText("");
    entry->SetText("");
    if (english) english->SetText("Not right. Please wait a moment.");
  }
}

void ParentsGatePanel::NewQuestion() {
  // A fresh seed each opening: no sum follows from the one before.
  rng_.seed(SeedSource()());
  // Two three-digit numbers whose sum has four digits: a grown-up's sum in the head, past what
  // a young child can do, and four digits typed by chance are one in ten thousand. The sum is
  // drawn first, so its digits are even (two drawn parts would crowd it near the middle).
  answer_ = std::uniform_int_distribution<int>(1000, 1998)(rng_);
  int a = std::uniform_int_distribution<int>(std::max(500, answer_ - 999),
                                             std::min(999, answer_ - 500))(rng_);
  int b = answer_ - a;
  typed_.clear();
  std::string sa = std::to_string(a), sb = std::to_string(b);
  questionText_ = PersianDigits(sa) + " + " + PersianDigits(sb) + " = ؟";
  question->SetText(questionText_);
  entry->SetText("");
  if (english)
    english->SetText("For a parent: " + sa + " + " + sb + " = ?  Type it, then the long key.");
}

void ParentsGatePanel::Key(int digit) {
  if (!IsOpen() || Waiting() || digit < 0 || digit > 9 || answer_ < 0) return;
  typed_ += char('0' + digit);
  // A fifth digit is a wrong answer, so that taps on every key cannot reach a right one.
  if (typed_.size() > size_t(kDigits)) return Fail();
  entry->SetText(PersianDigits(typed_));
}

void ParentsGatePanel::Confirm() {
  if (!IsOpen() || Waiting() || answer_ < 0) return;
  if (typed_ != std::to_string(answer_)) return Fail();
  answer_ = -1;
  typed_.clear();
  gameObject()->SetActive(false);
  // The guarded button may have gone with its object meanwhile: then nothing opens.
  GameObject* owner = gate_.Get();
  auto* gate = owner ? dynamic_cast<ParentsGate*>(engine().Lookup(gateId_)) : nullptr;
  gate_ = {};
  if (gate) gate->Pass();
}

void ParentsGatePanel::Fail() {
  answer_ = -1;
  typed_.clear();
  gate_ = {};
  waitUntil_ = engine().Time() + pauseSeconds;
  ShowWait(true);
}

void ParentsGatePanel::Cancel() {
  gate_ = {};
  answer_ = -1;
  typed_.clear();
  gameObject()->SetActive(false);
}

}  // namespace alefba
