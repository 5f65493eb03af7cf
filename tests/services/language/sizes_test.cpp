/*
 * Checks sizes in both directions: bytes to short texts with a unit, and typed texts back to
 * bytes. Separator and unit words vary with the user's locale and the bound language, which the
 * tests set through a patched GetLocaleInfoA and InitWith. The two directions are not exact
 * inverses: 1536 is shown as 1.5 KB, and 1.5 KB is read as 1537.
 */
#include "services/language/sizes.h"

#include <string>

#include <gmock/gmock.h>

#include "tests/services/language/translator_fixture.h"
#include "tests/support/import_patch.h"

namespace orvelline {
namespace {

std::wstring Text(uint64_t size, BytesOnly bytesOnly = BytesOnly::kNo) {
  wchar_t out[80];
  return SizeToText(out, 80, size, bytesOnly);
}

TEST(SizeTexts, ShowOneDecimalWhenADivisionLeftARest) {
  struct Case {
    uint64_t size;
    const wchar_t* text;
  };
  // The decimal tells that some division left a rest, even when it rounds to zero: 1025 is 1 KB
  // and one byte, so 1.0 KB, and 2047 rounds up to 2.0 KB. UINT64_MAX as a double is 2^64, which
  // is exactly 16 EB, so it shows none.
  for (const Case& c :
       {Case{0, L"0 B"}, Case{512, L"512 B"}, Case{1024, L"1 KB"}, Case{1536, L"1.5 KB"},
        Case{1025, L"1.0 KB"}, Case{2047, L"2.0 KB"}, Case{1048577, L"1.0 MB"},
        Case{3ULL << 40, L"3 TB"}, Case{UINT64_MAX, L"16 EB"}}) {
    EXPECT_EQ(Text(c.size), c.text) << c.size;
  }
  EXPECT_EQ(Text(1536, BytesOnly::kYes), L"1536 B");
  wchar_t wide[80];
  // 1e300 is too large even for the last unit, so the number is held at the largest signed 64-bit
  // value.
  EXPECT_STREQ(FormatSize(wide, 80, BytesOnly::kNo, 1e300), L"9223372036854775807 YB");
  char narrow[5];
  // Five places hold "1.5 " and the zero, so the unit is cut off.
  EXPECT_STREQ(SizeToTextA64(narrow, 5, 1536, 0), "1.5 ");
  EXPECT_STREQ(FormatSizeA(nullptr, 5, BytesOnly::kNo, 1), "NULL");
  // The low half comes first, so 0 and 1 mean 2^32 bytes.
  EXPECT_STREQ(SizeToText64(wide, 80, 0, 1), L"4 GB");
  cWCS text;
  EXPECT_STREQ(SizeToTextWCS(text, 0, BytesOnly::kNo, L"empty"), L"empty");
  EXPECT_STREQ(SizeToTextWCS(text, 2048, BytesOnly::kNo, L"empty"), L"2 KB");
  EXPECT_EQ(text.Length(), 4);
  EXPECT_STREQ(SizeToTextStatic(1024), L"1 KB");
}

TEST(SizeTexts, UseTheUsersDecimalSeparator) {
  const auto comma = PATCH_IMPORT(ThisProgram(), GetLocaleInfoA, [](LCID, LCTYPE, char* data, int) {
    lstrcpyA(data, ",");
    return 2;
  });
  EXPECT_EQ(Text(1536), L"1,5 KB");
  EXPECT_EQ(ParseSizeText(L"1,5 KB", nullptr), 1537u);
  EXPECT_EQ(ParseSizeText(L"1.5 KB", nullptr), 1537u);
}

TEST(SizeTexts, ReadBackWithAnyLeadingPartOfAUnit) {
  struct Case {
    const wchar_t* text;
    uint64_t bytes;
  };
  // A unit must be a leading part of KB, MB and so on, in upper or lower case; a matching first
  // letter is not enough, which is why "kilobyte" and "bytes" fail. The long number is 2^64 and
  // 16777216 TB is 2^24 * 2^40, each one past the largest 64-bit value.
  for (const Case& c : {
           Case{L"100", 100},
           {L"  12 MB", 12582912},
           {L"1.5 KB", 1537},
           {L"2 k", 2048},
           {L"2Kb", 2048},
           {L"3 t ", 3ULL << 40},
           {L"1 kilobyte", kInvalidSize},
           {L"5 bytes", kInvalidSize},
           {L"0.5 B", 0},
           // Beyond 64 bits, in the digits or in the product with the unit.
           {L"18446744073709551616", kInvalidSize},
           {L"16777216 TB", kInvalidSize},
           // Digits of the fraction beyond what a 64-bit scale holds are dropped.
           {L"1.000000000000000000000000001 KB", 1024},
       }) {
    EXPECT_EQ(ParseSizeText(c.text, nullptr), c.bytes) << testing::PrintToString(c.text);
  }
  uint64_t multiplier = 7;
  // A failure leaves the multiplier as it was.
  EXPECT_EQ(ParseSizeText(L"3 megabytes", &multiplier), kInvalidSize);
  EXPECT_EQ(multiplier, 7u);
  EXPECT_EQ(ParseSizeText(L"3 g", &multiplier), 3ULL << 30);
  EXPECT_EQ(multiplier, 1ULL << 30);
  EXPECT_EQ(ParseSizeUnit(L"  "), 1u);
}

TEST_F(TranslatorTest, TranslatedUnitsReplaceOnlyTheWord) {
  ASSERT_TRUE(InitWith(L"Orvelline.txt", LanguageFile(L"french.txt")));
  EXPECT_EQ(Text(1536), L"1.5 Ko");
  EXPECT_EQ(Text(3 << 20), L"3 Mo");
  // The unit stays English here, as it has no translation in this language.
  EXPECT_EQ(Text(3ULL << 30), L"3 GB");
  EXPECT_EQ(ParseSizeText(L"2 Ko", nullptr), 2048u);
  EXPECT_EQ(ParseSizeText(L"2 m", nullptr), 2u << 20);
}

TEST(DialogItemSizes, AreReadFromTheOwnersItem) {
  AppContext context;
  context.ownerWindow = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 0, 0, 50, 50, nullptr,
                                        nullptr, nullptr, nullptr);
  // For a child window the menu argument holds the control id, here 7.
  HWND item = CreateWindowExW(0, L"EDIT", L"4 KB", WS_CHILD, 0, 0, 50, 20, context.ownerWindow,
                              reinterpret_cast<HMENU>(7), nullptr, nullptr);
  uint64_t multiplier = 0;
  EXPECT_EQ(GetDlgItemSize(context, 7, &multiplier), 4096u);
  EXPECT_EQ(multiplier, 1024u);
  EXPECT_EQ(GetDlgItemSize(context, 8, &multiplier), kInvalidSize);
  DestroyWindow(item);
  DestroyWindow(context.ownerWindow);
}

}  // namespace
}  // namespace orvelline
