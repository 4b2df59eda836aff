/*
 * Tests a component that plays one named animation at a time on the children of its object,
 * looping or once. Scenes are loaded from JSON and stepped in frames of 1/60 s, so each expected
 * pose follows from the frame count. Switching animations starts the new one at time 0 and poses
 * it at once. Mistakes in a scene must fail its load, while an unknown name at run time is
 * reported and leaves the playing animation alone.
 */
#include "engine/anim/skeleton.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "platform/preference_store.h"
#include "tests/support/empty_engine_test.h"

namespace alefba {
namespace {

// Counts how often the "idle" animation's event fires; the event finds Step by its declared name.
class StepCounter : public Component {
 public:
  static void Declare(Declarer<StepCounter>& d) { d.Op("Step", &StepCounter::Step); }
  int steps = 0;
  void Step() { ++steps; }
};
ALEFBA_COMPONENT(StepCounter, "SkeletonTestStepCounter")

// A character whose arm waves in "idle" and whose body jumps in "happy".
const char* kCharacter = R"({"objects": [{"name": "Mivo", "components": [
  {"type": "SkeletonTestStepCounter"},
  {"type": "Skeleton", "animation": "idle", "loop": true,
   "animations": [
     {"name": "idle", "length": 1, "tracks": [{"target": "Body/Arm", "property": "rotation", "keys": [[0, 0], [1, 40]]}],
      "events": [{"time": 0.5, "call": "Step"}]},
     {"name": "happy", "length": 0.5, "tracks": [{"target": "Body", "property": "y", "keys": [[0, 0], [0.5, 2]]}]}]}],
  "children": [{"name": "Body", "children": [{"name": "Arm"}]}]}]})";

class SkeletonTest : public test_support::EmptyEngineTest {
 protected:
  Skeleton& Mivo() { return *engine->Find("Mivo")->Get<Skeleton>(); }
  // Takes a path from the scene's root and dereferences the result unchecked, so the object must
  // exist.
  GameObject& Find(const char* path) { return *engine->ActiveScene()->ResolvePath(path); }
};

TEST_F(SkeletonTest, StartsWithItsInitialAnimationLooping) {
  ASSERT_TRUE(Load(kCharacter)) << errors.front();
  EXPECT_EQ(Mivo().CurrentAnimation(), "idle");
  EXPECT_TRUE(Mivo().Looping());
  // A quarter of the 1 s clip turns the arm a quarter of 40 degrees.
  Frames(15);  // 0.25 s
  EXPECT_NEAR(Find("Mivo/Body/Arm").transform.rotation, 10, 1e-3f);
  Frames(85);  // 1 2/3 s: two thirds into the second pass
  // 100 frames in all leave two thirds of a pass, and two thirds of 40 is 26.667. The event at 0.5
  // s has then been passed twice, at 0.5 and 1.5 s.
  EXPECT_NEAR(Find("Mivo/Body/Arm").transform.rotation, 26.667f, 1e-2f);
  EXPECT_FALSE(Mivo().IsComplete());
  EXPECT_EQ(engine->Find("Mivo")->Get<StepCounter>()->steps, 2);  // its event, once a pass
}

TEST_F(SkeletonTest, OnceReachesItsEndAndHolds) {
  ASSERT_TRUE(Load(kCharacter));
  Frames(3);
  Mivo().SetAnimation("happy", false);
  EXPECT_EQ(Mivo().CurrentAnimation(), "happy");
  EXPECT_EQ(Mivo().Time(), 0);
  EXPECT_FALSE(Mivo().IsComplete());
  Frames(15);
  // "happy" lasts 0.5 s, so 15 frames bring it half way to its height of 2.
  EXPECT_NEAR(Find("Mivo/Body").transform.position.y, 1, 1e-3f);
  EXPECT_FALSE(Mivo().IsComplete());
  // That makes 35 frames, about 0.58 s: past the end, so the time is held there and the last pose
  // stays.
  Frames(20);
  EXPECT_TRUE(Mivo().IsComplete());
  EXPECT_FLOAT_EQ(Find("Mivo/Body").transform.position.y, 2);
  // Setting it again plays it again from the start.
  Mivo().SetAnimation("happy", false);
  EXPECT_FALSE(Mivo().IsComplete());
  // No frame has run since the call, so SetAnimation itself puts the body back to the first key.
  EXPECT_FLOAT_EQ(Find("Mivo/Body").transform.position.y, 0);
}

