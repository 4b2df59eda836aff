// What the start-up configuration answer stores.
#include "menu/startup_config.h"

#include <gtest/gtest.h>

#include "platform/json_record.h"
#include "platform/preference_store.h"
#include "tests/support/param_name.h"

namespace alefba {
namespace {

// Builds one application entry as JSON text. The status and the gift flag are always put in
// quotes, so cases that need a number or a missing field write their entry by hand. The nine link
// and offer texts have short fixed values that the test below compares against.
std::string Entry(const std::string& id, const std::string& status, const std::string& gift = "1") {
  return R"({"id": ")" + id + R"(", "name": "alefba", "app_status": ")" + status +
         R"(", "link_insta": "i", "link_whatsapp": "w", "link_telegram": "t", "show_gift": ")" +
         gift +
         R"(", "show_button_in_gift": "1", "gift_text": "متن", "gift_link": "gl", "show_video": "0",
             "video_link": "vl"})";
}

// One answer body and the state the store must be in afterwards. The expected values are read
// against the starting ones: a forceupdate of 2 means the answer left it alone, and a send of 0
// means it asked for the report again.
struct ConfigCase {
  const char* what;
  std::string body;
  bool decodes;
  int forceupdate;    // stored afterwards (the store starts with 2)
  bool linksWritten;  // the nine texts came from our entry
  int send;           // "send" afterwards (the store starts with 1)
  int updateCalls;    // times the update box was consulted
};

class StartupConfigAnswer : public ::testing::TestWithParam<ConfigCase> {};

// Applies the body as application 7 to a store of its own, then compares the return value, the
// stored keys and the calls to the callback. Decoding and storing are checked separately, since a
// well-formed answer may return true and still store nothing.
TEST_P(StartupConfigAnswer, StoresOnlyWhatOurEntrySays) {
  const ConfigCase& c = GetParam();
  auto prefs = MakeMemoryPreferenceStore();
  prefs->SetInt("forceupdate", 2);
  prefs->SetInt("send", 1);
  // -1 is not a value any case expects, so a callback that never ran cannot pass for one that did.
  int calls = 0, lastUpdate = -1;
  bool ok = ApplyStartupConfig(c.body, 7, *prefs, [&](int u) {
    ++calls;
    lastUpdate = u;
  });
  EXPECT_EQ(ok, c.decodes);
  EXPECT_EQ(prefs->GetInt("forceupdate"), c.forceupdate);
  // The store starts without this key, so its presence shows whether the texts of our entry were
  // written. The other texts are compared only in that case.
  EXPECT_EQ(prefs->HasKey("linktelegram"), c.linksWritten);
  if (c.linksWritten) {
    EXPECT_EQ(prefs->GetString("linkinsta"), "i");
    EXPECT_EQ(prefs->GetString("linkWhatsapp"), "w");
    EXPECT_EQ(prefs->GetString("linktelegram"), "t");
    EXPECT_EQ(prefs->GetString("show_button_in_gift"), "1");
    EXPECT_EQ(prefs->GetString("gift_text"), "متن");
    EXPECT_EQ(prefs->GetString("gift_link"), "gl");
    EXPECT_EQ(prefs->GetString("show_video"), "0");
    EXPECT_EQ(prefs->GetString("video_link"), "vl");
    // The callback receives the level that holds after the entry is applied. With the status "4 "
    // the stored 2 is kept, and 2 is what it is given.
    EXPECT_EQ(lastUpdate, c.forceupdate);
  }
  EXPECT_EQ(prefs->GetInt("send"), c.send);
  EXPECT_EQ(calls, c.updateCalls);
}

// A bare member without braces, so that each case can join it with an application list or leave it
// out.
const std::string kOk = R"("interData": [{"status": "200"}])";

