// Scene files with numbers out of their field's range, nesting without end and clips that
// would never finish: each fails to load with one message naming the file, the object and the
// field, and the engine goes on.
#include <gtest/gtest.h>

#include "engine/scenes/describe.h"
#include "engine/scenes/scene_file.h"
#include "tests/support/empty_engine_test.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {

using test_support::EmptyEngineTest;

// One scene that must not load. `expected` holds pieces of the message, so the wording between
// them can change without breaking the case.
struct BadScene {
  const char* what;
  std::string objects;                // the "objects" list
  std::vector<std::string> expected;  // parts of the one error line
};

// Wraps a leaf in `depth` objects, so the chain is depth + 1 objects long. Each wrapper adds two
// JSON levels, an object and its children list: depth 100 gives 203 levels with the scene's outer
// object, below the limit of 256, so the limit on objects is the one that answers. Depth 20000
// runs into the JSON limit instead.
std::string Nested(size_t depth) {
  std::string s;
  for (size_t i = 0; i < depth; ++i) s += R"({"name": "n", "children": [)";
  s += R"({"name": "leaf"})";
  for (size_t i = 0; i < depth; ++i) s += "]}";
  return "[" + s + "]";
}

// LENGTH stands without quotes so that a bare JSON number can take its place. The event matters
// for the tiny length: at 1e-30 s, a single frame of 1/60 s would pass it about 1.7e28 times.
const char* kClipWithEvent =
    R"([{"name": "A", "components": [{"type": "Animator", "states": [{"name": "s",
  "clip": {"length": LENGTH, "loop": true, "events": [{"time": 0, "call": "SetBoolTrue", "arg": "x"}]}}]}]}])";

// Changes the first match only, in its own copy. The key must be present: otherwise find gives
// npos and replace throws std::out_of_range.
std::string Replace(std::string s, const std::string& key, const std::string& value) {
  return s.replace(s.find(key), key.size(), value);
}

// EmptyEngineTest is already a test fixture, so only the parameter interface is added;
// TestWithParam would bring in a second ::testing::Test base.
class BadScenes : public EmptyEngineTest, public ::testing::WithParamInterface<BadScene> {};

TEST_P(BadScenes, FailToLoadNamingFileObjectAndField) {
  const BadScene& c = GetParam();
  EXPECT_FALSE(Load(R"({"objects": )" + c.objects + "}"));
  // Any other count stops the test, since the checks below read errors[0]. It also holds the
  // loader to one message for one bad field, not a chain of them.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("\"scenes/t.json\""), std::string::npos) << errors[0];
  for (const std::string& part : c.expected)
    EXPECT_NE(errors[0].find(part), std::string::npos) << errors[0];
  Frames(2);  // the engine goes on with the scene it had
  EXPECT_EQ(errors.size(), 1u);
}

// 1e308 fits a double but not a float, and 2147483648 is one past the largest 32-bit int, so a
// check made after narrowing could not quote these values as the messages do. An order of 1.5 is
// small enough but not whole, while 1e10 is whole but too large.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadScenes,
    ::testing::Values(
        BadScene{"children nested 20000 deep", Nested(20000), {"nests deeper than 256 levels"}},
        BadScene{"children nested 100 deep", Nested(100), {"objects nest at most 64 deep"}},
        BadScene{
            "rotation 1e308",
            R"([{"name": "A", "rotation": 1e308, "components": [{"type": "Collider"}, {"type": "Body"}]}])",
            {"object \"A\", field \"rotation\"", "from -36000 to 36000"}},
        BadScene{"scale 1e308",
                 R"([{"name": "A", "scale": 1e308, "components": [{"type": "Collider"}]}])",
                 {"object \"A\", field \"scale\"", "from -10000 to 10000"}},
        BadScene{
            "scale pair 1e308", R"([{"name": "A", "scale": [1, 1e308]}])", {"field \"scale\""}},
        BadScene{"order 1e308",
                 R"([{"name": "A", "order": 1e308}])",
                 {"field \"order\"", "expects a whole number"}},
        BadScene{"order 1e10",
                 R"([{"name": "A", "order": 1e10}])",
                 {"field \"order\"", "not 10000000000"}},
        BadScene{"order a fraction",
                 R"([{"name": "A", "order": 1.5}])",
                 {"field \"order\"", "whole number"}},
        BadScene{
            "LockNumber 2147483648",
            R"([{"name": "A", "components": [{"type": "LevelGate", "LockNumber": 2147483648}]}])",
            {"field \"LevelGate.LockNumber\"", "not 2147483648"}},
        BadScene{"negative rect size",
                 R"([{"name": "C", "components": [{"type": "Canvas"}], "children": [
                      {"name": "P", "rect": {"size": [-100000, -100000]}}]}])",
                 {"object \"C/P\", field \"rect.size\""}},
        BadScene{"negative size where the anchors meet",
                 R"([{"name": "C", "components": [{"type": "Canvas"}], "children": [
                      {"name": "P", "rect": {"anchor": [0.5, 0.5], "size": [-20, 10]}}]}])",
                 {"field \"rect.size\"", "the width is -20"}},
        BadScene{
            "text scale 1e308",
            R"([{"name": "T", "scale": 1e308, "components": [{"type": "Text", "text": "x"}]}])",
            {"object \"T\", field \"scale\""}},
        BadScene{"font size 1e308",
                 R"([{"name": "T", "components": [{"type": "Text", "fontSize": 1e308}]}])",
                 {"field \"Text.fontSize\"", "from 0 to 1000"}},
        BadScene{"looping clip of 1e-30 s with an event",
                 Replace(kClipWithEvent, "LENGTH", "1e-30"),
                 {"object \"A\"", "a looping clip with events lasts at least"}},
        BadScene{"clip length 1e308",
                 Replace(kClipWithEvent, "LENGTH", "1e308"),
                 {"object \"A\"", "from 0 to 3600"}},
        BadScene{"reaction argument 1e308",
                 R"([{"name": "A", "components": [{"type": "OnPress", "reactions": [
                      {"target": "A", "call": "SetActive", "arg": 1e308}]}]}])",
                 {"field \"OnPress.reactions\"", "not 1e+308"}},
        BadScene{"colour above 1",
                 R"([{"name": "A", "components": [{"type": "Text", "color": [2, 0, 0]}]}])",
                 {"field \"Text.color\"", "from 0 to 1"}},
        BadScene{"dontDestroyOnLoad not a flag",
                 R"([{"name": "A", "dontDestroyOnLoad": "yes"}])",
                 {"field \"dontDestroyOnLoad\"", "true or false"}}),
    test_support::NameByWhat{});

