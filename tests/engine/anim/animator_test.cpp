/*
 * Tests keyframe clips on their own first, then the state machine that plays them. The clip tests
 * sample tracks, pose objects and fire events at times they choose; the others load a scene from
 * JSON, set parameters or call Play, and step frames of 1/60 s, so the expected poses and times
 * follow from frame counts. A probe component receives the values and events that clips send to
 * operations by name. Engine errors collect in the fixture's `errors`, which the tests of misspelt
 * names read and which must be cleared between loads.
 */
#include "engine/anim/animator.h"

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

// Takes what clips and events hand to an object's components.
class AnimProbe : public Component {
 public:
  // Clips reach these operations by name: an "alpha" track calls SetAlpha, a "fill" track SetFill,
  // and an event the name in its "call". Renaming one here breaks the scenes below.
  static void Declare(Declarer<AnimProbe>& d) {
    d.Op("SetAlpha", &AnimProbe::SetAlpha)
        .Op("SetFill", &AnimProbe::SetFill)
        .Op("Ping", &AnimProbe::Ping)
        .Op("Mark", &AnimProbe::Mark);
  }
  float alpha = 1, fill = 1;
  // Event arguments in the order they arrived, so a test can check both order and repeats.
  std::vector<int> pings;
  std::vector<double> marks;  // game time of each
  // Runs inside the event call itself, which lets a test change the animator while it is still
  // firing events.
  std::function<void()> onMark;
  void SetAlpha(float a) { alpha = a; }
  void SetFill(float f) { fill = f; }
  void Ping(int v) { pings.push_back(v); }
  void Mark() {
    marks.push_back(engine().Time());
    if (onMark) onMark();
  }
};
ALEFBA_COMPONENT(AnimProbe, "AnimatorTestProbe")

const char* kDoorScene = R"({"objects": [{"name": "Door", "components": [
  {"type": "AnimatorTestProbe"},
  {"type": "Animator", "defaultState": "closed",
   "states": [
     {"name": "closed"},
     {"name": "opening", "clip": {"length": 0.5,
        "tracks": [{"target": "Panel", "property": "rotation", "keys": [[0, 0], [0.5, 90]]}],
        "events": [{"time": 0.25, "call": "Ping", "arg": 7}]}},
     {"name": "open"},
     {"name": "shaking", "speed": 2, "clip": {"length": 1, "loop": true,
        "tracks": [{"property": "x", "keys": [[0, 0], [0.5, 1], [1, 0]]}]}}],
   "parameters": [{"name": "open", "type": "trigger"}, {"name": "locked", "default": false},
                  {"name": "shake", "type": "bool"}],
   "transitions": [
     {"from": "closed", "to": "opening", "conditions": [{"param": "open"}, {"param": "locked", "value": false}]},
     {"from": "opening", "to": "open", "exitTime": 1},
     {"from": "any", "to": "shaking", "conditions": [{"param": "shake"}]},
     {"from": "any", "to": "closed", "conditions": [{"param": "locked", "value": true}]}]}],
  "children": [{"name": "Panel", "components": [{"type": "AnimatorTestProbe"}]}]}]})";

class AnimatorTest : public test_support::EmptyEngineTest {
 protected:
  // Looks the component up anew on each call and dereferences it unchecked, so a scene with a
  // "Door" must be loaded first.
  Animator& Door() { return *engine->Find("Door")->Get<Animator>(); }
  GameObject& Panel() { return *engine->Find("Panel"); }
};

// ---------------------------------------------------------------- the clip on its own

TEST_F(AnimatorTest, TrackSamplesLinearlyAndClampsOutsideItsKeys) {
  AnimationClip::Track t;
  // Two keys at time 1 make a jump: the value climbs towards 20, and at exactly 1 the later key
  // wins with 50. From there it falls to 0 at time 2, so 1.5 gives 25.
  t.keys = {{0.5f, 10}, {1.0f, 20}, {1.0f, 50}, {2.0f, 0}};
  struct Case {
    float time, value;
  };
  for (Case c : {Case{0, 10}, Case{0.5f, 10}, Case{0.75f, 15}, Case{1.0f, 50}, Case{1.5f, 25},
                 Case{2, 0}, Case{9, 0}})
    EXPECT_FLOAT_EQ(t.Sample(c.time), c.value) << c.time;
}

