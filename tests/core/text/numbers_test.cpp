/*
 * Checks helpers that count, parse, round and format numbers, mostly with tables of inputs and
 * results. The text writers work on a wide string, either replacing or extending it, and the
 * dotted-quad parsers return 0 for input they cannot use.
 */
#include "core/text/numbers.h"

#include <climits>

#include <gtest/gtest.h>

namespace orvelline {
namespace {

TEST(Numbers, CountsBitsAndDigits) {
  EXPECT_EQ(CountBits(0xFFFFFFFF), 32);
  EXPECT_EQ(CountBits(0x80000001), 2);
  EXPECT_EQ(CountBits(0), 0);
  for (const auto [value, digits] :
       {std::pair<int64_t, int>{9, 1}, {10, 2}, {0, 0}, {-5, 0}, {INT64_MAX, 19}}) {
    EXPECT_EQ(CountDigits(value), digits) << value;
  }
}

TEST(Numbers, ReadsDecimalAndHexDigits) {
  int digit = -1;
  EXPECT_TRUE(DigitValue(L'7', &digit));
  EXPECT_EQ(digit, 7);
  EXPECT_FALSE(DigitValue(L'a', &digit));
  // A failed read leaves the output as it was.
  EXPECT_EQ(digit, 7);
  EXPECT_TRUE(DigitValue(L'0', nullptr));

  uint16_t value = 0;
  EXPECT_TRUE(AddHexDigit(value, L'1'));
  EXPECT_TRUE(AddHexDigit(value, L'f'));
  EXPECT_EQ(value, 0x1F);
  EXPECT_FALSE(AddHexDigit(value, L'g'));
  EXPECT_FALSE(AddHexDigit(value, L'\uFF11'));
  EXPECT_EQ(value, 0x1F);
  // The loop also visits the literal's terminator, which must be refused or the value would become
  // 0xFFF0. Older digits shift out at the top of the 16 bits.
  for (const wchar_t c : L"FFFF") AddHexDigit(value, c);
  EXPECT_EQ(value, 0xFFFF);
}

// Each step rounds the previous result, so 145 becomes 150 and then 200, not 100. Halves go up,
// hence -145 gives -140. At the int64_t limits a result that would overflow is avoided.
TEST(Numbers, RoundsOneDigitAtATime) {
  const struct {
    int64_t value;
    int count;
    int64_t expected;
  } cases[] = {
      {145, 0, 145},
      {145, 1, 150},
      {145, 2, 200},
      {144, 2, 100},
      {149, 2, 200},
      {-145, 1, -140},
      {-155, 2, -100},
      {5, 25, 0},
      {INT64_MAX, 1, INT64_MAX},
      {INT64_MIN, 1, INT64_MIN + 8},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(RoundDecimal(row.value, row.count), row.expected) << row.value << " " << row.count;
  }
}

TEST(Numbers, WritesBytesAsHexText) {
  cWCS text(L"old");
  EXPECT_STREQ(BytesToHex(text, "\x0A\xFF", 2, L' '), L"0A FF ");
  EXPECT_EQ(text.Length(), 6);
  EXPECT_STREQ(BytesToHex(text, "\x01", 1, 0, Placement::kAppend), L"0A FF 01");
  EXPECT_STREQ(BytesToHex(text, "", 0, 0), L"");
}

TEST(Numbers, WritesAndReadsDottedQuads) {
  cWCS text(L"at ");
  EXPECT_STREQ(FormatDottedQuad(text, 0x0A000001), L"at 10.0.0.1");
  EXPECT_EQ(ParseDottedQuad("10.0.0.1"), 0x0A000001u);
  // Each part keeps its low byte: 256 becomes 00 and -1 becomes FF.
  EXPECT_EQ(ParseDottedQuad("255.1.256.-1"), 0xFF0100FFu);
  EXPECT_EQ(ParseDottedQuad("1.2.3"), 0u);
  EXPECT_EQ(ParseDottedQuad(nullptr), 0u);
  EXPECT_EQ(ParseDottedQuadW(cWCS(L"192.168.1.20")), 0xC0A80114u);
  cWCS empty;
  empty.Release();
  EXPECT_EQ(ParseDottedQuadW(empty), 0u);
}

}  // namespace
}  // namespace orvelline
