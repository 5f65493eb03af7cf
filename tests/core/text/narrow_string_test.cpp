/*
 * Drives a char string class through growth, number formatting, quoting, comparison and
 * conversion, checking the return value and then the stored bytes. Return values follow several
 * conventions: Append gives the characters added, Assign gives 1, SetLength and AppendDouble give
 * the new length, and a refused call gives 0. Length counts the terminator while View leaves it
 * out. Zero bytes are legal content, so many checks compare a counted View instead of a C string.
 */
#include "core/text/narrow_string.h"

#include <cfloat>
#include <climits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/heap_watch.h"

namespace orvelline {
namespace {

using namespace std::literals;

TEST(NarrowString, CountsItsTerminatorAndGrowsInStepsOf4096Bytes) {
  cMbs text;
  EXPECT_EQ(text.Length(), 1);
  EXPECT_EQ(text.Capacity(), 4096);
  EXPECT_STREQ(text.Text(), "");
  const char* first = text.Text();
  EXPECT_EQ(text.Append(nullptr, 4093), 4093);
  EXPECT_EQ(text.Text(), first);
  // The length only goes from 4094 to 4095, below the capacity of 4096, yet the buffer moves: a
  // block is replaced before the text fills it completely.
  EXPECT_EQ(text.Append("x"), 1);
  EXPECT_NE(text.Text(), first);
  EXPECT_EQ(text.Length(), 4095);
  EXPECT_EQ(text.View().back(), 'x');

  EXPECT_EQ(cMbs(3).View(), "\0\0\0"sv);
  cMbs taker(std::move(text));
  EXPECT_EQ(taker.Length(), 4095);
  // A moved-from string has length 0, not the 1 of an empty string, but its Text() can still be
  // read as "".
  EXPECT_EQ(text.Length(), 0);
  EXPECT_STREQ(text.Text(), "");
  EXPECT_EQ(cMbs(-1).Length(), 0);
}

TEST(NarrowString, ANullTextWithACountIsThatManyZeroBytes) {
  cMbs text("abcdef");
  EXPECT_EQ(text.Assign(nullptr, 3), 1);
  EXPECT_EQ(text.View(), "\0\0\0"sv);
  // A null text has no terminator to search for, so the whole-text count adds nothing. The
  // explicit 2 below adds two zero bytes, giving 3 + 2 + 1 = 6.
  EXPECT_EQ(text.Append(nullptr, kWholeText), 0);
  EXPECT_EQ(text.Append(nullptr, 2), 2);
  EXPECT_EQ(text.Length(), 6);
  EXPECT_EQ(text.Assign(nullptr, 5000), 1);
  EXPECT_EQ(text.View(), std::string(5000, '\0'));
}

TEST(NarrowString, TakesItsOwnTextAsASource) {
  cMbs text(std::string(3000, 'a').c_str());
  // 6000 characters outgrow the 4096-byte block, so the source lies in the buffer being replaced
  // and must be read before that buffer goes.
  EXPECT_EQ(text.Append(text.Text()), 3000);
  EXPECT_EQ(text.View(), std::string(6000, 'a'));
  EXPECT_EQ(text.Assign(text.Text() + 5998), 1);
  EXPECT_EQ(text.View(), "aa");
}

TEST(NarrowString, StaysAsItWasWhenItCannotGrow) {
  cMbs text("kept");
  EXPECT_EQ(text.Append(nullptr, INT_MAX), 0);
  EXPECT_EQ(text.Assign(nullptr, INT_MAX), 0);
  // INT_MAX - 1 plus the terminator still fits an int, but rounded up to a multiple of 4096 it
  // would be 2^31, which does not.
  EXPECT_EQ(text.SetLength(INT_MAX - 1), 0);
  const auto exhausted = ExhaustHeap(ThisProgram(), 8192);
  // 5000 characters need a larger block, so this call must allocate. An allocation failure is
  // thrown, whereas an impossible size returns 0.
  EXPECT_THROW(text.SetLength(5000), std::bad_alloc);
  EXPECT_EQ(text.View(), "kept");
}

TEST(NarrowString, AppendsNumbersInEveryRadix) {
  const auto text = [](auto append) {
    cMbs number;
    append(number);
    return std::string(number.View());
  };
  EXPECT_EQ(text([](cMbs& s) { s.AppendInt(-255, 16, "h"); }), "-ffh");
  EXPECT_EQ(text([](cMbs& s) { s.AppendInt(INT_MIN, 10); }), "-2147483648");
  EXPECT_EQ(text([](cMbs& s) { s.AppendInt(INT_MIN, 2); }), "-1" + std::string(31, '0'));
  EXPECT_EQ(text([](cMbs& s) { s.AppendInt(35, 36); }), "z");
  EXPECT_EQ(text([](cMbs& s) { EXPECT_EQ(s.AppendInt(1, 37), 0); }), "");
  // Outside radix 10, -5 keeps a minus sign while -10 appears as its 64-bit pattern: 10 is 1010,
  // and inverting it and adding one leaves 0110 after 60 ones.
  EXPECT_EQ(text([](cMbs& s) { s.AppendInt64(-5, 16); }), "-5");
  EXPECT_EQ(text([](cMbs& s) { s.AppendInt64(-5, 2); }), "-101");
  EXPECT_EQ(text([](cMbs& s) { s.AppendInt64(-10, 16); }), "fffffffffffffff6");
  EXPECT_EQ(text([](cMbs& s) { s.AppendInt64(-10, 2); }), std::string(60, '1') + "0110");
  EXPECT_EQ(text([](cMbs& s) { s.AppendInt64(INT64_MIN, 10); }), "-9223372036854775808");
  // In radix 10 the unsigned argument is read as signed, so 64 set bits give -1; radix 16 and 2
  // show the bits themselves.
  EXPECT_EQ(text([](cMbs& s) { s.AppendI64(UINT64_MAX, 10); }), "-1");
  EXPECT_EQ(text([](cMbs& s) { s.AppendI64(UINT64_MAX, 16); }), "ffffffffffffffff");
  EXPECT_EQ(text([](cMbs& s) { s.AppendI64(1ull << 63, 2); }), "1" + std::string(63, '0'));
}

// The switch to an exponent comes between 999999999999999 and 1e15, and a small value such as
// 0.001234 takes one too. Digits are rounded to 16, so DBL_MAX, 1.7976931348623157e308, ends in
// 2316.
TEST(NarrowString, WritesDoublesWithAtLeastOneFractionDigit) {
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {5, "5.0"},
      {123.45, "123.45"},
      {0.5, "0.5"},
      {-0.25, "-0.25"},
      {0, "0.0"},
      {1e20, "1.0e20"},
      {0.001234, "1.234e-3"},
      {999999999999999, "999999999999999.0"},
      {1e15, "1.0e15"},
      {DBL_MAX, "1.797693134862316e308"},
      {1.0 / 3, "0.3333333333333333"},
  };
  for (const auto& row : cases) {
    cMbs text("x=");
    EXPECT_EQ(text.AppendDouble(row.value), text.Length());
    EXPECT_EQ(text.View(), "x="s + row.expected) << row.value;
  }
  cMbs text("kept");
  EXPECT_EQ(text.AppendDouble(HUGE_VAL), 0);
  EXPECT_TRUE(text.SetDouble(2.5));
  EXPECT_EQ(text.View(), "2.5");
}

TEST(NarrowString, QuotesOnlyWhatHoldsABlank) {
  const struct {
    const char* source;
    int count;
    cMbs::Quoting quoting;
    const char* expected;
  } cases[] = {
      {nullptr, kWholeText, cMbs::Quoting::kIfBlank, "NULL;"},
      {"a b", kWholeText, cMbs::Quoting::kIfBlank, "\"a b\";"},
      {"  ab", kWholeText, cMbs::Quoting::kIfBlank, "ab;"},
      {"   ", kWholeText, cMbs::Quoting::kIfBlank, "\"\";"},
      {"a b", kWholeText, cMbs::Quoting::kPlain, "a b;"},
      {"a b", 1, cMbs::Quoting::kIfBlank, "a;"},
  };
  for (const auto& row : cases) {
    cMbs text;
    // Leading blanks go first, so "  ab" has nothing left to quote, while a text of blanks alone
    // becomes an empty quoted one. The count also applies before the check: "a b" cut to 1 holds
    // no blank. The ";" lands outside the quotes.
    text.AppendText(row.source, row.count, ";", row.quoting);
    EXPECT_STREQ(text.Text(), row.expected);
  }
}

TEST(NarrowString, UndoesItsOwnQuoting) {
  cMbs text;
  // The result counts the 4 source characters, not the 8 written with quotes and escapes.
  EXPECT_EQ(text.AppendQuoted(R"(a"b\)"), 4);
  EXPECT_STREQ(text.Text(), R"("a\"b\\")");
  cMbs back("<");
  EXPECT_EQ(back.AppendUnquoted(text.Text()), 4);
  EXPECT_STREQ(back.Text(), R"(<a"b\)");
  // A count that ends before the closing quote keeps what lies between.
  EXPECT_EQ(back.AppendUnquoted(R"(  "a\"bc")", 8), 4);
  EXPECT_EQ(back.AppendUnquoted(R"("abc)"), 0);
  // The count ends on a backslash whose escaped character is cut off, so nothing is added, unlike
  // a cut between whole characters.
  EXPECT_EQ(back.AppendUnquoted(R"("a\)", 3), 0);
  EXPECT_EQ(back.AppendQuoted(nullptr, 2), 2);
  EXPECT_EQ(back.View(), "<a\"b\\a\"bc\"\0\0\""sv);
}

TEST(NarrowString, ComparesWithEmptyAndNullTexts) {
  const cMbs empty, abc("abc");
  EXPECT_TRUE(empty.Equals(""));
  EXPECT_FALSE(empty.Equals("a"));
  EXPECT_TRUE(empty.Equals(nullptr));
  EXPECT_FALSE(abc.Equals(nullptr));
  EXPECT_TRUE(abc.Equals("abd", 2));
  EXPECT_FALSE(abc.Equals("ab"));
  EXPECT_TRUE(abc.EqualsNoCase("ABC"));
  // A count of 0 is handled like a null text, not as a match of no characters, so both sides are
  // false.
  EXPECT_TRUE(abc.Equals("xyz", 0) == abc.Equals(nullptr));
  // The comparison stops at the first zero byte, so three of them equal "".
  EXPECT_TRUE(cMbs(3).Equals(""));
}

TEST(NarrowString, ChangesCaseLengthAndBlanks) {
  cMbs text(" A b\r\n\tC ");
  EXPECT_STREQ(text.RemoveBlanks(), "AbC");
  EXPECT_STREQ(text.ToLower(), "abc");
  EXPECT_STREQ(text.ToUpper(), "ABC");
  EXPECT_EQ(text.SetLength(1), 2);
  // Shortening clears the bytes it cuts off, so growing back to 3 yields zeros and not the old
  // "BC".
  EXPECT_EQ(std::string(text.Text(), 3), "A\0\0"s);
  EXPECT_EQ(text.SetLength(3), 4);
  EXPECT_EQ(text.View(), "A\0\0"sv);
  // The count of 5 reaches the z, but copying stops at the zero byte.
  EXPECT_EQ(text.AppendNonBlank("x y\0z", 5), text.Length());
  EXPECT_EQ(text.View(), "A\0\0xy"sv);
}

TEST(NarrowString, ConvertsToAndFromWideText) {
  cMbs text(L"\u00E9", kWholeText, TextList::kSingle);
  EXPECT_EQ(text.View(), "\xC3\xA9");
  EXPECT_EQ(text.AppendWide(L"\u0416!", 1), 2);
  EXPECT_EQ(text.AppendWide(L"\u0416", kWholeText, TextList::kSingle, 1251), 1);
  EXPECT_EQ(text.View(), "\xC3\xA9\xD0\x96\xC6");
  EXPECT_EQ(text.AppendWide(nullptr), 0);

  EXPECT_TRUE(text.AssignWide(L"a\0bc\0\0"s.c_str(), kWholeText, TextList::kList));
  // The list ends at two zeros in a row. The first closes the item "bc" and stays; the second
  // serves as the terminator, which View omits.
  EXPECT_EQ(text.View(), "a\0bc\0"sv);
  EXPECT_FALSE(text.AssignWide(nullptr));
  EXPECT_EQ(text.View(), "a\0bc\0"sv);
  EXPECT_TRUE(text.AssignWide(L"abc", 0));
  EXPECT_EQ(text.Length(), 1);

  cMbs utf8("\xD0\x96z");
  wchar_t wide[3];
  // Without a buffer the call returns the room needed in wide characters: two plus the terminator.
  EXPECT_EQ(utf8.ToWide(nullptr, 0), 3);
  EXPECT_EQ(utf8.ToWide(wide, 3), 3);
  EXPECT_STREQ(wide, L"\u0416z");
  // The caller owns the returned array and frees it with delete[], here through the unique_ptr.
  EXPECT_STREQ(std::unique_ptr<char[]>(DupWcsAsMbs(L"\u0416z", 1)).get(), "\xD0\x96");
  EXPECT_STREQ(std::unique_ptr<char[]>(DupWcsAsMbs(nullptr)).get(), "");
}

TEST(NarrowString, SmallFunctionsOnCharTexts) {
  EXPECT_TRUE(HasBlankA("a b"));
  EXPECT_FALSE(HasBlankA("a b", 1));
  EXPECT_FALSE(HasBlankA("a\0 b"));
  EXPECT_FALSE(HasBlankA(nullptr));
  char number[] = "1.2500";
  EXPECT_STREQ(StripTrailingZerosA(number), "1.25");
}

}  // namespace
}  // namespace orvelline
