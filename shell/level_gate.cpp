/*
 * Each frame Update asks IsOpen and pushes the answer onto the button's Collider, the gate's own
 * Sprite and, where set up, the locked look and the gate's own Collider. The answer is not cached,
 * so a changed stored number shows at the next Update. OnPointerDown asks IsOpen again instead of
 * relying on the last frame.
 */
#include "shell/level_gate.h"

#include "engine/physics/physics.h"
#include "engine/render/sprite.h"

namespace alefba {

namespace {
const Color kOpen{1, 1, 1, 1};
}  // namespace

void LevelGate::Declare(Declarer<LevelGate>& d) {
  d.Field("Lock", &LevelGate::Lock)
      .Required()
      .Doc("the level button whose Collider the gate opens and shuts")
      .Field("LockName", &LevelGate::LockName)
      .Field("LockNumber", &LevelGate::LockNumber)
      .Field("shutColor", &LevelGate::shutColor)
      .Field("lockedLook", &LevelGate::lockedLook)
      .Field("onLockedPress", &LevelGate::onLockedPress);
}
ALEFBA_COMPONENT(LevelGate, "LevelGate")

std::string LevelGate::CheckFields() const {
  if (!Lock->Get<Collider>())
    return "the \"Lock\" object \"" + Lock->Path() + "\" needs a Collider to open and shut";
  if (!gameObject()->Get<Sprite>())
    return "a gate shows its state in its own Sprite's colour; add a Sprite to this object";
  // Gate 1 opens without reading the store, so it alone may go without a key.
  if (LockName.empty() && LockNumber != 1)
    return "set \"LockName\" to the stored key that holds the level's gate number";
  // Update sets the two Colliders to opposite states, which cannot work if gate and button are one
  // object.
  if (!onLockedPress.empty() && (Lock == gameObject() || !gameObject()->Get<Collider>()))
    return "\"onLockedPress\" needs a Collider on the gate's own object, apart from the \"Lock\" "
           "button";
  return "";
}

// Equal, not "at least": with LockNumber 3, a stored 2 or 4 leaves the gate shut.
bool LevelGate::IsOpen() const { return LockNumber == 1 || Prefs().GetInt(LockName) == LockNumber; }

void LevelGate::Update() {
  bool open = IsOpen();
  Lock->Get<Collider>()->SetEnabled(open);
  gameObject()->Get<Sprite>()->SetColor(open ? kOpen : shutColor);
  if (lockedLook) lockedLook->SetActive(!open);
  if (!onLockedPress.empty() && Lock != gameObject())
    if (Collider* own = gameObject()->Get<Collider>()) own->SetEnabled(!open);
}

void LevelGate::OnPointerDown() {
  if (!IsOpen()) onLockedPress.Run(engine());
}

}  // namespace alefba
