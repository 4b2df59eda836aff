/*
 * Checks how JSON text is decoded into plain structs. Each record type pairs keys with members in
 * a static Fields function, and DecodeJsonRecord uses those pairs to fill the record, going down
 * into nested records and lists. There are two levels of failure. Text that is malformed, over a
 * limit or not an object fails as a whole and leaves the caller's record untouched, while a value
 * of the wrong type inside a good object only leaves its own field at the default. A success
 * replaces the record instead of merging into it.
 */
#include "platform/json_record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

namespace alefba {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

struct Row {
  std::string name;
  int rank = 0;
  // A default that is not empty lets the tests tell a missing key from an empty text.
  std::string avatar = "none";
  static void Fields(JsonFields<Row>& f) {
    f.Field("name", &Row::name);
    f.Field("rank", &Row::rank);
    f.Field("avatar", &Row::avatar);
  }
};

// Holds a list of records and is itself held in a list by Board, so decoding has to work at more
// than one depth.
struct Group {
  std::string title;
  std::vector<Row> rows;
  static void Fields(JsonFields<Group>& f) {
    f.Field("title", &Group::title);
    f.Field("rows", &Group::rows);
  }
};

// Covers the field kinds in one record: text, whole numbers of two sizes, two float sizes, a
// boolean, a nested record, and lists of records and of texts.
struct Board {
  std::string message;
  int rank = 0;
  long long total = 0;
  float ratio = 0;
  double seconds = 0;
  bool showBox = false;
  Row me;
  std::vector<Row> top;
  std::vector<Group> groups;
  std::vector<std::string> tags;
  static void Fields(JsonFields<Board>& f) {
    f.Field("message", &Board::message);
    f.Field("rank", &Board::rank);
    f.Field("total", &Board::total);
    f.Field("ratio", &Board::ratio);
    f.Field("seconds", &Board::seconds);
    // The key and the member may differ; only the text given here is matched against the JSON.
    f.Field("show_box", &Board::showBox);
    f.Field("me", &Board::me);
    f.Field("top", &Board::top);
    f.Field("groups", &Board::groups);
    f.Field("tags", &Board::tags);
  }
};

TEST(DecodeJsonRecordTest, ReadsEveryFieldKindByName) {
  Board board;
  std::string error;
  // The unknown key carries nested data of its own, which must be passed over without an error.
  ASSERT_TRUE(DecodeJsonRecord(R"({
      "message": "آفرین! تو سومی هستی",
      "rank": 3, "total": 9000000000, "ratio": 0.5, "seconds": 12,
      "show_box": true,
      "me": {"name": "علی رضا", "rank": 3},
      "top": [{"name": "سارا", "rank": 1, "avatar": "http://m/1.png"}, {"name": "نیما", "rank": 2}],
      "groups": [{"title": "a", "rows": [{"name": "x"}, {"name": "y"}]}, {"title": "b", "rows": []}],
      "tags": ["one", "two"],
      "unknown_key": {"deep": [1, 2, 3]}
    })",
                               board, &error))
      << error;
  EXPECT_EQ(board.message, "آفرین! تو سومی هستی");
  EXPECT_EQ(board.rank, 3);
  // 9000000000 does not fit in 32 bits, so this would show a total that passed through an int on
  // the way.
  EXPECT_EQ(board.total, 9000000000LL);
  EXPECT_FLOAT_EQ(board.ratio, 0.5f);
  EXPECT_DOUBLE_EQ(board.seconds, 12.0);  // an integer token into a double field
  EXPECT_TRUE(board.showBox);
  EXPECT_EQ(board.me.name, "علی رضا");
  EXPECT_EQ(board.me.avatar, "none");  // missing in a nested record: the record's own default
  // The size is asserted before indexing, since reading past the end of a short list would be
  // undefined.
  ASSERT_EQ(board.top.size(), 2u);
  EXPECT_EQ(board.top[0].name, "سارا");
  EXPECT_EQ(board.top[0].avatar, "http://m/1.png");
  EXPECT_EQ(board.top[1].rank, 2);
  EXPECT_EQ(board.top[1].avatar, "none");
  ASSERT_EQ(board.groups.size(), 2u);
  ASSERT_EQ(board.groups[0].rows.size(), 2u);
  EXPECT_EQ(board.groups[0].rows[1].name, "y");
  EXPECT_THAT(board.groups[1].rows, IsEmpty());
  EXPECT_EQ(board.tags, (std::vector<std::string>{"one", "two"}));
}

