// A small tracing scene and pointer helpers for the tracing and drawing tests.
#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/render/camera.h"
#include "tests/support/empty_engine_test.h"

namespace alefba::test_support {

// Counts the calls of its "Hit" operation (a reaction list's target in tests).
class HitCounter : public Behaviour {
 public:
  static void Declare(Declarer<HitCounter>& d);
  int hits = 0;
  void Hit() { ++hits; }
};

class PointerTest : public EmptyEngineTest {
 protected:
  Vec2 Screen(Vec2 world) { return engine->MainCamera()->WorldToScreenPoint(world); }
  void Frame() {
    engine->GetInput().BeginFrame();
    engine->Frame(nullptr);
  }
  void Press(Vec2 world) {
    engine->GetInput().PointerDown(Screen(world));
    Frame();
  }
  void MoveTo(Vec2 world) {
    engine->GetInput().PointerMove(Screen(world));
    Frame();
  }
  void Lift(Vec2 world) {
    engine->GetInput().PointerUp(Screen(world));
    Frame();
  }
  void RunFor(double seconds) {
    int n = int(seconds / engine->DeltaTime() + 0.5);
    for (int i = 0; i < n; ++i) Frame();
  }
  int Hits(const std::string& object) {
    auto* o = engine->ActiveScene()->Root().FindPath(object);
    return o && o->Get<HitCounter>() ? o->Get<HitCounter>()->hits : -1;
  }
};

}  // namespace alefba::test_support
