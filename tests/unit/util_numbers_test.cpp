// Number and text conversions of the engine's utilities, and numbers read from text.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/unit/check_death.h"
#include "zemble/parse.h"
#include "zemble/util.h"

namespace {

using check_death::failedCheck;

float const kInf = std::numeric_limits<float>::infinity();
float const kNaN = std::numeric_limits<float>::quiet_NaN();

class UtilNumbers : public testing::Test {
 protected:
  void SetUp() override { check_death::logToStderr(); }
  void TearDown() override { LogToFunction(nullptr, true); }
};

TEST(Modurot, GivesTheResidueAlsoForNegativeValues) {
  struct Case {
    int a, b, expected;
  } const cases[] = {
      {-1, 5, 4}, {-5, 5, 0}, {-6, 5, 4}, {7, 5, 2}, {0, 5, 0}, {4, 5, 4}, {-11, 1, 0},
      {INT_MIN + 1, 5, 3}, {INT_MIN, 7, 5}, {INT_MAX, 2, 1},
  };
  for (auto const& c : cases) EXPECT_EQ(c.expected, modurot(c.a, c.b)) << c.a << " mod " << c.b;
}

TEST(Lerp, HitsTheEndsAndExtrapolates) {
  EXPECT_FLOAT_EQ(3.0f, lerp(3.0f, 7.0f, 0.0f));
  EXPECT_FLOAT_EQ(7.0f, lerp(3.0f, 7.0f, 1.0f));
  EXPECT_FLOAT_EQ(5.0f, lerp(3.0f, 7.0f, 0.5f));
  EXPECT_FLOAT_EQ(11.0f, lerp(3.0f, 7.0f, 2.0f));
  EXPECT_FLOAT_EQ(-1.0f, lerp(3.0f, 7.0f, -1.0f));
}

TEST_F(UtilNumbers, WithinEpsilonComparesRelativelyWithinOneSign) {
  struct Case {
    float a, b, e;
    bool expected;
  } const cases[] = {
      {1, 1, 0, true},          {0, 0, 0, true},         {-0.0f, 0, 0, true},    {kInf, kInf, 0, true},
      {100, 105, 0.1f, true},   {105, 100, 0.1f, true},  {-100, -105, 0.1f, true},
      {100, 120, 0.1f, false},  {-120, -100, 0.1f, false},
      {2, -2, 10, false},       {-1e-30f, 1e30f, 1e30f, false},
      {0, 1e-30f, 1e6f, false}, {-3, 0, 1e6f, false},    {1, kInf, 1e30f, false},
      {kNaN, kNaN, 1, false},   {kNaN, 1, kInf, false},
  };
  for (auto const& c : cases) EXPECT_EQ(c.expected, withinEpsilon(c.a, c.b, c.e)) << c.a << " " << c.b << " " << c.e;
  EXPECT_EXIT(withinEpsilon(1, 1, -1), testing::ExitedWithCode(255), failedCheck("zemble/util.cpp", "e >= 0"));
  EXPECT_EXIT(withinEpsilon(1, 1, kNaN), testing::ExitedWithCode(255), failedCheck("zemble/util.cpp", "e >= 0"));
}

TEST_F(UtilNumbers, RomanNumbersOfOneToThirtyNine) {
  struct Case {
    int rid;
    char const* expected;
  } const cases[] = {
      {0, "I"}, {2, "III"}, {3, "IV"}, {4, "V"}, {7, "VIII"}, {8, "IX"}, {9, "X"},
      {13, "XIV"}, {18, "XIX"}, {28, "XXIX"}, {38, "XXXIX"},
  };
  for (auto const& c : cases) EXPECT_EQ(c.expected, roman_number(c.rid)) << c.rid;
  EXPECT_EQ(38, roman_max());
  for (int const outside : {39, 40, INT_MAX - 1, INT_MAX})
    EXPECT_EXIT(roman_number(outside), testing::ExitedWithCode(255), failedCheck("zemble/util.cpp", "rid < 40")) << outside;
  for (int const negative : {-1, INT_MIN})
    EXPECT_EXIT(roman_number(negative), testing::ExitedWithCode(255), failedCheck("zemble/util.cpp", "rid >= 0")) << negative;
}

TEST_F(UtilNumbers, FloatTextKeepsTheExactBits) {
  EXPECT_EQ("0000803f", rawstrFromFloat(1.0f));
  EXPECT_EQ("000020c0", rawstrFromFloat(-2.5f));
  EXPECT_EQ("00004041", rawstrFromFloat(12.0f));

  float const values[] = {0.0f, -0.0f, 1.0f, 3.14159f, -1e-30f, 1e-45f, std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::lowest(), kInf, -kInf};
  for (float v : values) {
    float const back = floatFromString(rawstrFromFloat(v));
    EXPECT_EQ(0, std::memcmp(&v, &back, sizeof v)) << rawstrFromFloat(v);
  }
}

TEST_F(UtilNumbers, FloatTextRejectsWhatTheWriterWouldNotWrite) {
  struct Case {
    std::string text, condition;
  } const cases[] = {
      {"0000803F", "rawstrFromFloat(rv) == x"},
      {"0000 803", "rawstrFromFloat(rv) == x"},
      {std::string("0000\0\0\0\0", 8), "rawstrFromFloat(rv) == x"},
      {"0000803", "x.size() == 8"},
      {"0000803f0", "x.size() == 8"},
      {"zz00803f", "sscanf(x.c_str() + i * 2, \"%2x\", &v)"},
      {"-1000000", "v >= 0 && v < 256"},
  };
  for (auto const& c : cases)
    EXPECT_EXIT(floatFromString(c.text), testing::ExitedWithCode(255), failedCheck("zemble/util.cpp", c.condition))
        << c.text;
}

TEST(PrettyFloatFormat, KeepsAboutThreeCharactersAndGroupsLargeValues) {
  struct Case {
    float value;
    char const* expected;
  } const cases[] = {
      {0.5f, "0.50"},      {3.14159f, "3.14"},    {12.5f, "12.5"},         {10.0f, "10.0"},
      {99.999f, "100"},    {123.456f, "123"},     {1234.5f, "1,234"},      {1234567.0f, "1,234,567"},
      {0.004f, "0.00"},    {1e10f, "10,000,000,000"},
      {-1.5f, "-1.5"},     {-12.5f, "-12"},       {-123.0f, "-123"},       {-1234.0f, "-1,234"},
      {-123456.0f, "-123,456"}, {kInf, "inf"},    {-kInf, "-inf"},
  };
  for (auto const& c : cases) EXPECT_EQ(c.expected, prettyFloatFormat(c.value)) << c.value;
}

TEST(StringFromLongdouble, WritesSixSignificantDigits) {
  struct Case {
    long double value;
    char const* expected;
  } const cases[] = {
      {0.1L, "0.1"}, {100.0L, "100"}, {123456.0L, "123456"}, {1234567.0L, "1.23457e+06"}, {0.00001L, "1e-05"},
  };
  for (auto const& c : cases) EXPECT_EQ(c.expected, stringFromLongdouble(c.value));
}

TEST_F(UtilNumbers, FromHexReadsOneDigitOfEitherCase) {
  std::string const digits = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(i, fromHex(digits[i]));
    EXPECT_EQ(i, fromHex(static_cast<char>(std::toupper(digits[i]))));
  }
  for (char bad : {'g', 'G', ' ', '\0', '\xff', '\xe9'})
    EXPECT_EXIT(fromHex(bad), testing::ExitedWithCode(255), failedCheck("zemble/parse.cpp", "0")) << int(bad);
}

TEST(NumbersFromText, TakeEachTextsLeadingNumber) {
  typedef std::vector<std::string> Texts;
  EXPECT_EQ(std::vector<float>{}, stf(Texts{}));
  EXPECT_EQ((std::vector<float>{0.0f, 1.5f, -2.0f, 3.0f}), stf(Texts{"abc", "1.5", " -2", "3x"}));
  EXPECT_EQ(std::vector<int>{}, sti(Texts{}));
  EXPECT_EQ((std::vector<int>{12, 0, -4, 7}), sti(Texts{"12.7", "abc", "-4", " 7 8"}));
}

}  // namespace