TEST(DecodeJsonRecordTest, MissingKeysLeaveDefaultsAndAMissingListIsEmpty) {
  Board board;
  ASSERT_TRUE(DecodeJsonRecord(R"({"rank": 7})", board));
  EXPECT_EQ(board.rank, 7);
  EXPECT_THAT(board.message, IsEmpty());
  EXPECT_FALSE(board.showBox);
  EXPECT_THAT(board.top, IsEmpty());
  EXPECT_EQ(board.me.avatar, "none");

  // A missing list can be looped over without a check: the body runs zero times and the sum stays
  // 0.
  int visited = 0;
  for (const Row& row : board.top) visited += row.rank;
  EXPECT_EQ(visited, 0);
}

TEST(DecodeJsonRecordTest, MismatchedTypesLeaveTheDefault) {
  struct Case {
    const char* json;
    const char* why;
  };
  // The number cases lie just outside what the field can hold: 3000000000 is above the int maximum
  // of 2147483647, 1e19 is above the long long maximum of about 9.22e18, and 1e39 is above the
  // float maximum of about 3.4e38.
  const Case cases[] = {
      {R"({"message": 5})", "a number into text"},
      {R"({"message": null})", "null"},
      {R"({"rank": "5"})", "text into a number"},
      {R"({"rank": 2.5})", "a fraction into an int"},
      {R"({"rank": 3000000000})", "beyond an int"},
      {R"({"rank": -3000000000})", "below an int"},
      {R"({"rank": 1e300})", "a huge float into an int"},
      {R"({"rank": true})", "a boolean into a number"},
      {R"({"total": 1e19})", "beyond a long long"},
      {R"({"total": 18446744073709551615})", "an unsigned beyond a long long"},
      {R"({"show_box": 1})", "a number into a boolean"},
      {R"({"show_box": "true"})", "text into a boolean"},
      {R"({"me": [1]})", "an array into a record"},
      {R"({"top": {"name": "x"}})", "an object into a list"},
      {R"({"tags": "one"})", "text into a list"},
      {R"({"ratio": 1e39})", "a number beyond a float"},
      {R"({"ratio": -3.5e38})", "a number below a float"},
  };
  for (const Case& c : cases) {
    // A fresh record for each case, with every mismatch still decoding as a success. Checking the
    // other fields too shows that a bad value does not land somewhere else.
    Board board;
    ASSERT_TRUE(DecodeJsonRecord(c.json, board)) << c.why;
    EXPECT_THAT(board.message, IsEmpty()) << c.why;
    EXPECT_EQ(board.rank, 0) << c.why;
    EXPECT_EQ(board.total, 0) << c.why;
    EXPECT_FALSE(board.showBox) << c.why;
    EXPECT_EQ(board.me.avatar, "none") << c.why;
    EXPECT_THAT(board.top, IsEmpty()) << c.why;
    EXPECT_THAT(board.tags, IsEmpty()) << c.why;
    EXPECT_EQ(board.ratio, 0.f) << c.why;
    EXPECT_EQ(board.seconds, 0.0) << c.why;
  }
}