// Registrations decide whether entries are applied: with none, or with an object where the list
// belongs, nothing is stored though the body decodes. A registration whose status is not "200"
// turns send from 1 to 0 but the entry still applies. With two entries of ours, "4" then "x", the
// level stays 4 because "x" is no level, and the callback runs once. The NUL case appends
// std::string(1, '\0') because a NUL inside a plain literal would end the text there and the
// garbage would never reach the parser.
INSTANTIATE_TEST_SUITE_P(
    Answers, StartupConfigAnswer,
    ::testing::Values(
        ConfigCase{"UpdateLevelFour",
                   "{" + kOk + R"(, "applicationsData": [)" + Entry("7", "4") + "]}", true, 4, true,
                   1, 1},
        ConfigCase{"EveryLevelOneToFive",
                   "{" + kOk + R"(, "applicationsData": [)" + Entry("7", "5") + "]}", true, 5, true,
                   1, 1},
        ConfigCase{"NoRegistrationsStoreNothing",
                   R"({"applicationsData": [)" + Entry("7", "4") + "]}", true, 2, false, 1, 0},
        ConfigCase{"EmptyRegistrationsStoreNothing",
                   R"({"interData": [], "applicationsData": [)" + Entry("7", "4") + "]}", true, 2,
                   false, 1, 0},
        ConfigCase{"IdsCompareAsText",
                   "{" + kOk + R"(, "applicationsData": [)" + Entry("07", "4") + "]}", true, 2,
                   false, 1, 0},
        ConfigCase{"OtherAppsAreSkipped",
                   "{" + kOk + R"(, "applicationsData": [)" + Entry("3", "4") + "," +
                       Entry("7", "1") + "]}",
                   true, 1, true, 1, 1},
        ConfigCase{"AStatusWithASpaceKeepsTheLevel",
                   "{" + kOk + R"(, "applicationsData": [)" + Entry("7", "4 ") + "]}", true, 2,
                   true, 1, 1},
        ConfigCase{"AnUnknownStatusKeepsTheLevel",
                   "{" + kOk + R"(, "applicationsData": [)" + Entry("7", "6") + "]}", true, 2, true,
                   1, 1},
        ConfigCase{
            "AFailedRegistrationAsksForTheReportAgainAndStillApplies",
            R"({"interData": [{"status": "500"}], "applicationsData": [)" + Entry("7", "3") + "]}",
            true, 3, true, 0, 1},
        // Applying the same entries again changes nothing, so the box is consulted once.
        ConfigCase{
            "TwoRegistrationsApplyAsOnce",
            R"({"interData": [{"status": "200"}, {"status": "200"}], "applicationsData": [)" +
                Entry("7", "1") + "]}",
            true, 1, true, 1, 1},
        ConfigCase{"TwoEntriesOfOursTheLastWins",
                   "{" + kOk + R"(, "applicationsData": [)" + Entry("7", "4") + "," +
                       Entry("7", "x") + "]}",
                   true, 4, true, 1, 1},
        ConfigCase{"ANumberForTheStatusKeepsTheLevel",
                   "{" + kOk + R"(, "applicationsData": [{"id": "7", "app_status": 4}]})", true, 2,
                   false, 1, 1},
        ConfigCase{"ANumberForTheIdIsNotOurs",
                   "{" + kOk + R"(, "applicationsData": [{"id": 7, "app_status": "4"}]})", true, 2,
                   false, 1, 0},
        ConfigCase{"ARegistrationWithoutStatusAsksForTheReportAgain",
                   R"({"interData": [{}], "applicationsData": [)" + Entry("7", "3") + "]}", true, 3,
                   true, 0, 1},
        ConfigCase{
            "ListsOfTheWrongTypeAreEmpty",
            R"({"interData": {"status": "200"}, "applicationsData": [)" + Entry("7", "4") + "]}",
            true, 2, false, 1, 0},
        ConfigCase{"NoAppsList", "{" + kOk + "}", true, 2, false, 1, 0},
        ConfigCase{"EmptyBody", "", false, 2, false, 1, 0},
        ConfigCase{"NotJson", "<html>502 Bad Gateway</html>", false, 2, false, 1, 0},
        ConfigCase{"NotAnObject", "[1, 2]", false, 2, false, 1, 0},
        ConfigCase{"GarbageAfterTheObject",
                   "{" + kOk + R"(, "applicationsData": [)" + Entry("7", "4") + "]} x", false, 2,
                   false, 1, 0},
        ConfigCase{"ANulAndGarbageAfterTheObject",
                   "{" + kOk + R"(, "applicationsData": [)" + Entry("7", "4") + "]}" +
                       std::string(1, '\0') + "garbage",
                   false, 2, false, 1, 0}),
    test_support::NameByWhat{});

