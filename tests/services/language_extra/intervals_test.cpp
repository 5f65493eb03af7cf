/*
 * Checks how a number of seconds becomes a text such as "1 Hour 30 Mins ", first in English with
 * no translator bound, then under small language files written by the fixture. The language file
 * decides the plural rule, the unit names and the order of number and unit. Without unit names in
 * the file, short intervals are left to the system's StrFromTimeIntervalW, which the tests replace
 * or hide.
 */
#include "services/language/intervals.h"

#include <shlwapi.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/services/language/translator_fixture.h"
#include "tests/support/import_patch.h"

namespace orvelline {
namespace {

// The buffer starts with a text of its own, so a call that writes nothing can be told from one
// that writes an empty text.
std::wstring Interval(int64_t seconds, int precision = -1) {
  wchar_t out[64] = L"untouched";
  FormatInterval(out, 64, seconds, precision);
  return out;
}

// With a precision of -1, 45 seconds are rounded to 50, while a precision of 3 keeps them. 100000
// seconds are a day and 13600 seconds, or 3.78 hours, of which 3 are shown. Texts of two units end
// in a blank.
TEST(Intervals, EnglishTextsRoundToOneOrTwoDigits) {
  const struct {
    int64_t seconds;
    int precision;
    const wchar_t* text;
  } rows[] = {
      {0, -1, L"Less than 1 Sec"},
      {1, -1, L"1 Sec"},
      {2, -1, L"2 Secs"},
      {45, -1, L"50 Secs"},
      {59, -1, L"60 Secs"},
      {45, 3, L"45 Secs"},
      {90, -1, L"1 Min 30 Secs "},
      {90, 1, L"1 Min"},
      {119, -1, L"2 Mins"},
      {3659, -1, L"1 Hour"},
      {5400, -1, L"1 Hour 30 Mins "},
      {100000, -1, L"1 Day 3 Hours "},
      {100 * 7 * 86400, -1, L"100 Weeks"},
      {145 * 60, 1, L"2 Hours"},
      {62, -1, L"1 Min"},
      {7 * 86400 + 86400 * 6, -1, L"2 Weeks"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Interval(row.seconds, row.precision), row.text) << row.seconds;
  }
}

TEST(Intervals, WrappersCutAndCarryTheSameText) {
  EXPECT_STREQ(IntervalToTextTemp(5400, -1), L"1 Hour 30 Mins ");
  cWCS text;
  EXPECT_STREQ(IntervalToTextWCS(text, 90, -1), L"1 Min 30 Secs ");
  // The trailing blank counts: 13 visible positions and the blank make 14.
  EXPECT_EQ(text.Length(), 14);
  char narrow[6];
  IntervalToTextA(narrow, sizeof narrow, 5400, -1);
  EXPECT_STREQ(narrow, "1 Hou");
}

TEST(Intervals, UnitsAndSpans) {
  EXPECT_EQ(GetTimeUnitSpan(kSeconds), 60);
  EXPECT_EQ(GetTimeUnitSpan(kDays), 7);
  EXPECT_EQ(GetTimeUnitSpan(kWeeks), 4);
  EXPECT_EQ(GetTimeUnitSpan(9), 12);
  EXPECT_STREQ(GetTimeUnitName(kHours, 0), L"Hour");
  EXPECT_STREQ(GetTimeUnitName(kHours, 1), L"Hours");
  // The third form has a key of its own, ending in a capital S, for languages that need it; an
  // unknown form such as 7 falls back to the first.
  EXPECT_STREQ(GetTimeUnitName(kHours, 2), L"HourS");
  EXPECT_STREQ(GetTimeUnitName(kHours, 7), L"Hour");
  EXPECT_STREQ(GetTimeUnitName(5, 0), L"XX");
}

TEST(Intervals, EnglishPluralForms) {
  EXPECT_EQ(GetPluralForm(1), 0);
  EXPECT_EQ(GetPluralForm(0), 1);
  EXPECT_EQ(GetPluralForm(7), 1);
  EXPECT_EQ(GetPluralForm(1, true), 1);
  EXPECT_EQ(GetPluralForm(0, true), 0);
}

class LanguageIntervals : public TranslatorTest {};

constexpr char kRussian[] =
    "// NativeName = Russian\n"
    "\"LANGUAGE_LOCALE_NUMBER\"=\"0x419\"\n"
    "// Resource file start\n"
    "\"Weeks\"=\"nedeli\"\n"
    "\"Sec\"=\"sekunda\"\n"
    "\"Secs\"=\"sekundy\"\n"
    "\"SecS\"=\"sekund\"\n";

// The last two digits go first: 11 to 14 take the third form, so 111 and 212 do too. Otherwise a
// final 1 takes the first form, 2 to 4 the second, and the rest the third.
TEST_F(LanguageIntervals, RussianCountsTakeTheirThreeForms) {
  ASSERT_TRUE(InitWith(L"russian.txt", kRussian));
  const struct {
    uint32_t count;
    int form;
  } rows[] = {
      {1, 0},  {21, 0}, {101, 0}, {2, 1}, {4, 1},   {22, 1},  {34, 1},   {5, 2},   {11, 2},
      {14, 2}, {20, 2}, {25, 2},  {0, 2}, {111, 2}, {212, 2}, {1013, 2}, {114, 2}, {115, 2},
  };
  for (const auto& row : rows) EXPECT_EQ(GetPluralForm(row.count), row.form) << row.count;
  EXPECT_EQ(Interval(25, 2), L"25 sekund");
  EXPECT_EQ(Interval(22, 2), L"22 sekundy");
  EXPECT_EQ(Interval(21, 2), L"21 sekunda");
}

TEST_F(LanguageIntervals, ARightToLeftLanguagePutsTheUnitFirst) {
  ASSERT_TRUE(InitWith(L"rtl.txt",
                       "\"LANGUAGE_LOCALE_NUMBER\"=\"0x40D\"\n\"LANGUAGE_DIRECTION\"=\"RTL\"\n"
                       "\"Weeks\"=\"Weeks\"\n"));
  ASSERT_TRUE(translator.IsRightToLeft());
  EXPECT_EQ(Interval(45), L"Secs 50");
  // The whole English text is turned round part by part, so its trailing blank comes first.
  EXPECT_EQ(Interval(90), L" Secs 30 Min 1");
}

TEST_F(LanguageIntervals, ALanguageWithoutUnitNamesLeavesShortOnesToTheSystem) {
  ASSERT_TRUE(
      InitWith(L"plain.txt", "\"LANGUAGE_LOCALE_NUMBER\"=\"0x40C\"\n\"Hello\"=\"Salut\"\n"));
  DWORD askedMilliseconds = 0;
  int askedDigits = 0;
  const auto system = PATCH_EXPORT(
      ThisProgram(), StrFromTimeIntervalW, [&](wchar_t* out, UINT capacity, DWORD ms, int digits) {
        askedMilliseconds = ms;
        askedDigits = digits;
        return lstrlenW(lstrcpynW(out, L"system text", static_cast<int>(capacity)));
      });
  EXPECT_EQ(Interval(90), L"system text");
  EXPECT_EQ(askedMilliseconds, 90000u);
  EXPECT_EQ(askedDigits, 1);
  // 100000 seconds are more than a day and are still put together here, with the English names,
  // not by the system.
  EXPECT_EQ(Interval(100000), L"1 Day 3 Hours ");
}

TEST_F(LanguageIntervals, WithoutTheSystemTextTheOutputStaysAsItWas) {
  // Hidden before the language is loaded, so the formatting finds no system function to call.
  const HiddenExport missing(ThisProgram(), "StrFromTimeIntervalW");
  ASSERT_TRUE(
      InitWith(L"plain.txt", "\"LANGUAGE_LOCALE_NUMBER\"=\"0x40C\"\n\"Hello\"=\"Salut\"\n"));
  EXPECT_EQ(Interval(90), L"untouched");
}

}  // namespace
}  // namespace orvelline