TEST_F(AnimatorTest, LocalTimeWrapsOnlyWhenLooping) {
  AnimationClip clip;
  clip.length = 2;
  // With length 2, time 5 is two full passes and 1 s more when looping, and is held at the end, 2,
  // when not. A negative time gives 0 even when looping, and a length of 0 gives 0 rather than a
  // division by zero.
  EXPECT_FLOAT_EQ(clip.LocalTime(5, true), 1);
  EXPECT_FLOAT_EQ(clip.LocalTime(5, false), 2);
  EXPECT_FLOAT_EQ(clip.LocalTime(-1, true), 0);
  clip.length = 0;
  EXPECT_FLOAT_EQ(clip.LocalTime(5, true), 0);
}

TEST_F(AnimatorTest, ClipPosesEveryPropertyOfItsTargets) {
  ASSERT_TRUE(Load(R"({"objects": [{"name": "Owner", "components": [{"type": "AnimatorTestProbe"}],
      "children": [{"name": "Arm", "children": [{"name": "Hand", "components": [{"type": "AnimatorTestProbe"}]}]}]}]})"));
  GameObject* owner = engine->Find("Owner");
  GameObject* hand = owner->FindPath("Arm/Hand");
  // The clip is read outside a scene load, so the context is filled in by hand: targets such as
  // "Arm/Hand" are looked up from the object that `objectPath` names.
  LoadContext ctx;
  ctx.sceneRoot = &engine->ActiveScene()->Root();
  ctx.objectPath = "Owner";
  AnimationClip clip;
  ReadAnimationClip(nlohmann::json::parse(R"({"length": 1, "tracks": [
      {"property": "x", "keys": [[0, 0], [1, 4]]},
      {"property": "y", "keys": [[0, 2]]},
      {"target": "Arm", "property": "rotation", "keys": [[0, 0], [1, 90]]},
      {"target": "Arm", "property": "scaleX", "keys": [[0, 1], [1, 3]]},
      {"target": "Arm/Hand", "property": "scale", "keys": [[0, 0], [1, 2]]},
      {"target": "Arm/Hand", "property": "alpha", "keys": [[0, 1], [1, 0]]},
      {"target": "Arm/Hand", "property": "fill", "keys": [[0, 0], [1, 1]]},
      {"target": "Arm/Hand", "property": "active", "keys": [[0, true], [0.6, false]]}]})"),
                    clip, ctx);
  ASSERT_TRUE(ctx.errors.empty()) << ctx.errors.front();

  // Half way through, x is 2 of 4 and the rotation 45 of 90, while y has a single key and holds
  // its 2. "scaleX" leaves the other axis at 1, whereas "scale" sets both.
  clip.Apply(*owner, 0.5f);
  EXPECT_FLOAT_EQ(owner->transform.position.x, 2);
  EXPECT_FLOAT_EQ(owner->transform.position.y, 2);
  GameObject* arm = owner->FindPath("Arm");
  EXPECT_FLOAT_EQ(arm->transform.rotation, 45);
  EXPECT_EQ(arm->transform.scale, (Vec2{2, 1}));
  EXPECT_EQ(hand->transform.scale, (Vec2{1, 1}));
  EXPECT_FLOAT_EQ(hand->Get<AnimProbe>()->alpha, 0.5f);
  EXPECT_FLOAT_EQ(hand->Get<AnimProbe>()->fill, 0.5f);
  EXPECT_TRUE(hand->ActiveSelf());
  clip.Apply(*owner, 0.59f);
  EXPECT_TRUE(hand->ActiveSelf());  // a step: it holds until the next key, no fading between
  clip.Apply(*owner, 0.7f);
  EXPECT_FALSE(hand->ActiveSelf());
  // Going back in time switches the hand on again: the pose depends on the time alone, and a track
  // still reaches an object that is inactive.
  clip.Apply(*owner, 0.1f);
  EXPECT_TRUE(hand->ActiveSelf());

  // A bone destroyed by code is skipped, not a crash.
  arm->Destroy();
  Frames(1);
  // The tracks for Arm and Hand have lost their objects, yet the owner's own x track must still
  // reach its last key. `arm` and `hand` must not be used from here on.
  clip.Apply(*owner, 1);
  EXPECT_FLOAT_EQ(owner->transform.position.x, 4);
}

