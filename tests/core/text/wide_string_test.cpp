/*
 * Exercises the wide string cWCS: its growth, sources that lie in its own buffer, embedded NULs, a
 * string whose buffer was taken, and the ways to convert, replace and cut text. Refusals are
 * checked as closely as results: after a length too large or an exhausted heap the old text must
 * still be there. Texts with embedded NULs are compared through View, which carries the length,
 * since a C string comparison stops at the first NUL.
 */
#include "core/text/wide_string.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "core/text/plain_text.h"
#include "tests/support/fenced_buffer.h"
#include "tests/support/heap_watch.h"
#include "tests/support/huge_text.h"
#include "tests/support/no_parameter_handler.h"
#include "tests/support/progress.h"

namespace orvelline {
namespace {

using namespace std::literals;

TEST(WideString, GrowsInStepsOf4096Bytes) {
  cWCS text;
  const wchar_t* first = text.Text();
  // The result counts the terminator: 2046 characters take 2047 places and stay in the first
  // buffer. One more needs 2048 places, exactly 4096 bytes, and moves the text; the next needs a
  // second step.
  EXPECT_EQ(text.Append(nullptr, 2046), 2047);
  EXPECT_EQ(text.Text(), first);
  text.Append(L'x');
  EXPECT_NE(text.Text(), first);
  EXPECT_EQ(text.Capacity(), 2048);
  text.Append(L'y');
  EXPECT_EQ(text.Capacity(), 4096);
  EXPECT_EQ(text.GetAtFromEnd(1), L'x');
}

TEST(WideString, TakesItsOwnTextAsASource) {
  const std::wstring original(2000, L'a');
  cWCS text(original.c_str());
  // The doubled text needs 4001 places, more than one step of 2048, so the buffer has to grow
  // while the source still lies in it.
  text.Append(text.Text());
  EXPECT_EQ(text.View(), original + original);
  text.Assign(L"D:\\dir");
  EXPECT_STREQ(text.PathJoin(text.Text(), text.Text() + 3), L"D:\\dir\\dir");
  EXPECT_EQ(text.Assign(text.Text() + 3), 7);
  EXPECT_EQ(text.Assign(text.Text(), 3), 3);
  text.AppendQuoted(text.Text());
  EXPECT_STREQ(text.Text(), L"dir\"dir\"");
}

TEST(WideString, ANullTextWithACountIsThatManyNuls) {
  cWCS text(L"abcdef");
  EXPECT_EQ(text.Assign(nullptr, 3), 3);
  EXPECT_EQ(text.View(), L"\0\0\0"sv);
  EXPECT_TRUE(text.IsEmpty());
  // Assign answered 3 for three NULs but answers 5001 for 5000, so its result cannot be read as
  // the length.
  EXPECT_EQ(text.Assign(nullptr, 5000), 5001);
  EXPECT_EQ(text.View(), std::wstring(5000, L'\0'));
}

TEST(WideString, AdoptsWhatACallerWroteIntoItsBuffer) {
  cWCS text(10);
  wcscpy(text.Data(), L"abc");
  EXPECT_EQ(text.SetLength(kWholeText), 4);
  // AppendSpace already counts the two characters in the length, so no SetLength follows; the
  // terminator that wcscpy writes falls behind them.
  wcscpy(text.AppendSpace(2), L"de");
  EXPECT_EQ(text.View(), L"abcde");
}

TEST(WideString, IsUsableWithoutABuffer) {
  cWCS source(L"abc");
  const cWCS taker(source, cWCS::Transfer::kTake);
  EXPECT_STREQ(taker.Text(), L"abc");
  // The taken string has no buffer at all: reads give 0 and changes in place are refused, until
  // Append gives it a new one.
  EXPECT_EQ(source.Data(), nullptr);
  EXPECT_EQ(source.SetLength(0), 1);
  EXPECT_EQ(source.GetAt(0), 0);
  EXPECT_EQ(source.SetAt(0, L'x'), 0);
  EXPECT_FALSE(source.AssignInPlace(L""));
  EXPECT_EQ(source.ReplaceAll(L"a", L"b"), nullptr);
  EXPECT_EQ(source.ToUpper(), nullptr);
  source.Append(L"new");
  EXPECT_STREQ(source.ToUpper(), L"NEW");
  EXPECT_STREQ(cWCS([](cWCS& self) { self.Append(L"filled"); }).Text(), L"filled");
}

TEST(WideString, StaysAsItWasWhenItCannotGrow) {
  cWCS text(L"kept");
  // An impossible length is answered with 0, whereas a heap without room throws. The old text must
  // survive both.
  EXPECT_EQ(text.Append(nullptr, INT_MAX), 0);
  EXPECT_EQ(text.Assign(nullptr, INT_MAX), 0);
  const auto exhausted = ExhaustHeap(ThisProgram(), 8192);
  EXPECT_THROW(text.SetLength(5000), std::bad_alloc);
  EXPECT_EQ(text.View(), L"kept");
}

TEST(WideString, AResultTooLongForAStringLeavesItAsItWas) {
  const HugeText huge;
  ASSERT_NE(huge.Text(), nullptr);
  cWCS text(L"\"a\"");
  // With its two quotes this comes to 1073741825 characters, and at two bytes each that is more
  // bytes than an int can count.
  EXPECT_EQ(text.AppendQuoted(nullptr, INT_MAX / 2), 0);
  // Three characters for each byte: more than a string holds, from a third of that many bytes.
  EXPECT_EQ(text.AppendHex(huge.Text(), INT_MAX / 6 + 1, L':'), 0);
  EXPECT_EQ(text.Unquote(huge.Text()), 0);
  EXPECT_EQ(text.ReplaceAll(L"a", huge.Text()), nullptr);
  EXPECT_EQ(text.View(), L"\"a\"");
  StillGoing();

  // Each x is doubled, to twice as many characters as a string holds.
  cWCS xs(huge.Text(), INT_MAX / 4 + 1);
  // There is no y to replace; kDouble doubles the x characters already there, because x is the
  // replacement. The length and every character are checked afterwards, so a half-done change
  // would show.
  EXPECT_EQ(xs.ReplaceChar(L'y', L'x', cWCS::Doubling::kDouble), nullptr);
  EXPECT_EQ(xs.Length(), INT_MAX / 4 + 1);
  EXPECT_EQ(xs.View().find_first_not_of(L'x'), std::wstring_view::npos);
}

TEST(WideString, WidensBytesWithoutSignAndConvertsByCodePage) {
  cWCS text;
  EXPECT_EQ(text.AppendA("A\xE9"), 2);
  EXPECT_STREQ(text.Text(), L"A\u00E9");
  EXPECT_STREQ(cWCSFromMbs("\xD0\x96!").Text(), L"\u0416!");
  // The count of 1 leaves out the second byte. The unknown code page further down empties the
  // string instead of keeping its old text.
  EXPECT_EQ(text.AssignMultiByte("\xC6\xC6", 1, 1251), 1);
  EXPECT_STREQ(text.Text(), L"\u0416");
  EXPECT_EQ(text.AssignMultiByte("abc", kWholeText, 54321), 0);
  EXPECT_TRUE(text.IsEmpty());
}

TEST(WideString, AppendsNumbers) {
  cWCS text;
  EXPECT_EQ(text.AppendInt(INT_MIN), 11);
  EXPECT_EQ(text.AppendInt(1, 37), 0);
  // Outside radix 10 a negative number is written as its 32-bit pattern, so -1 in radix 2 is 32
  // ones.
  text.AppendInt(-1, 2);
  EXPECT_EQ(text.AppendHex("\x0A\xFF", 2, L':'), 2);
  EXPECT_EQ(text.View(), L"-2147483648" + std::wstring(32, L'1') + L"0A:FF");
}

TEST(WideString, NumbersFitEveryRadixAtItsExtremesInAHostWithoutAParameterHandler) {
  const NoParameterHandler bare;
  for (int radix = 2; radix <= 36; ++radix) {
    for (const int value : {INT_MIN, -1, 0, INT_MAX}) {
      char expected[40] = {};
      const auto end = radix == 10 ? std::to_chars(expected, std::end(expected), value).ptr
                                   : std::to_chars(expected, std::end(expected),
                                                   static_cast<uint32_t>(value), radix)
                                         .ptr;
      cWCS text;
      text.AppendInt(value, radix);
      // to_chars writes no terminator, so the expected text is bounded by the end that it returns.
      // The longest, in radix 2, has 32 digits.
      EXPECT_EQ(text.View(), std::wstring(expected, end)) << value << " in radix " << radix;
    }
  }
}

TEST(WideString, ReplacesWordsAndCharacters) {
  // Matches are taken from the left without overlap: two pairs become bb and the fifth a stays. In
  // the next line the inserted aa is not searched again.
  EXPECT_STREQ(cWCS(L"aaaaa").ReplaceAll(L"aa", L"b"), L"bba");
  EXPECT_STREQ(cWCS(L"xax").ReplaceAll(L"a", L"aa"), L"xaax");
  EXPECT_STREQ(cWCS(L"xyz").ReplaceAll(L"", L"b"), L"xyz");
  cWCS text(L"a%b%%c%%%");
  // A single percent sign becomes a space and a pair becomes one percent sign. In the run of three
  // the single one counts as the first, giving a space and then a percent sign; doubling below
  // restores the original.
  EXPECT_STREQ(text.ReplaceChar(L'%', L' ', cWCS::Doubling::kUndouble), L"a b%c %");
  EXPECT_EQ(text.Length(), 7);
  EXPECT_STREQ(text.ReplaceChar(L' ', L'%', cWCS::Doubling::kDouble), L"a%b%%c%%%");
  EXPECT_STREQ(text.ReplaceChar(L'%', L'-'), L"a-b--c---");
}

TEST(WideString, UndoublesThePlainTextsCountedPartAndKeepsTheRest) {
  const struct {
    std::wstring text;
    int count;
    const wchar_t* expected;
  } cases[] = {
      {L"a%%b%c", kWholeText, L"a%b c"},
      {L"a%%b%c", 3, L"a%b%c"},
      {L"%%%%x%%", 4, L"%%x%%"},
      {L"x%y", 2, L"x y"},
      // A count beyond the terminator stops there: the text lies against a no-access page.
      {L"a%%", 40, L"a%"},
  };
  FencedBuffer fence;
  for (const auto& row : cases) {
    wchar_t* text = fence.PlaceText(row.text);
    EXPECT_STREQ(ReplaceCharUndouble(text, L'%', L' ', row.count), row.expected)
        << testing::PrintToString(row.text) << ", " << row.count;
  }
  EXPECT_EQ(ReplaceCharUndouble(nullptr, L'%', L' '), nullptr);
}

TEST(WideString, OverwritesInPlaceOrExtends) {
  cWCS text(L"abcd");
  EXPECT_STREQ(text.OverwriteAt(1, L"XY", 2), L"aXYd");
  EXPECT_STREQ(text.OverwriteAt(3, L"123", 3), L"aXY123");
  // Position 7 is one past the end of the six characters, so the gap at 6 is filled with a NUL.
  text.OverwriteAt(7, L"z", 1);
  EXPECT_EQ(text.View(), L"aXY123\0z"sv);
}

TEST(WideString, CutsOutMarkedPartsLinesAndJoinsPaths) {
  cWCS text;
  // The end mark is looked for behind the start mark: after the first <b comes >c, up to the next
  // <. The two failed calls below leave that text in place.
  EXPECT_TRUE(text.AssignBetween(L"> <b>c<b>", L"<b", L"<"));
  EXPECT_FALSE(text.AssignBetween(L"abc", L"x", nullptr));
  EXPECT_FALSE(text.AssignBetween(L"abc", L"", nullptr));
  EXPECT_STREQ(text.Text(), L">c");
  // Both numbers are line indexes from 0 and the last line is included, so 1 and 2 give b and c,
  // and 0 and 0 give one line.
  EXPECT_STREQ(text.AssignLines(L"a\nb\nc\nd", 1, 2), L"b\nc");
  EXPECT_STREQ(text.AssignLines(L"a\nb", 0, 0), L"a");
  EXPECT_STREQ(text.AssignLines(L"a\nb", 2, 1), L"");
  EXPECT_STREQ(text.PathJoin(L"D:\\", L"f.txt"), L"D:\\f.txt");
  EXPECT_STREQ(text.PathJoin(nullptr, L"f.txt"), L"f.txt");
}

}  // namespace
}  // namespace orvelline
