#include "core/text/url_coding.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

namespace orvelline {
namespace {

using enum cWCS::SingleQuote;

std::wstring Encoded(const wchar_t* source) {
  cWCS text(L">");
  EXPECT_TRUE(UrlEncode(text, source));
  return std::wstring(text.View().substr(1));
}

TEST(UrlCoding, PercentCodesAllButLettersDigitsMinusAndPercent) {
  const struct {
    const wchar_t* source;
    const wchar_t* expected;
  } cases[] = {
      {L"a b/c", L"a%20b%2Fc"},
      {L"100%", L"100%"},
      {L"Az-09_~", L"Az-09%5F%7E"},
      {L"\u00E9\u00FF\x01", L"%E9%FF%01"},
      {L"\u0416", L"%D0%96"},
      {L"\u20AC", L"%E2%82%AC"},
      {L"\U0001F600", L"%F0%9F%98%80"},
      {L"\xD83D!", L"%EF%BF%BD%21"},
      {L"\xDE00", L"%EF%BF%BD"},
      {L"", L""},
      {nullptr, L""},
  };
  for (const auto& row : cases) EXPECT_EQ(Encoded(row.source), row.expected) << row.expected;
}

TEST(UrlCoding, DecodesUpToAPercentWithoutTwoDigits) {
  const struct {
    const wchar_t* source;
    bool complete;
    const wchar_t* expected;
  } cases[] = {
      {L"a%20b", true, L"a b"}, {L"%e9%C3x", true, L"\u00E9\u00C3x"},
      {L"ab%4", false, L"ab"},  {L"a%G1", false, L"a"},
      {L"%", false, L""},       {nullptr, true, L""},
  };
  for (const auto& row : cases) {
    cWCS text;
    EXPECT_EQ(UrlDecode(text, row.source), row.complete) << row.expected;
    EXPECT_STREQ(text.Text(), row.expected);
  }
}

TEST(UrlCoding, ARoundTripGivesBackEveryTextBelow256WithoutPercent) {
  std::mt19937 random(4);
  for (int round = 0; round < 2000; ++round) {
    std::wstring original(random() % 20, L'\0');
    for (wchar_t& c : original) {
      do c = static_cast<wchar_t>(1 + random() % 255);
      while (c == L'%');
    }
    cWCS text(original.c_str());
    ASSERT_NE(UrlEncodeWCS(text), nullptr);
    ASSERT_STREQ(UrlDecodeWCS(text), original.c_str());
  }
}

TEST(UrlCoding, AFailedDecodeLeavesTheStringAlone) {
  cWCS text(L"a%2");
  EXPECT_EQ(UrlDecodeWCS(text), nullptr);
  EXPECT_STREQ(text.Text(), L"a%2");
  EXPECT_STREQ(UrlEncodeWCS(text, L"x y"), L"x%20y");
}

TEST(Escapes, EscapeTheCharactersOfAQuotedString) {
  cWCS text(L"<");
  EXPECT_STREQ(text.SetEscaped(L"a\tb\"c\\\r\n\b'"), L"<a\\tb\\\"c\\\\\\r\\n\\b'");
  EXPECT_STREQ(cWCS().SetEscaped(L"it's", kEscape), L"it\\'s");
  cWCS own(L"\"q\"");
  EXPECT_STREQ(own.SetEscaped(own.Text()), L"\\\"q\\\"");
  EXPECT_STREQ(own.SetEscaped(own.Text() + 2), L"\\\"q\\\"q\\\\\\\"");
}

}  // namespace
}  // namespace orvelline
