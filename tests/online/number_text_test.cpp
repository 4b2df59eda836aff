/*
 * Checks that ParseDecimalText gives a number only when the whole text, apart from white space
 * around it, is one decimal number. A table pairs texts with the expected value, or with nullopt
 * for a refusal, and one test walks through it. A second test changes the C locale of the process
 * to show that the decimal point does not depend on it, then puts the old locale back.
 */
#include "online/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>

namespace alefba {
namespace {

struct NumberCase {
  const char* text;
  std::optional<double> value;
};

// Hex, inf and nan are listed because strtod would take them. 1e400 and 1e-400 must be refused,
// not turned into infinity or zero, while 4.9e-324, the smallest positive double, still parses. A
// vertical tab is refused although isspace accepts it.
const NumberCase kNumberCases[] = {
    {"12.5", 12.5},
    {" 2.5 ", 2.5},
    {"\t\r\n2.5\r\n", 2.5},
    {"-3", -3.0},
    {"+4.", 4.0},
    {"5.", 5.0},
    {".5", 0.5},
    {"-.5", -0.5},
    {"0", 0.0},
    {"007", 7.0},
    {"1e3", 1000.0},
    {"2.5E-1", 0.25},
    {"1e+2", 100.0},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"abc", std::nullopt},
    {"1,5", std::nullopt},
    {"0x10", std::nullopt},
    {"inf", std::nullopt},
    {"-inf", std::nullopt},
    {"nan", std::nullopt},
    {"1.2.3", std::nullopt},
    {"12abc", std::nullopt},
    {".", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {"+-1", std::nullopt},
    {"1e", std::nullopt},
    {"1e+", std::nullopt},
    {"e5", std::nullopt},
    {"1 2", std::nullopt},
    {"1\v", std::nullopt},
    {"\xEF\xBB\xBF"
     "1",
     std::nullopt},         // a byte-order mark is not white space
    {"۲.۵", std::nullopt},  // Persian digits are not the server's format
    {"1e400", std::nullopt},
    {"1e-400", std::nullopt},
    {"4.9e-324", 4.9e-324},
};

TEST(ParseDecimalTextTest, AcceptsOnlyAWholeDecimalNumber) {
  for (const NumberCase& c : kNumberCases) {
    EXPECT_EQ(ParseDecimalText(c.text), c.value) << "'" << c.text << "'";
  }
}

TEST(ParseDecimalTextTest, IgnoresTheLocalesDecimalComma) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied at once, because a later setlocale call may overwrite the string behind the returned
  // pointer.
  const std::string saved = previous != nullptr ? previous : "C";
  // A failed setlocale changes nothing, so the skip needs no restore.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
      std::setlocale(LC_NUMERIC, "fa_IR.UTF-8") == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  // In a comma locale, strtod would stop at the point and read 2, and would accept "2,5".
  EXPECT_EQ(ParseDecimalText("2.5"), 2.5);
  EXPECT_EQ(ParseDecimalText("2,5"), std::nullopt);
  // The locale belongs to the whole process, so later tests would inherit it. The checks above are
  // EXPECT and not ASSERT, so a failure still reaches this line.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace alefba
