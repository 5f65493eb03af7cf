/*
 * Tests a holder that keeps one text as big-endian bytes, wide characters and narrow characters.
 * Some setters fill a single form, SetWide fills all of them, and the build calls derive missing
 * forms from one that is present. Sizes are in bytes and normally include a two-byte terminator
 * for the big-endian and wide forms. Conversion in SetWide depends on the runtime's locale, which
 * is global state, so a scope object sets it and puts "C" back.
 */
#include "core/text/text_forms.h"

#include <clocale>
#include <string>

#include <gmock/gmock.h>

#include "tests/support/fenced_buffer.h"

namespace orvelline {
namespace {

using namespace std::literals;

std::string BigEndian(const cTextForms& forms) {
  // The explicit size keeps embedded zeros and the terminator in the comparison.
  return {reinterpret_cast<const char*>(forms.BigEndian()),
          static_cast<size_t>(forms.BigEndianBytes())};
}

// Sets the runtime's locale for one scope.
class LocaleScope {
 public:
  explicit LocaleScope(const char* name) { std::setlocale(LC_ALL, name); }
  ~LocaleScope() { std::setlocale(LC_ALL, "C"); }
};

TEST(TextForms, SetWideFillsAllThreeForms) {
  const LocaleScope utf8(".UTF8");
  cTextForms forms;
  EXPECT_EQ(forms.SetWide(L"AB", -1), 6);
  EXPECT_EQ(BigEndian(forms), "\0A\0B\0\0"s);
  EXPECT_STREQ(forms.Wide(), L"AB");
  EXPECT_STREQ(forms.Narrow(), "AB");

  // Each unit's two bytes are exchanged, whatever the character. The big-endian block is
  // reused, and the wide block takes its size.
  EXPECT_EQ(forms.SetWide(L"\u0416x", 1), 6);
  EXPECT_EQ(BigEndian(forms), "\x04\x16\0\0\0\0"s);
  EXPECT_STREQ(forms.Wide(), L"\u0416");
  EXPECT_STREQ(forms.Narrow(), "\xD0\x96");

  cTextForms empty;
  EXPECT_EQ(empty.SetWide(L"", -1), 2);
  EXPECT_EQ(BigEndian(empty), "\0\0"s);
  EXPECT_STREQ(empty.Wide(), L"");
}

TEST(TextForms, SetWideFailsForATextThatTheLocaleCannotHold) {
  cTextForms forms;
  // No locale scope is active here, and the "C" locale has no narrow form for this character.
  EXPECT_EQ(forms.SetWide(L"\u0416", -1), 0);
  EXPECT_EQ(forms.Narrow(), nullptr);
}

TEST(TextForms, SetNarrowEmptiesTheOtherForms) {
  cTextForms forms;
  forms.SetBigEndianFromWide(L"old", -1);
  forms.SetWideForm(L"old", -1);
  EXPECT_EQ(forms.SetNarrow("x", -1), 2);
  EXPECT_STREQ(forms.Narrow(), "x");
  // The other forms are zeroed but keep their blocks: three characters and a terminator make 8
  // bytes.
  EXPECT_EQ(BigEndian(forms), std::string(8, '\0'));
  EXPECT_STREQ(forms.Wide(), L"");
  EXPECT_EQ(forms.WideBytes(), 8);
}

TEST(TextForms, TakesBigEndianBytesInEitherOrder) {
  const struct {
    std::string bytes;
    int count;
    std::string bigEndian;
  } cases[] = {
      {"\0A\0B"s, 4, "\0A\0B\0\0"s},     {"A\0B\0"s, 4, "\0A\0B\0\0"s},
      {"\x16\x04"s, 2, "\x04\x16\0\0"s}, {"A\0B\0\0\0"s, -1, "\0A\0B\0\0"s},
      {"A\0B"s, 3, "\0A\0B\0\0"s},       {""s, 0, "\0\0"s},
  };
  // Either byte order ends up high byte first with a terminator added. An odd count is completed
  // with a zero byte, and -1 reads up to a zero unit.
  for (const auto& row : cases) {
    FencedBuffer fence;
    const auto placed = fence.Place(row.bytes);
    cTextForms forms;
    EXPECT_EQ(forms.SetBigEndianFromBytes(placed.data(), row.count),
              static_cast<int>(row.bigEndian.size()));
    EXPECT_EQ(BigEndian(forms), row.bigEndian) << testing::PrintToString(row.bytes);
  }
  cTextForms forms;
  // Raw bytes must come in pairs, so 3 is refused; 2 are stored exactly, without a terminator.
  EXPECT_EQ(forms.SetBigEndianRaw("\0A", 3), 0);
  EXPECT_EQ(forms.SetBigEndianRaw("\0A", 2), 2);
  EXPECT_EQ(BigEndian(forms), "\0A"s);
}

TEST(TextForms, BuildsOneFormFromAnother) {
  cTextForms forms;
  EXPECT_EQ(forms.SetBigEndianFromWide(L"\u0416", -1), 4);
  EXPECT_EQ(BigEndian(forms), "\x04\x16\0\0"s);
  EXPECT_EQ(forms.BuildFromBigEndian(), 3);
  // The result is UTF-8 although no locale was set, unlike the conversion in SetWide.
  EXPECT_STREQ(forms.Narrow(), "\xD0\x96");
  EXPECT_STREQ(forms.Wide(), L"\u0416");

  forms.SetWideForm(L"", -1);
  forms.SetNarrow("\xE9", -1);
  // With the wide form empty, the narrow one is the source, and each byte becomes one unit: E9
  // turns into 00 E9. Further down, a wide form with text is used.
  EXPECT_EQ(forms.BuildBigEndian(), 4);
  EXPECT_EQ(BigEndian(forms), "\0\xE9\0\0"s);
  EXPECT_EQ(forms.SetWideForm(L"ab", -1), 6);
  EXPECT_EQ(forms.BuildBigEndian(), 6);
  EXPECT_EQ(BigEndian(forms), "\0a\0b\0\0"s);
  forms.WipeAll();
  EXPECT_STREQ(forms.Narrow(), "");
  EXPECT_STREQ(forms.Wide(), L"");
  EXPECT_EQ(cTextForms().BuildBigEndian(), 0);
}

TEST(TextForms, SwapCopiesOnlyWhatFits) {
  uint8_t bytes[6] = {1, 1, 1, 1, 1, 1};
  EXPECT_EQ(SwapCopyToBigEndian(bytes, 6, L"", -1), 0);
  // A result of 0 can also mean an empty text, for which the terminator is still written.
  EXPECT_EQ(bytes[0] + bytes[1], 0);
  // Three characters and the terminator need 8 bytes and the buffer has 6, so nothing is reported
  // as copied; "ab" fits exactly.
  EXPECT_EQ(SwapCopyToBigEndian(bytes, 6, L"abc", -1), 0);
  EXPECT_EQ(SwapCopyToBigEndian(bytes, 6, L"ab", -1), 2);

  wchar_t text[3];
  EXPECT_EQ(SwapCopyFromBigEndian(text, 6, bytes, 4), 2);
  EXPECT_STREQ(text, L"ab");
  // Six bytes make three characters, which leaves no room for the terminator in a 6-byte target.
  EXPECT_EQ(SwapCopyFromBigEndian(text, 6, bytes, 6), 0);
  EXPECT_EQ(GlobalAllocBlock(-1), nullptr);
}

}  // namespace
}  // namespace orvelline
