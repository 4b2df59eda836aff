/*
 * Drives a three-step profile form whose progress is held in the preferences, not in the object.
 * Open reads the phone flag and the city to pick a panel, ConfirmPhoneNumber and Next write the
 * answers, and the summary is filled from the stored values whenever its panel is shown. A fresh
 * ProfileBox on the same box therefore carries on where the last one stopped.
 */
#include "menu/profile_box.h"

#include "engine/media/audio_source.h"
#include "engine/text/text.h"
#include "engine/ui/ui_controls.h"
#include "menu/check_mobile_number.h"
#include "platform/analytics.h"
#include "platform/preference_store.h"
#include "shell/stored_keys.h"

namespace alefba {

GameObject* ProfileBox::Panel(size_t i) const { return box_ ? box_->Child(i) : nullptr; }

// Uses box_ without a test, so callers must have ruled out a null box first, as Open and Next do.
void ProfileBox::StopPrompt() {
  if (auto* a = box_->Get<AudioSource>()) a->Stop();
}

void ProfileBox::ShowOnly(size_t panel) {
  for (size_t i = 0; i < 3; ++i)
    if (GameObject* p = Panel(i)) p->SetActive(i == panel);
}

// The positions are child indexes under the summary panel's first child, so reordering those
// children in the scene puts values in the wrong places. A missing child or Text is skipped.
void ProfileBox::FillSummary() {
  GameObject* p = Panel(2);
  GameObject* texts = p ? p->Child(0) : nullptr;
  if (!texts) return;
  PreferenceStore& prefs = engine_.Prefs();
  const std::pair<size_t, const char*> fields[] = {{7, keys::kSerial.name},
                                                   {8, keys::kLeaderPhone.name},
                                                   {9, keys::kChildName.name},
                                                   {10, keys::kChildAge.name},
                                                   {11, keys::kCity.name}};
  for (auto& [position, key] : fields)
    if (GameObject* o = texts->Child(position))
      if (auto* t = o->Get<Text>()) t->SetText(prefs.GetString(key));
}

void ProfileBox::Open() {
  if (!box_) return;
  box_->SetActive(true);
  PreferenceStore& prefs = engine_.Prefs();
  // Both are needed for the summary: a stored city without the phone flag still leads to the phone
  // step.
  bool phone = Read(prefs, keys::kPhoneGiven) == 1, city = !Read(prefs, keys::kCity).empty();
  if (phone && city) {
    StopPrompt();
    ShowOnly(2);
    FillSummary();
  } else if (phone) {
    StopPrompt();
    ShowOnly(1);
  } else {
    // The prompt is not stopped in this branch, unlike the two above.
    ShowOnly(0);
  }
}

// Stores the number and sets the flag but leaves the panels alone; Next(1) does the moving on.
void ProfileBox::ConfirmPhoneNumber() {
  GameObject* field = engine_.Find("phone number");
  std::string typed;
  if (field) {
    if (auto* in = field->Get<InputField>())
      typed = in->text;
    else if (auto* t = field->Get<Text>())
      typed = t->text;
  }
  // The confirm button may still be up from a number edited out of shape in this frame.
  if (!IsMobileNumber(typed)) return;
  Write(engine_.Prefs(), keys::kLeaderPhone, typed);
  Write(engine_.Prefs(), keys::kPhoneGiven, 1);
  if (Analytics* a = engine_.GetServices().analytics)
    a->LogEvent("confirm_phone_number", {{"phone_Num", 1LL}});
}

void ProfileBox::Next(int a) {
  if (!box_ || a == 0) return;
  StopPrompt();
  PreferenceStore& prefs = engine_.Prefs();
  if (a == 1) {
    if (GameObject* p = Panel(0)) p->SetActive(false);
    // A city already stored means the child step was filled in before, so it is skipped.
    if (Read(prefs, keys::kCity).empty()) {
      if (GameObject* p = Panel(1)) p->SetActive(true);
      return;
    }
    ShowOnly(2);
    FillSummary();
    return;
  }
  GameObject* p = Panel(1);
  GameObject* fields = p ? p->Child(0) : nullptr;
  const std::pair<size_t, const char*> keys[] = {{2, "childName"}, {3, "childAge"}, {4, "city"}};
  for (auto& [position, key] : keys) {
    GameObject* o = fields ? fields->Child(position) : nullptr;
    auto* in = o ? o->Get<InputField>() : nullptr;
    // A missing input field is saved as an empty text, replacing what was stored under that key.
    prefs.SetString(key, in ? in->text : "");
  }
  ShowOnly(2);
  FillSummary();
}

}  // namespace alefba