TEST_F(AnimatorTest, EventsFireOncePerPassInOrder) {
  ASSERT_TRUE(
      Load(R"({"objects": [{"name": "Owner", "components": [{"type": "AnimatorTestProbe"}]}]})"));
  GameObject* owner = engine->Find("Owner");
  auto* probe = owner->Get<AnimProbe>();
  AnimationClip clip;
  clip.length = 1;
  clip.events = {{0, "Ping", 0}, {0.5f, "Ping", 5}, {1, "Ping", 10}};

  // The range leaves out its start and takes in its end. Starting at -1 therefore includes the
  // event at 0, and the event at 0.5 fires here but not again in the next call, which starts at
  // 0.5.
  clip.FireEventsBetween(-1, 0.5f, false, *probe);  // a fresh start includes time 0
  EXPECT_EQ(probe->pings, (std::vector<int>{0, 5}));
  clip.FireEventsBetween(0.5f, 3, false, *probe);  // once played, the end fires once
  EXPECT_EQ(probe->pings, (std::vector<int>{0, 5, 10}));

  probe->pings.clear();
  // In order: the end at 1, the start of the second pass, 0.5 at 1.5, the end at 2, the start of
  // the third pass and 0.5 at 2.5. At each loop end the event at the clip's length comes before
  // the one at 0.
  clip.FireEventsBetween(0.7f, 2.6f, true, *probe);  // crosses two loop ends
  EXPECT_EQ(probe->pings, (std::vector<int>{10, 0, 5, 10, 0, 5}));
  probe->pings.clear();
  clip.FireEventsBetween(0.2f, 0.4f, true, *probe);
  EXPECT_TRUE(probe->pings.empty());

  // An operation nobody declares is reported, naming it and the object.
  clip.events = {{0.1f, "Nope", {}}};
  clip.FireEvents(0, 1, *probe);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("\"Nope\""), std::string::npos);
  EXPECT_NE(errors[0].find("\"Owner\""), std::string::npos);
}

// ---------------------------------------------------------------- the state machine

TEST_F(AnimatorTest, TriggerStartsAClipThatRunsToItsExitTime) {
  ASSERT_TRUE(Load(kDoorScene)) << errors.front();
  Frames(1);
  EXPECT_EQ(Door().CurrentState(), "closed");
  Door().SetTrigger("open");
  Frames(1);
  EXPECT_EQ(Door().CurrentState(), "opening");
  EXPECT_FALSE(Door().GetBool("open"));  // taken by the transition
  // The frame that takes the transition poses the new clip at its start and does not advance it
  // yet.
  EXPECT_FLOAT_EQ(Panel().transform.rotation, 0);

  // Six frames are 0.1 s of a 0.5 s clip, so the panel has turned a fifth of 90 degrees, 18. The
  // event at 0.25 s is still ahead.
  Frames(6);  // 0.1 s into the clip
  EXPECT_NEAR(Door().StateTime(), 0.1f, 1e-4f);
  EXPECT_NEAR(Panel().transform.rotation, 18, 1e-3f);
  auto* probe = engine->Find("Door")->Get<AnimProbe>();
  EXPECT_TRUE(probe->pings.empty());

  // The cap of 100 frames turns a transition that never comes into a failure instead of an endless
  // loop.
  int frames = 0;
  while (Door().CurrentState() == "opening" && frames < 100) Frames(1), ++frames;
  EXPECT_EQ(Door().CurrentState(), "open");
  // The clip lasts 30 frames and 6 have passed, which leaves 24; one more or less allows for
  // rounding in the summed time.
  EXPECT_NEAR(frames, 24, 1);  // 0.5 s from the start of the clip
  EXPECT_EQ(probe->pings, (std::vector<int>{7}));
  // The last pose is applied in full before the state is left, and "open" has no clip, so nothing
  // moves the panel afterwards.
  EXPECT_FLOAT_EQ(Panel().transform.rotation, 90);
  Frames(10);
  EXPECT_FLOAT_EQ(Panel().transform.rotation, 90);
  EXPECT_TRUE(errors.empty());
}