TEST(DecodeJsonRecordTest, OptionalFieldsTellAMissingOrMismatchedValueFromAnEmptyOne) {
  struct Offer {
    std::optional<std::string> text;
    std::optional<int> level;
    std::optional<std::vector<std::string>> tags;
    static void Fields(JsonFields<Offer>& f) {
      f.Field("text", &Offer::text);
      f.Field("level", &Offer::level);
      f.Field("tags", &Offer::tags);
    }
  };
  // A present but empty value fills the optional, so "" and [] differ from a key that was not
  // there.
  Offer given;
  ASSERT_TRUE(DecodeJsonRecord(R"({"text": "", "level": 3, "tags": []})", given));
  EXPECT_EQ(given.text, "");
  EXPECT_EQ(given.level, 3);
  EXPECT_EQ(given.tags, std::vector<std::string>{});
  // The three texts stand for missing keys, wrong types, and null with a fraction and an object.
  // All must leave the optionals unset.
  for (const char* text : {R"({})", R"({"text": 5, "level": "3", "tags": "x"})",
                           R"({"text": null, "level": 2.5, "tags": {}})"}) {
    Offer offer;
    ASSERT_TRUE(DecodeJsonRecord(text, offer)) << text;
    EXPECT_FALSE(offer.text) << text;
    EXPECT_FALSE(offer.level) << text;
    EXPECT_FALSE(offer.tags) << text;
  }
}

TEST(DecodeJsonRecordTest, FloatsAtTheEdgeOfTheirRange) {
  Board board;
  ASSERT_TRUE(
      DecodeJsonRecord(R"({"ratio": 3.4028235e38, "seconds": 1.7976931348623157e308})", board));
  // Read as a double, 3.4028235e38 is slightly above the exact float maximum of about
  // 3.40282347e38 but rounds to it. A bare comparison with the maximum would refuse it.
  EXPECT_EQ(board.ratio, 3.4028235e38f) << "the largest float, as it is written";
  EXPECT_EQ(board.seconds, 1.7976931348623157e308);
}

TEST(DecodeJsonRecordTest, IntegersWrittenAsWholeFloatsAreAccepted) {
  Board board;
  // 4.0 has no fraction and is accepted, unlike the 2.5 in the mismatch cases. The total is one
  // below the smallest int, so it needs the wider type.
  ASSERT_TRUE(DecodeJsonRecord(R"({"rank": 4.0, "total": -2147483649})", board));
  EXPECT_EQ(board.rank, 4);
  EXPECT_EQ(board.total, -2147483649LL);
}

TEST(DecodeJsonRecordTest, ListElementsOfTheWrongTypeAreSkipped) {
  Board board;
  ASSERT_TRUE(DecodeJsonRecord(
      R"({"top": [1, {"name": "a"}, null, "b", [], {"name": "c"}], "tags": ["x", 2, "y"]})",
      board));
  // Six elements come in and only the two objects are kept, in their order. Wrong elements are
  // dropped, not replaced by default rows.
  ASSERT_EQ(board.top.size(), 2u);
  EXPECT_EQ(board.top[0].name, "a");
  EXPECT_EQ(board.top[1].name, "c");
  EXPECT_EQ(board.tags, (std::vector<std::string>{"x", "y"}));
}

TEST(DecodeJsonRecordTest, OnlyAJsonObjectDecodes) {
  // Some of these are valid JSON with something other than an object at the top. Others break the
  // strict grammar, such as the trailing comma, the single quotes and the text after the object.
  const char* cases[] = {"",
                         "  \n",
                         "[]",
                         "[{\"rank\": 1}]",
                         "\"text\"",
                         "3",
                         "null",
                         "true",
                         "{",
                         "{\"rank\": 1,}",
                         "{'rank': 1}",
                         "{\"rank\": 1} trailing",
                         "{\"rank\": 1}{}",
                         "<html>404</html>"};
  for (const char* text : cases) {
    Board board;
    // 42 differs from the default of 0, so the check below tells an untouched record from one that
    // was reset.
    board.rank = 42;
    std::string error;
    EXPECT_FALSE(DecodeJsonRecord(text, board, &error)) << text;
    EXPECT_THAT(error, ::testing::Not(IsEmpty())) << text;
    EXPECT_EQ(board.rank, 42) << "a failed decoding leaves the record alone: " << text;
  }
  Board board;
  EXPECT_FALSE(DecodeJsonRecord("", board));  // no error text asked for
}

