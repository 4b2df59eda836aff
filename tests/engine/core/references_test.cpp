// References held by behaviours, reaction lists and animation events once what they name is
// destroyed: they read null, and a use of one is one clear error line, never freed memory.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/physics/physics.h"
#include "tests/support/game_fixture.h"

namespace alefba {
namespace {

using test_support::GameFixture;
using test_support::TempContent;

// Uses its references without checking them, as a careless behaviour would.
class Holder : public Behaviour {
 public:
  static void Declare(Declarer<Holder>& d) {
    d.Field("other", &Holder::other)
        .Field("collider", &Holder::collider)
        .Field("list", &Holder::list)
        .Field("useEveryFrame", &Holder::useEveryFrame)
        .Op("UseObject", &Holder::UseObject)
        .Op("UseComponent", &Holder::UseComponent)
        .Op("UseList", &Holder::UseList);
  }
  ObjectRef other;
  Ref<Collider> collider;
  std::vector<ObjectRef> list;
  bool useEveryFrame = false;
  // Each operation counts only after its references have been used, so a use that throws leaves
  // the number unchanged; the tests read this to tell a finished call from one that failed part
  // way.
  int uses = 0;

  void UseObject() {
    other->SetActive(true);
    ++uses;
  }
  void UseComponent() {
    collider->SetEnabled(true);
    ++uses;
  }
  void UseList() {
    // The loop stops at the first entry that is gone, so with both destroyed the error names
    // Panel, the first in the list, and not Box.
    for (auto& o : list) o->SetActive(true);
    ++uses;
  }
  void Update() override {
    if (useEveryFrame) UseObject();
  }
};
ALEFBA_COMPONENT(Holder, "TestRefHolder")

const char* kScene = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 5}]},
  {"name": "Button", "components": [
    {"type": "Collider", "size": [2, 2]},
    {"type": "OnPress", "reactions": [{"target": "Panel", "call": "destroy"},
                                      {"target": "Holder", "call": "UseObject"}]}]},
  {"name": "Panel"},
  {"name": "Box", "position": [3, 3], "components": [{"type": "Collider", "size": [1, 1]}]},
  {"name": "Holder", "components": [
    {"type": "TestRefHolder", "other": "Panel", "collider": "Box", "list": ["Panel", "Box"]},
    {"type": "Animator", "states": [{"name": "run", "clip": {"length": 0.5, "loop": true,
      "events": [{"time": 0.25, "call": "UseComponent"}]}}]}]}
]})";

class ReferencesTest : public ::testing::Test {
 protected:
  // The check uses EXPECT because gtest's ASSERT macros return a void expression, which a
  // constructor does not allow. The scene owns what holder points at, so it must not be used after
  // its object is destroyed.
  ReferencesTest() {
    content.WriteScene("refs", kScene);
    game = std::make_unique<GameFixture>(content.Dir());
    EXPECT_TRUE(game->Start("refs"));
    holder = game->Object("Holder")->Get<Holder>();
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (auto& e : game->EventsOf("error")) out.push_back(e.text);
    return out;
  }
  bool AnyErrorHas(const std::string& part) const {
    for (auto& e : Errors())
      if (e.find(part) != std::string::npos) return true;
    return false;
  }
  // Declared before game so that it is destroyed after it, and the content folder outlives the
  // engine that reads from it.
  TempContent content;
  std::unique_ptr<GameFixture> game;
  Holder* holder = nullptr;
};

TEST_F(ReferencesTest, AReactionWhoseTargetWasDestroyedLogsOnTheNextTap) {
  Vec2 button = game->ScreenOf({0, 0});
  // The first tap runs both reactions in one frame: Panel is marked for destruction, yet Holder
  // can still use it, so uses becomes 1. By the second tap Panel is gone, and each reaction logs
  // its own error.
  game->Tap(button);
  game->Frame();
  EXPECT_EQ(game->Object("Panel"), nullptr);
  EXPECT_TRUE(Errors().empty()) << "a destroyed object lasts until the end of its frame";
  EXPECT_EQ(holder->uses, 1);
  game->Tap(button);
  game->Frame();
  EXPECT_TRUE(AnyErrorHas("reaction \"destroy\" on \"Panel\": that object is gone"));
  EXPECT_TRUE(AnyErrorHas("of \"Holder\", UseObject: a reference to \"Panel\", which is gone"))
      << "the second reaction's operation used it";
  EXPECT_EQ(holder->uses, 1);
}