TEST_F(AnimatorTest, ATriggerWaitsUntilTheOtherConditionsHold) {
  ASSERT_TRUE(Load(kDoorScene));
  Door().SetBool("locked", true);
  Door().SetTrigger("open");
  Frames(5);
  EXPECT_EQ(Door().CurrentState(), "closed");  // "any" does not restart the state it is in
  // Five frames are about 0.083 s. Had "closed" been entered again on each frame, its time would
  // have stayed near 0.
  EXPECT_GT(Door().StateTime(), 0.05f);
  // A trigger stays set until a transition takes it, so unlocking alone is enough to open the door
  // below.
  EXPECT_TRUE(Door().GetBool("open"));
  Door().SetBool("locked", false);
  Frames(1);
  EXPECT_EQ(Door().CurrentState(), "opening");
}

TEST_F(AnimatorTest, TransitionsAreTriedInOrderAndAnyLeavesEveryState) {
  ASSERT_TRUE(Load(kDoorScene));
  Door().Play("open");
  // Both "any" transitions hold; the first listed wins.
  Door().SetBool("shake", true);
  // Both are set before a frame runs, so one update has to choose between them.
  Door().SetBool("locked", true);
  Frames(1);
  EXPECT_EQ(Door().CurrentState(), "shaking");
  Door().SetBool("locked", false);
  Frames(15);  // 0.25 s at speed 2: half way through the clip
  // The track has no target, so it moves the door itself; x peaks at 1 at clip time 0.5.
  EXPECT_NEAR(engine->Find("Door")->transform.position.x, 1, 0.05f);
  EXPECT_EQ(Door().CurrentState(), "shaking");
  Door().SetBool("shake", false);
  Door().SetBool("locked", true);
  Frames(1);
  EXPECT_EQ(Door().CurrentState(), "closed");
}

TEST_F(AnimatorTest, PlayJumpsToAStateFromItsStart) {
  ASSERT_TRUE(Load(kDoorScene));
  Door().Play("opening");
  Frames(12);
  Door().Play("opening");
  EXPECT_EQ(Door().StateTime(), 0);
  // No frame has run since Play, so Play itself poses the clip's start. Before it, 12 frames had
  // turned the panel by 36 degrees.
  EXPECT_FLOAT_EQ(Panel().transform.rotation, 0);
  // Misspelt on purpose: the current state stays, and the one error suggests the nearest name.
  Door().Play("opneing");
  EXPECT_EQ(Door().CurrentState(), "opening");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("did you mean \"opening\""), std::string::npos) << errors[0];
}

TEST_F(AnimatorTest, UnknownNamesAtRunTimeAreReportedAndIgnored) {
  ASSERT_TRUE(Load(kDoorScene));
  // Each of these four calls reports one error and changes nothing.
  Door().SetBool("lockd", true);
  Door().SetTrigger("locked");   // a bool, not a trigger
  Door().SetBool("open", true);  // a trigger, not a bool
  Door().ResetTrigger("nothing");
  EXPECT_FALSE(Door().GetBool("open"));
  EXPECT_FALSE(Door().GetBool("locked"));
  Frames(2);
  // Had SetBool set the trigger, the door would be opening by now, since "locked" is false.
  EXPECT_EQ(Door().CurrentState(), "closed");
  EXPECT_EQ(errors.size(), 4u);
  EXPECT_NE(errors[0].find("did you mean \"locked\""), std::string::npos) << errors[0];
}