TEST(DecodeJsonRecordTest, HostileTextsFailWithoutBeingRead) {
  struct Case {
    const char* what;
    std::string text;
    const char* says;
  };
  const std::string object = R"({"rank": 1})";
  // The NUL is added as a string of length one because a literal converted to std::string would
  // end there. The last case also shows a difference in kind: 1e400 fits no double and fails the
  // whole text, while 1e39 into a float only leaves that field alone.
  const Case cases[] = {
      {"a NUL and garbage after the object", object + std::string(1, '\0') + "garbage", "NUL"},
      {"a NUL alone after the object", object + std::string(1, '\0'), "NUL"},
      {"a NUL inside a text", std::string("{\"message\": \"a") + '\0' + "b\"}", "NUL"},
      {"nested too deep", "{\"me\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
       "deeper"},
      {"too large", "{\"message\": \"" + std::string(kMaxJsonTextBytes, 'x') + "\"}", "bytes"},
      {"a number beyond a double", R"({"seconds": 1e400})", "overflow"},
  };
  for (const Case& c : cases) {
    Board board;
    board.rank = 42;
    std::string error;
    EXPECT_FALSE(DecodeJsonRecord(c.text, board, &error)) << c.what;
    EXPECT_THAT(error, HasSubstr(c.says)) << c.what;
    EXPECT_EQ(board.rank, 42) << c.what;
  }
  // Brackets inside texts are no nesting.
  Board board;
  // The escaped quote does not end the text, so the brace after it is still inside. A depth count
  // that ignored escapes would take that brace for nesting.
  ASSERT_TRUE(DecodeJsonRecord(
      "{\"message\": \"" + std::string(1000, '[') + "\\\"{\", \"rank\": 2}", board));
  EXPECT_EQ(board.rank, 2);
  EXPECT_EQ(board.message, std::string(1000, '[') + "\"{");
  std::string deep = "{\"me\": ";
  // Counting starts at 1 because the outer brace is already one level. The loop adds kMaxJsonDepth
  // - 1 brackets, which makes exactly kMaxJsonDepth levels.
  for (size_t i = 1; i < kMaxJsonDepth; ++i) deep += "[";
  deep += std::string(kMaxJsonDepth - 1, ']') + "}";
  // The arrays do not match the record in "me", so that field keeps its default and the decoding
  // still succeeds.
  EXPECT_TRUE(DecodeJsonRecord(deep, board)) << "as deep as allowed";
}

TEST(DecodeJsonRecordTest, ErrorSaysWhatWasWrong) {
  Board board;
  std::string error;
  // The error names the kind of value found at the top, so a wrong answer can be told from an
  // empty one.
  EXPECT_FALSE(DecodeJsonRecord("[1]", board, &error));
  EXPECT_THAT(error, HasSubstr("array"));
  EXPECT_FALSE(DecodeJsonRecord("", board, &error));
  EXPECT_THAT(error, HasSubstr("empty"));
}

TEST(DecodeJsonRecordTest, SuccessStartsFromAFreshRecord) {
  Board board;
  board.rank = 9;
  board.top.push_back(Row{"stale", 1});
  ASSERT_TRUE(DecodeJsonRecord(R"({"message": "new"})", board));
  EXPECT_EQ(board.message, "new");
  // The old rank of 9 is gone although the text has no rank. Values from an earlier decoding do
  // not show through.
  EXPECT_EQ(board.rank, 0);
  EXPECT_THAT(board.top, IsEmpty());
}

TEST(DecodeJsonRecordTest, PersianKeysAndEscapedTextDecode) {
  struct Note {
    std::string text;
    static void Fields(JsonFields<Note>& f) { f.Field("پیام", &Note::text); }
  };
  Note note;
  ASSERT_TRUE(DecodeJsonRecord(R"({"پیام": "\u0633\u0644\u0627\u0645 \"دوست\""})", note));
  EXPECT_EQ(note.text, "سلام \"دوست\"");
}

}  // namespace
}  // namespace alefba