TEST_F(EmptyEngineTest, ObjectsNestedToTheLimitLoadAndCopy) {
  // One less than the limit because Nested adds the leaf, which makes the chain exactly kMaxDepth
  // objects long.
  std::string deep = Nested(SceneBuilder::kMaxDepth - 1);
  // A template is a single object, so the list's outer brackets are cut off before the same text
  // serves as "Deep".
  ASSERT_TRUE(Load(R"({"templates": {"Deep": )" + deep.substr(1, deep.size() - 2) +
                   R"(}, "objects": )" + deep + "}"))
      << (errors.empty() ? "" : errors[0]);
  GameObject* leaf = engine->ActiveScene()->Root().Child(0);
  // The first child is already one level down, so kMaxDepth - 1 more steps reach the leaf. A null
  // is carried on to the assertion below instead of being followed.
  for (size_t i = 1; i < SceneBuilder::kMaxDepth; ++i) leaf = leaf ? leaf->Child(0) : nullptr;
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->name, "leaf");
  // The template is as deep as the scene, so copying has to manage the full depth too.
  EXPECT_NE(engine->Instantiate("Deep"), nullptr);
  EXPECT_TRUE(errors.empty());
}

TEST_F(EmptyEngineTest, ARequiredFieldLeftOutFailsTheLoadSayingWhatToGive) {
  EXPECT_FALSE(Load(R"({"objects": [{"name": "Gate", "components": [{"type": "LevelGate"}]}]})"));
  ASSERT_EQ(errors.size(), 1u);
  // The message gives the field's type and the start of its description, so whoever writes the
  // scene learns what belongs there.
  EXPECT_NE(
      errors[0].find(
          "object \"Gate\", field \"LevelGate.Lock\": missing (object path): the level button"),
      std::string::npos)
      << errors[0];
}

// The ranges listed here are also the ones the load errors above quote, such as 0 to 1000 for
// fontSize, so a changed range touches both tests. The leading spaces and the colon tie a match to
// the field's own line.
TEST(Describe, AKindListsItsFieldsWithTypeRangeAndDoc) {
  std::string text, error;
  ASSERT_TRUE(DescribeKind("Text", text, &error));
  EXPECT_NE(text.find("  fontSize: number, numbers 0 to 1000 -- units"), std::string::npos) << text;
  ASSERT_TRUE(DescribeKind("LevelGate", text, &error));
  EXPECT_NE(text.find("  Lock: object path, required -- "), std::string::npos) << text;
  ASSERT_TRUE(DescribeKind("object", text, &error));
  EXPECT_NE(text.find("  rotation: number, numbers -36000 to 36000 -- degrees"), std::string::npos)
      << text;
  ASSERT_TRUE(DescribeKind("rect", text, &error));
  EXPECT_NE(text.find("  size: [x, y]"), std::string::npos) << text;
  // One letter short of a real kind: the call returns false and the error offers the near name.
  EXPECT_FALSE(DescribeKind("Sprit", text, &error));
  EXPECT_NE(error.find("did you mean \"Sprite\""), std::string::npos) << error;
}

}  // namespace
}  // namespace alefba
