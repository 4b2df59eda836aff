// {"setting": key} field values: a text field keeps the setting's text as written, a number
// field reads it as a number, a list entry is picked by index.
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/text/text.h"
#include "tests/support/empty_engine_test.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {

using test_support::EmptyEngineTest;

struct SettingCase {
  const char* what;
  std::string setting;  // the text settings.json (or --set) gives
  std::string field;    // {"setting": "v"} goes into this field of a Text
  std::string index;    // ", \"index\": n" or empty
  std::string text;     // the Text's text afterwards
  float fontSize;       // the Text's size afterwards
};

class BuildSettings : public EmptyEngineTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(BuildSettings, ReachTheirFieldAsItsKind) {
  const SettingCase& c = GetParam();
  engine->GetServices().settings["v"] = c.setting;
  ASSERT_TRUE(Load(
      R"({"objects": [{"name": "T", "components": [{"type": "Text", "text": "scene", "fontSize": 12, ")" +
      c.field + R"(": {"setting": "v")" + c.index + "}}]}]}"))
      << (errors.empty() ? "" : errors[0]);
  const Text* t = engine->ActiveScene()->Root().Child(0)->Get<Text>();
  EXPECT_EQ(t->text, c.text);
  EXPECT_EQ(t->fontSize, c.fontSize);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildSettings,
    ::testing::Values(SettingCase{"digits into a text stay text", "1", "text", "", "1", 12},
                      SettingCase{"leading zeros are kept", "007", "text", "", "007", 12},
                      SettingCase{"a fraction is kept as written", "2.10", "text", "", "2.10", 12},
                      SettingCase{"true into a text is the word", "true", "text", "", "true", 12},
                      SettingCase{"a plain word", "Bazar", "text", "", "Bazar", 12},
                      SettingCase{"a list entry by index", R"(["a", "7"])", "text",
                                  R"(, "index": 1)", "7", 12},
                      SettingCase{"digits into a number field", "30", "fontSize", "", "scene", 30}),
    test_support::NameByWhat{});

TEST_F(EmptyEngineTest, AListIntoATextFieldFailsNamingTheField) {
  engine->GetServices().settings["v"] = R"(["a", "b"])";
  EXPECT_FALSE(Load(
      R"({"objects": [{"name": "T", "components": [{"type": "Text", "text": {"setting": "v"}}]}]})"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("field \"Text.text\""), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("expects a text"), std::string::npos) << errors[0];
}

}  // namespace
}  // namespace alefba
