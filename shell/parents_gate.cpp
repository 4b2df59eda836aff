#include "shell/parents_gate.h"

#include <algorithm>

namespace alefba {

void ParentsGatePanel::Declare(Declarer<ParentsGatePanel>& d) {
  d.Field("question", &ParentsGatePanel::question)
      .Required()
      .Doc("the Text that shows the sum")
      .Field("choices", &ParentsGatePanel::choices)
      .Field("wrongLimit", &ParentsGatePanel::wrongLimit)
      .Op("Choose", &ParentsGatePanel::Choose)
      .Op("Cancel", &ParentsGatePanel::Cancel);
}
ALEFBA_COMPONENT(ParentsGatePanel, "ParentsGatePanel")

void ParentsGate::Declare(Declarer<ParentsGate>& d) {
  d.Field("panel", &ParentsGate::panel)
      .Field("onPass", &ParentsGate::onPass)
      .Op("Ask", &ParentsGate::Ask);
}
ALEFBA_COMPONENT(ParentsGate, "ParentsGate")

std::string ParentsGatePanel::CheckFields() const {
  if (choices.size() < 2 || choices.size() > 6) return "give \"choices\" two to six answer labels";
  for (const Ref<Text>& c : choices)
    if (!c) return "every entry of \"choices\" must name an object with a Text";
  if (wrongLimit < 1) return "\"wrongLimit\" must be 1 or more";
  return "";
}

std::string ParentsGate::CheckFields() const {
  return panel ? "" : "set \"panel\" to the object with the ParentsGatePanel";
}

void ParentsGatePanel::Awake() {
  // Seeded by the scene's frame so a scripted run meets the same sums every time.
  rng_.seed(uint32_t(engine().FrameCount() * 2654435761u + 7));
  gameObject()->SetActive(false);
}

void ParentsGate::Ask() { panel->Open(this); }

void ParentsGatePanel::Open(ParentsGate* gate) {
  gate_ = gate->gameObject();
  gateId_ = gate->id();
  wrong_ = 0;
  NewQuestion();
  gameObject()->SetActive(true);
}

void ParentsGatePanel::NewQuestion() {
  // Two-digit sums with a carry: past what a young child counts on fingers.
  int a = 11 + int(rng_() % 9), b = 5 + int(rng_() % 5);
  int sum = a + b;
  std::vector<int> answers{sum, sum + 10, sum - 1, sum + 1, sum - 10, sum + 2};
  answers.resize(choices.size());
  std::shuffle(answers.begin(), answers.end(), rng_);
  right_ = int(std::find(answers.begin(), answers.end(), sum) - answers.begin());
  question->SetText(PersianDigits(std::to_string(a)) + " + " + PersianDigits(std::to_string(b)) +
                    " = ؟");
  for (size_t i = 0; i < choices.size(); ++i)
    choices[i]->SetText(PersianDigits(std::to_string(answers[i])));
}

void ParentsGatePanel::Choose(int index) {
  if (!IsOpen()) return;
  if (index != right_) {
    if (++wrong_ >= wrongLimit)
      Cancel();
    else
      NewQuestion();
    return;
  }
  gameObject()->SetActive(false);
  // The guarded button may have gone with its object meanwhile: then nothing opens.
  GameObject* owner = gate_.Get();
  auto* gate = owner ? dynamic_cast<ParentsGate*>(engine().Lookup(gateId_)) : nullptr;
  gate_ = {};
  if (gate) gate->Pass();
}

void ParentsGatePanel::Cancel() {
  gate_ = {};
  gameObject()->SetActive(false);
}

}  // namespace alefba
