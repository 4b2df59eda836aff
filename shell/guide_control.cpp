/*
 * Start works out from the role flags and the stored keys whether the hand appears at once, after
 * a delay or not at all, and OnPointerDown hides it and stores the hint as seen. Each way of
 * showing the hand ends in ShowHand, which leaves it where the scene put it when there are no
 * targets and otherwise moves it to the one OpenTarget picks. OpenTarget in turn asks Locked to
 * search the target's own subtree for a gate that shuts it.
 */
#include "shell/guide_control.h"

#include "shell/level_gate.h"
#include "shell/stored_keys.h"

namespace alefba {

namespace {
// Index 0 to 3 belongs to the roles Level1 to Level4. Plain names are kept because the HasKey,
// GetString and SetString calls below take the key as text.
const char* const kLevelKeys[] = {keys::kGuideInsidePart[0].name, keys::kGuideInsidePart[1].name,
                                  keys::kGuideInsidePart[2].name, keys::kGuideInsidePart[3].name};
}  // namespace

void GuideControl::Declare(Declarer<GuideControl>& d) {
  d.Field("hand", &GuideControl::hand)
      .Required()
      .Doc("the pointing hand")
      .Field("targets", &GuideControl::targets)
      .Field("handOffset", &GuideControl::handOffset)
      .Field("isMain", &GuideControl::isMain)
      .Field("Level1", &GuideControl::Level1)
      .Field("Level2", &GuideControl::Level2)
      .Field("Level3", &GuideControl::Level3)
      .Field("Level4", &GuideControl::Level4)
      .Field("isdakheli", &GuideControl::isdakheli)
      .Op("handindakheli", &GuideControl::handindakheli)
      .Op("handinmain", &GuideControl::handinmain)
      .Op("showhands", &GuideControl::showhands);
}
ALEFBA_COMPONENT(GuideControl, "GuideControl")

std::string GuideControl::CheckFields() const { return ""; }

void GuideControl::Start() {
  // Once the level-4 hint is seen every hint leaves its hand as the scene has it.
  if (Prefs().HasKey(kLevelKeys[3])) return;
  guidemain = Read(Prefs(), keys::kGuideMain);
  guidedakheli = Read(Prefs(), keys::kGuideInside);
  for (size_t i = 0; i < GuideDakheli_part.size(); ++i)
    GuideDakheli_part[i] = Prefs().GetString(kLevelKeys[i]);

  // A finished inside hint hides the hand even with `isMain` set, but the level checks below still
  // run and can show it again.
  if (guidedakheli == "done")
    hand->SetActive(false);
  else if (isMain)
    Invoke("handinmain", 2.5);

  // A role whose hint was seen falls through to the next role it also has.
  if (Level1 && !Prefs().HasKey(kLevelKeys[0])) {
    ShowHand();
    return;
  }
  struct Row {
    bool role;
    const char* key;
    double delay;
  };
  const Row rows[] = {{Level2, kLevelKeys[1], 2.0},
                      {Level3, kLevelKeys[2], 2.5},
                      {Level4, kLevelKeys[3], 2.5},
                      {isdakheli, "guidedakheli", 0.7}};
  // The first row with its role set and its key absent wins. With Level2 and Level3 both set and
  // only Level2's key stored, the hand comes after Level3's 2.5 s.
  for (const Row& row : rows) {
    if (row.role && !Prefs().HasKey(row.key)) {
      Invoke("showhands", row.delay);
      return;
    }
  }
}

void GuideControl::OnPointerDown() {
  hand->SetActive(false);
  const std::pair<bool, const char*> roles[] = {{Level1, kLevelKeys[0]},
                                                {Level2, kLevelKeys[1]},
                                                {Level3, kLevelKeys[2]},
                                                {Level4, kLevelKeys[3]},
                                                {isdakheli, "guidedakheli"}};
  // One key at most is written per tap. `isMain` has no row: Start stops scheduling its hand once
  // the inside hint reads "done".
  for (auto [role, key] : roles) {
    if (role) {
      Prefs().SetString(key, "done");
      return;
    }
  }
}

// Unlike showhands, this stores the inside hint as done straight away, without waiting for a tap.
void GuideControl::handindakheli() {
  ShowHand();
  Write(Prefs(), keys::kGuideInside, "done");
}

void GuideControl::handinmain() { ShowHand(); }

void GuideControl::showhands() { ShowHand(); }

namespace {
// Whether a level gate on `target` or below it shuts `target`.
bool Locked(const GameObject& target, const GameObject& at) {
  // A gate counts only if its Lock is the very target asked about, so a gate for some other button
  // nested here is ignored. IsOpen reads the stored number itself, so the answer does not depend
  // on the gate's Update having run.
  if (const LevelGate* gate = at.Get<LevelGate>(); gate && gate->Lock == &target && !gate->IsOpen())
    return true;
  // `target` stays fixed while `at` walks down, so a gate at any depth is found.
  for (auto& child : at.Children())
    if (Locked(target, *child)) return true;
  return false;
}
}  // namespace

GameObject* GuideControl::OpenTarget() const {
  // Null and inactive targets are passed over. If the first is locked and the second open, the
  // second is returned.
  for (const ObjectRef& t : targets)
    if (t && t->ActiveInHierarchy() && !Locked(*t, *t)) return t.Get();
  return nullptr;
}

bool GuideControl::ShowHand() {
  if (targets.empty()) {
    hand->SetActive(true);
    return true;
  }
  GameObject* target = OpenTarget();
  // Moved before it is activated, so the hand does not show up at its old place first.
  if (target) hand->SetWorldPosition(target->WorldPosition() + handOffset);
  hand->SetActive(target != nullptr);
  return target != nullptr;
}

}  // namespace alefba