TEST_F(ReferencesTest, ObjectAndComponentFieldsReadNullOnceTheirObjectIsGone) {
  ASSERT_TRUE(holder->other && holder->collider);
  EXPECT_EQ(holder->other.Get(), game->Object("Panel"));
  game->Object("Panel")->Destroy();
  EXPECT_TRUE(holder->other) << "a destroyed object lasts until the end of the frame";
  game->Frame();
  EXPECT_FALSE(holder->other);
  EXPECT_EQ(holder->other.Get(), nullptr);
  // The reference keeps the name of what it pointed at, so an error can still say what is missing;
  // a component is named by its type and its object.
  EXPECT_EQ(holder->other.GoneName(), "\"Panel\"");
  EXPECT_TRUE(holder->other.WasSet());
  EXPECT_TRUE(holder->collider) << "only Panel went";
  game->Object("Box")->Destroy();
  game->Frame();
  EXPECT_FALSE(holder->collider);
  EXPECT_EQ(holder->collider.GoneName(), "Collider of \"Box\"");
  EXPECT_FALSE(holder->list[0] || holder->list[1]);
}

TEST_F(ReferencesTest, EveryWayOfCallingAUseOfAGoneReferenceLogsOneLine) {
  game->Object("Panel")->Destroy();
  game->Object("Box")->Destroy();
  game->Frame();
  struct Way {
    const char* what;
    std::function<void()> call;
    const char* expected;
  };
  std::vector<Way> ways = {
      {"a named call", [&] { holder->Call("UseObject"); },
       "of \"Holder\", UseObject: a reference to \"Panel\", which is gone"},
      {"a component field", [&] { holder->Call("UseComponent"); },
       "UseComponent: a reference to Collider of \"Box\", which is gone"},
      {"a list entry", [&] { holder->Call("UseList"); },
       "UseList: a reference to \"Panel\", which is gone"},
      {"a delayed call",
       [&] {
         holder->Invoke("UseObject", 0);
         game->Frame();
       },
       "UseObject: a reference to \"Panel\""},
      {"a per-frame call",
       [&] {
         holder->useEveryFrame = true;
         game->Frame();
         holder->useEveryFrame = false;
       },
       "of \"Holder\", Update: a reference to \"Panel\", which is gone"},
  };
  for (auto& w : ways) {
    // Several ways expect nearly the same text, so the log is emptied first; otherwise the line
    // from the plain named call would also satisfy the delayed one.
    game->events.clear();
    w.call();
    EXPECT_TRUE(AnyErrorHas(w.expected))
        << w.what << "; errors: " << ::testing::PrintToString(Errors());
  }
  EXPECT_EQ(holder->uses, 0);
}

TEST_F(ReferencesTest, AnAnimationEventWhoseHandlerUsesAGoneComponentLogsAndTheClipGoesOn) {
  // The clip is 0.5 s long and loops, so its event falls at 0.25, 0.75 and 1.25 s. This run sees
  // the first with the collider alive; the later run to 1.3 s sees the other two, hence at least
  // two error lines.
  game->RunFor(0.3);
  EXPECT_EQ(holder->uses, 1) << "the event at 0.25 s used the live collider";
  game->Object("Box")->Destroy();
  game->events.clear();
  game->RunFor(1.0);
  EXPECT_EQ(holder->uses, 1);
  EXPECT_GE(Errors().size(), 2u) << "one line for each pass of the clip";
  EXPECT_TRUE(AnyErrorHas("UseComponent: a reference to Collider of \"Box\", which is gone"));
}

TEST_F(ReferencesTest, AnAnimationWhoseObjectIsDestroyedFiresNoMoreEvents) {
  game->RunFor(0.3);
  ASSERT_EQ(holder->uses, 1);
  // An ObjectRef is taken because holder dangles once its object is gone and could not be asked.
  // The second run passes 0.75 and 1.25 s, when the clip's event would otherwise have fired.
  ObjectRef gone = game->Object("Holder");
  gone->Destroy();
  game->RunFor(1.0);
  EXPECT_FALSE(gone);
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

TEST(Ref, AnEmptyReferenceUsedThrowsANamedMistakeNotACrash) {
  ObjectRef none;
  EXPECT_FALSE(none);
  EXPECT_FALSE(none.WasSet());
  EXPECT_THROW(none->SetActive(true), MissingReference);
  try {
    (void)*none;
  } catch (const MissingReference& e) {
    EXPECT_STREQ(e.what(), "a reference to an object that was never set");
  }
  // A reference made from null behaves like one that was never set: using it throws.
  Ref<Collider> c = nullptr;
  EXPECT_THROW(c->SetEnabled(false), MissingReference);
}

TEST(Ref, AReferenceToAnObjectMadeInCodeReadsNullWhenItEnds) {
  ObjectRef ref;
  Ref<Component> base;
  {
    // The object lives on the stack, outside any scene, and ends with the inner block, so the
    // reference must go null without an engine frame to clear it.
    GameObject o("Made");
    ref = &o;
    EXPECT_EQ(ref.Get(), &o);
    EXPECT_TRUE(ref == &o);
  }
  EXPECT_EQ(ref.Get(), nullptr);
  EXPECT_EQ(ref.GoneName(), "\"Made\"");
  EXPECT_FALSE(base);
}

}  // namespace
}  // namespace alefba
