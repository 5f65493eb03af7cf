#include "core/text/conversion.h"

#include <algorithm>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/text/bounded_text.h"
#include "tests/support/fenced_buffer.h"

namespace orvelline {
namespace {

using namespace std::literals;
using enum TextList;

TEST(Conversion, ConvertsAWholeListOfStrings) {
  const std::wstring wide = L"a\0xy\0\0"s;
  EXPECT_EQ(WcsToMbsMulti(nullptr, 0, wide.c_str(), kWholeText, kList, CP_UTF8), 6);
  char narrow[8] = "#######";
  EXPECT_EQ(WcsToMbsMulti(narrow, 8, wide.c_str(), kWholeText, kList, CP_UTF8), 6);
  EXPECT_EQ(std::string(narrow, 7), "a\0xy\0\0#"s);

  const std::string utf8 = "\xC3\xA9\0ab\0\0"s;
  EXPECT_EQ(MbsToWcsMulti(nullptr, 0, utf8.c_str(), kWholeText, kList, CP_UTF8), 6);
  wchar_t back[8] = L"#######";
  EXPECT_EQ(MbsToWcsMulti(back, 8, utf8.c_str(), kWholeText, kList, CP_UTF8), 6);
  EXPECT_EQ(std::wstring(back, 7), L"\u00E9\0ab\0\0#"s);
}

TEST(Conversion, ListsThatDoNotFitOrConvertGiveNothing) {
  const std::wstring wide = L"ab\0cd\0\0"s;
  char narrow[8];
  for (const int size : {1, 3, 6}) {
    EXPECT_EQ(WcsToMbsMulti(narrow, size, wide.c_str(), kWholeText, kList, CP_UTF8), 0) << size;
  }
  // Bounded by a length, the list ends with the last character that it counts.
  EXPECT_EQ(WcsToMbsMulti(narrow, 8, wide.c_str(), 4, kList, CP_UTF8), 4);
  EXPECT_EQ(std::string(narrow, 4), "ab\0c"s);
  wchar_t back[4];
  EXPECT_EQ(MbsToWcsMulti(back, 4, "\xFF\xFE", kWholeText, kSingle, CP_UTF8 + 1), 0);
  EXPECT_EQ(WcsToMbs(narrow, 8, nullptr), 0);
}

TEST(Conversion, ACountedListIsReadNoFurtherThanItsCount) {
  std::mt19937 random(5);
  FencedBuffer input, output, again;
  for (int round = 0; round < 5000; ++round) {
    const auto wide = input.Place(RandomText(random, L"a\u00E9\u0416\0"sv, 10));
    const int length = static_cast<int>(wide.size());
    const int needed = WcsToMbsMulti(nullptr, 0, wide.data(), length, kList, CP_UTF8);
    if (length == 0) continue;
    const auto narrow = output.Room<char>(needed);
    ASSERT_EQ(WcsToMbsMulti(narrow.data(), needed, wide.data(), length, kList, CP_UTF8), needed);
    // Both directions end the list at the same place.
    const auto back = again.Room<wchar_t>(length);
    const int count = MbsToWcsMulti(back.data(), length, narrow.data(), needed, kList, CP_UTF8);
    ASSERT_GT(count, 0);
    ASSERT_TRUE(std::equal(back.begin(), back.begin() + count, wide.begin())) << round;
  }
}

TEST(Conversion, FixedBuffersAreAlwaysTerminated) {
  char narrow[5] = "####";
  EXPECT_EQ(WcsToMbsBuf(L"ab", narrow, 5), narrow);
  EXPECT_EQ(std::string(narrow, 5), "ab\0\0\0"s);
  EXPECT_EQ(WcsToMbsBuf(L"abcdef", narrow, 5), narrow);
  EXPECT_EQ(std::string(narrow, 5), std::string(5, '\0'));
  EXPECT_EQ(WcsToMbsBuf(nullptr, narrow, 5), nullptr);
  EXPECT_EQ(WcsToMbsBuf(L"ab", nullptr, 5), nullptr);

  wchar_t wide[4] = L"###";
  EXPECT_STREQ(MbsToWcsBuf("\xD0\x96z", wide, 4), L"\u0416z");
  EXPECT_STREQ(MbsToWcsBuf("abcdef", wide, 4), L"");
  EXPECT_STREQ(MbsToWcsBuf("abcdef", wide, 4, kTextCodePage, 4), L"abc");
  EXPECT_STREQ(MbsToWcsBuf("abcdef", wide, 4, kTextCodePage, 2), L"ab");
  wide[0] = L'#';
  EXPECT_EQ(MbsToWcsBuf(nullptr, wide, 4), nullptr);
  EXPECT_STREQ(wide, L"");
}

TEST(Conversion, MakesHeapCopies) {
  EXPECT_STREQ(std::unique_ptr<char[]>(DupMbs("hello", 3)).get(), "hel");
  EXPECT_STREQ(std::unique_ptr<char[]>(DupMbs(nullptr)).get(), "");
  EXPECT_STREQ(std::unique_ptr<wchar_t[]>(DupMbsAsWcs("\xC3\xA9t\xC3\xA9", 3)).get(), L"\u00E9t");
  EXPECT_STREQ(std::unique_ptr<wchar_t[]>(DupMbsAsWcs(nullptr, 3)).get(), L"");
  EXPECT_STREQ(std::unique_ptr<wchar_t[]>(DupWcs(L"abc", 2)).get(), L"ab");

  wchar_t* text = nullptr;
  EXPECT_TRUE(AssignMbs(&text, "\xD0\x96"));
  EXPECT_STREQ(text, L"\u0416");
  EXPECT_TRUE(AssignMbs(&text, "\xC6", kWholeText, 1251));
  EXPECT_STREQ(text, L"\u0416");
  FreeAndNull(&text);
}

}  // namespace
}  // namespace orvelline