TEST_F(SkeletonTest, TimeScaleSpeedsItUp) {
  ASSERT_TRUE(Load(kCharacter));
  Mivo().timeScale = 2;
  Frames(15);
  // 0.25 s at double speed is 0.5 s of the clip, half of 40 degrees.
  EXPECT_NEAR(Find("Mivo/Body/Arm").transform.rotation, 20, 1e-3f);
}

TEST_F(SkeletonTest, UnknownAnimationChangesNothing) {
  ASSERT_TRUE(Load(kCharacter));
  Frames(6);
  float t = Mivo().Time();
  Mivo().SetAnimation("hapy", true);
  EXPECT_EQ(Mivo().CurrentAnimation(), "idle");
  // The time is unchanged too, so the failed call did not restart "idle".
  EXPECT_EQ(Mivo().Time(), t);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("did you mean \"happy\""), std::string::npos) << errors[0];
}

TEST_F(SkeletonTest, OperationsForReactionLists) {
  ASSERT_TRUE(Load(kCharacter));
  Skeleton& s = Mivo();
  // The two operations differ in looping: SetAnimationOnce plays to the end and holds,
  // SetAnimation loops.
  EXPECT_TRUE(s.Call("SetAnimationOnce", std::string("happy")));
  EXPECT_EQ(s.CurrentAnimation(), "happy");
  EXPECT_FALSE(s.Looping());
  EXPECT_TRUE(s.Call("SetAnimation", std::string("idle")));
  EXPECT_TRUE(s.Looping());
  // Hides the object without disabling the component, which is why the arm goes on moving below.
  EXPECT_TRUE(s.Call("RendererOff"));
  EXPECT_FALSE(s.RendererEnabled());
  EXPECT_FALSE(engine->Find("Mivo")->visible);  // the drawing of the whole subtree goes
  Frames(15);
  EXPECT_NEAR(Find("Mivo/Body/Arm").transform.rotation, 10, 1e-3f);  // it still animates
  EXPECT_TRUE(s.Call("RendererOn"));
  EXPECT_TRUE(s.RendererEnabled());
  EXPECT_TRUE(engine->Find("Mivo")->visible);
}

TEST_F(SkeletonTest, NoInitialAnimationSitsStill) {
  ASSERT_TRUE(Load(R"({"objects": [{"name": "Mivo", "components": [{"type": "Skeleton",
      "animations": [{"name": "idle", "length": 1, "tracks": [{"property": "x", "keys": [[0, 5], [1, 6]]}]}]}]}]})"));
  Frames(10);
  // The only animation is not picked by default. Had it been, its first key would have put x at 5.
  EXPECT_EQ(Mivo().CurrentAnimation(), "");
  // With nothing playing, the answer is false, so waiting for completion here would not end.
  EXPECT_FALSE(Mivo().IsComplete());
  EXPECT_EQ(engine->Find("Mivo")->transform.position.x, 0);
}

TEST_F(SkeletonTest, MistakesFailTheLoad) {
  struct Case {
    const char* skeleton;
    const char* expect;
  };
  // An animation is chosen by its name, so a missing or repeated name is refused at load.
  for (
      Case c :
      {Case{R"("animation": "idel", "animations": [{"name": "idle"}])", "did you mean \"idle\""},
       Case{R"("animations": [{"name": "idle"}, {"name": "idle"}])", "two animations"},
       Case{R"("animations": [{"length": 1}])", "\"name\""},
       Case{
           R"("animations": [{"name": "idle", "tracks": [{"target": "Bdy", "property": "x", "keys": [[0, 1]]}]}])",
           "did you mean \"Body\""},
       Case{R"("animations": [{"name": "idle", "lenght": 1}])", "did you mean \"length\""}}) {
    // Cleared for each case, as the checks below must see only the errors of this load.
    errors.clear();
    EXPECT_FALSE(
        Load(std::string(R"({"objects": [{"name": "M", "components": [{"type": "Skeleton", )") +
             c.skeleton + R"(}], "children": [{"name": "Body"}]}]})"));
    ASSERT_FALSE(errors.empty()) << c.skeleton;
    EXPECT_NE(errors.back().find(c.expect), std::string::npos) << errors.back();
  }
}

}  // namespace
}  // namespace alefba