TEST_F(AnimatorTest, OperationsServeReactionLists) {
  ASSERT_TRUE(Load(kDoorScene));
  Animator& a = Door();
  // Each call passes one argument, the name, so the value of a bool is part of the operation's
  // name. No frame runs in between, so no transition can take the trigger before it is read back.
  EXPECT_TRUE(a.Call("SetBoolTrue", std::string("shake")));
  EXPECT_TRUE(a.GetBool("shake"));
  EXPECT_TRUE(a.Call("SetBoolFalse", std::string("shake")));
  EXPECT_FALSE(a.GetBool("shake"));
  EXPECT_TRUE(a.Call("SetTrigger", std::string("open")));
  EXPECT_TRUE(a.GetBool("open"));
  EXPECT_TRUE(a.Call("ResetTrigger", std::string("open")));
  EXPECT_FALSE(a.GetBool("open"));
  EXPECT_TRUE(a.Call("Play", std::string("open")));
  EXPECT_EQ(a.CurrentState(), "open");
}

TEST_F(AnimatorTest, DisabledItStandsStillAndStartsOverWhenEnabledAgain) {
  ASSERT_TRUE(Load(kDoorScene));
  Door().Play("shaking");
  Door().SetBool("shake", true);
  Frames(3);
  Door().SetEnabled(false);
  // Read after disabling, then compared after ten frames, to show that neither the state's time
  // nor the pose moves on.
  float t = Door().StateTime();
  float x = engine->Find("Door")->transform.position.x;
  Frames(10);
  EXPECT_EQ(Door().StateTime(), t);
  EXPECT_EQ(engine->Find("Door")->transform.position.x, x);
  // Enabling resets at once, without a frame: the state goes back to the default and the
  // parameters to their defaults.
  Door().SetEnabled(true);
  EXPECT_EQ(Door().CurrentState(), "closed");
  EXPECT_FALSE(Door().GetBool("shake"));
  // The same when its object is hidden and shown.
  Door().Play("open");
  GameObject* door = engine->Find("Door");
  door->SetActive(false);
  door->SetActive(true);
  EXPECT_EQ(Door().CurrentState(), "closed");
}

TEST_F(AnimatorTest, EventMaySwitchTheStateItself) {
  ASSERT_TRUE(Load(R"({"objects": [{"name": "Door", "components": [
    {"type": "AnimatorTestProbe"},
    {"type": "Animator", "states": [
       {"name": "a", "clip": {"length": 1, "events": [{"time": 0, "call": "Mark"}]}}, {"name": "b"}],
     "transitions": [{"from": "a", "to": "a", "exitTime": 0}]}]}]})"))
      << errors.front();
  auto* probe = engine->Find("Door")->Get<AnimProbe>();
  // Play is called while the animator is still firing the events of "a", and that switch has to
  // stand. If the transition from "a" to itself, which holds from exit time 0, were still taken,
  // "a" would start over and the mark be recorded again.
  probe->onMark = [&] { Door().Play("b"); };
  Frames(3);
  EXPECT_EQ(probe->marks.size(), 1u);  // the time-0 event fires on the first frame of the state
  EXPECT_EQ(Door().CurrentState(), "b");
}