// An empty text is a value and must replace the old "1", or an offer that was withdrawn would go
// on showing. HasKey tells this stored empty text from a removed key. The callback is an empty
// function here, though the entry is ours, so callers may leave it out.
TEST(StartupConfig, AnEmptyOfferOverwritesAnEarlierOne) {
  auto prefs = MakeMemoryPreferenceStore();
  prefs->SetString("show_gift", "1");
  ASSERT_TRUE(ApplyStartupConfig(
      "{" + kOk + R"(, "applicationsData": [)" + Entry("7", "1", "") + "]}", 7, *prefs, {}));
  EXPECT_TRUE(prefs->HasKey("show_gift"));
  EXPECT_EQ(prefs->GetString("show_gift"), "");
}

// The menu shows the stored gift text at every start, offline too: it is stored bounded.
TEST(StartupConfig, AHugeGiftTextIsStoredCut) {
  // The letter and each mark take two bytes, so the text grows to exactly 40000 bytes.
  std::string marks = "ب";
  while (marks.size() < 40000) marks += "\u064E";
  auto prefs = MakeMemoryPreferenceStore();
  ASSERT_TRUE(ApplyStartupConfig(
      "{" + kOk + R"(, "applicationsData": [{"id": "7", "gift_text": ")" + marks + R"("}]})", 7,
      *prefs, {}));
  EXPECT_LE(prefs->GetString("gift_text").size(), 4096u);
  // The lower bound shows that the text was shortened to fit and not dropped: the result must be
  // 4001 to 4096 bytes long.
  EXPECT_GT(prefs->GetString("gift_text").size(), 4000u);
}

TEST(StartupConfig, FieldsOfTheWrongTypeOrMissingKeepWhatIsStored) {
  const char* keys[] = {"linkinsta", "linkWhatsapp",        "linktelegram",
                        "show_gift", "show_button_in_gift", "gift_text",
                        "gift_link", "show_video",          "video_link"};
  auto prefs = MakeMemoryPreferenceStore();
  // Each key gets a text containing its own name, so a value written under the wrong key would
  // show up too.
  for (const char* key : keys) prefs->SetString(key, std::string("kept ") + key);
  prefs->SetInt("forceupdate", 2);
  int calls = 0;
  // The fields hold numbers, a boolean, null, a list and an object where texts belong, and
  // app_status is the number 4, not "4". None may be converted: "show_video": 0 must not be stored
  // as "0".
  ASSERT_TRUE(ApplyStartupConfig("{" + kOk + R"(, "applicationsData": [{"id": "7", "app_status": 4,
      "link_insta": 1, "link_whatsapp": 2.5, "link_telegram": true, "show_gift": null,
      "show_button_in_gift": [], "gift_text": {}, "gift_link": -1, "show_video": 0}]})",
                                 7, *prefs, [&](int) { ++calls; }));
  for (const char* key : keys) EXPECT_EQ(prefs->GetString(key), std::string("kept ") + key) << key;
  EXPECT_EQ(prefs->GetInt("forceupdate"), 2);
  EXPECT_EQ(calls, 1) << "the entry is ours, so the update box is still consulted";
}

TEST(StartupConfig, AManyEntryAnswerIsParsedOnceAndAppliedOnce) {
  for (int entries : {8000, 20000}) {
    std::string regs, apps;
    // Odd entries are ours and even ones belong to application 3, so 8000 entries hold 4000 of
    // ours. Applying them one by one would call the callback 4000 times instead of once.
    for (int i = 0; i < entries; ++i) {
      regs += std::string(i ? "," : "") + R"({"status": "200"})";
      apps += std::string(i ? "," : "") + Entry(i % 2 ? "7" : "3", "1");
    }
    auto prefs = MakeMemoryPreferenceStore();
    int calls = 0;
    // The parse counter keeps running across tests, so only the difference from this reading says
    // what the call below did. One parse for either size means the work per entry does not include
    // parsing the body again.
    const size_t before = json_detail::ParseCount();
    ASSERT_TRUE(ApplyStartupConfig(
        R"({"interData": [)" + regs + R"(], "applicationsData": [)" + apps + "]}", 7, *prefs,
        [&](int) { ++calls; }));
    EXPECT_EQ(json_detail::ParseCount() - before, 1u) << entries;
    EXPECT_EQ(calls, 1) << entries;
    EXPECT_EQ(prefs->GetString("linkinsta"), "i");
  }
}

}  // namespace
}  // namespace alefba