TEST_F(AnimatorTest, MistakesInTheFileFailTheLoadWithTheNearestName) {
  struct Case {
    const char* animator;
    const char* expect;
  };
  const char* states =
      R"("states": [{"name": "idle"}, {"name": "walk"}], "parameters": [{"name": "go", "type": "trigger"}])";
  // Each fragment joins the same valid states and parameters, so its own mistake is the only one
  // in the scene. "anny" shows that "any" is among the names suggested for "from".
  std::vector<Case> cases = {
      {R"("defaultState": "idel")", "did you mean \"idle\""},
      {R"("transitions": [{"from": "idle", "to": "wlak", "conditions": [{"param": "go"}]}])",
       "did you mean \"walk\""},
      {R"("transitions": [{"from": "anny", "to": "walk", "conditions": [{"param": "go"}]}])",
       "did you mean \"any\""},
      {R"("transitions": [{"from": "idle", "to": "walk", "conditions": [{"param": "og"}]}])",
       "did you mean \"go\""},
      {R"("transitions": [{"from": "idle", "to": "walk"}])",
       "needs \"conditions\" or an \"exitTime\""},
      {R"("transitions": [{"from": "idle", "to": "walk", "conditions": [{"param": "go", "value": false}]}])",
       "is a trigger"},
      {R"("transitions": [{"from": "idle", "to": "walk", "exitTim": 1}])",
       "did you mean \"exitTime\""},
  };
  for (auto& c : cases) {
    // Errors add up over loads, so without this a case could pass on the message of the one before
    // it.
    errors.clear();
    std::string scene =
        std::string(R"({"objects": [{"name": "A", "components": [{"type": "Animator", )") + states +
        ", " + c.animator + "}]}]}";
    EXPECT_FALSE(Load(scene)) << c.animator;
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find(c.expect), std::string::npos) << errors.back();
    // The message must also name the object that holds the animator.
    EXPECT_NE(errors.back().find("\"A\""), std::string::npos) << errors.back();
  }
}

TEST_F(AnimatorTest, MistakesInAClipFailTheLoad) {
  struct Case {
    const char* clip;
    const char* expect;
  };
  // The owner has a probe but its child "Panel" has none. The alpha track on "Panel" therefore
  // fails for want of a SetAlpha operation, while "Pnig" is matched against the operations the
  // owner does have.
  std::vector<Case> cases = {
      {R"({"tracks": [{"target": "Pannel", "property": "x", "keys": [[0, 1]]}]})",
       "did you mean \"Panel\""},
      {R"({"tracks": [{"property": "rotaton", "keys": [[0, 1]]}]})", "did you mean \"rotation\""},
      {R"({"tracks": [{"property": "x", "keys": [[1, 1], [0, 2]]}]})", "time order"},
      {R"({"tracks": [{"property": "x", "keys": []}]})", "at least one"},
      {R"({"tracks": [{"property": "x", "keys": [[0]]}]})", "[time, value]"},
      {R"({"tracks": [{"target": "Panel", "property": "alpha", "keys": [[0, 1]]}]})", "SetAlpha"},
      {R"({"events": [{"time": 0.1, "call": "Pnig"}]})", "did you mean \"Ping\""},
      {R"({"length": 1, "events": [{"time": 2, "call": "Ping"}]})", "after the clip's end"},
      {R"({"lenght": 1})", "did you mean \"length\""},
  };
  for (auto& c : cases) {
    errors.clear();
    std::string scene =
        std::string(R"({"objects": [{"name": "A", "components": [{"type": "AnimatorTestProbe"},
        {"type": "Animator", "states": [{"name": "s", "clip": )") +
        c.clip + R"(}]}], "children": [{"name": "Panel"}]}]})";
    EXPECT_FALSE(Load(scene)) << c.clip;
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find(c.expect), std::string::npos) << errors.back();
  }
}

TEST_F(AnimatorTest, TemplatesResolveTracksFromTheirOwnRoot) {
  ASSERT_TRUE(
      Load(R"({"templates": {"Star": {"name": "Star", "children": [{"name": "Glow", "components": [
      {"type": "Animator", "states": [{"name": "spin", "clip": {"length": 1, "loop": true,
         "tracks": [{"target": "Core", "property": "rotation", "keys": [[0, 0], [1, 360]]}]}}]}],
      "children": [{"name": "Core"}]}]}},
    "objects": [{"name": "Sky"}]})"))
      << errors.front();
  // "Core" is looked up from "Glow", the object that holds the animator inside the template, and
  // not from the scene, which holds only "Sky" at load.
  GameObject* star = engine->Instantiate("Star");
  ASSERT_NE(star, nullptr);
  Frames(15);
  // A quarter of a turn in 0.25 s. One frame turns it by 6 degrees, far more than the tolerance,
  // so the clip must advance from the very first frame.
  EXPECT_NEAR(star->FindPath("Glow/Core")->transform.rotation, 90, 0.5f);
}

}  // namespace
}  // namespace alefba
