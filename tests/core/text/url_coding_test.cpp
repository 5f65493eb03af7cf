/*
 * Checks URL coding in both directions on cWCS strings, and the escaping of quoted text. Tables
 * pair sources, null and empty ones included, with the text expected. UrlEncode and UrlDecode
 * answer with a bool and keep what was decoded before a bad percent sign, while UrlDecodeWCS
 * answers null and leaves its string untouched. A round trip over random texts then holds the two
 * directions against each other.
 */
#include "core/text/url_coding.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

namespace orvelline {
namespace {

using enum cWCS::SingleQuote;

// The string already holds one character, so the encoding has to be added behind it; cutting that
// character off leaves the encoding alone.
std::wstring Encoded(const wchar_t* source) {
  cWCS text(L">");
  EXPECT_TRUE(UrlEncode(text, source));
  return std::wstring(text.View().substr(1));
}

TEST(UrlCoding, PercentCodesAllButLettersDigitsMinusAndPercentAsUtf8) {
  const struct {
    const wchar_t* source;
    const wchar_t* expected;
  } cases[] = {
      {L"a b/c", L"a%20b%2Fc"},
      {L"100%", L"100%"},
      {L"Az-09_~", L"Az-09%5F%7E"},
      {L"\u00E9\u00FF\x01\x7F", L"%C3%A9%C3%BF%01%7F"},
      {L"Caf\u00E9 \u0416", L"Caf%C3%A9%20%D0%96"},
      {L"\u0080\u07FF\u0800", L"%C2%80%DF%BF%E0%A0%80"},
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
      {L"a%20b", true, L"a b"},
      {L"Caf%c3%a9%20%D0%96", true, L"Caf\u00E9 \u0416"},
      {L"%F0%9F%98%80%E2%82%AC", true, L"\U0001F600\u20AC"},
      // Bytes that make no well-formed sequence stand for themselves: a lone lead or trail byte,
      // a cut sequence, an overlong form, a surrogate and a lead byte before a plain character.
      {L"%e9%80x", true, L"\u00E9\u0080x"},
      {L"%E2%82", true, L"\u00E2\u0082"},
      {L"%C0%80%ED%A0%80", true, L"\u00C0\u0080\u00ED\u00A0\u0080"},
      {L"%C3A%C3", true, L"\u00C3A\u00C3"},
      {L"%F4%90%80%80", true, L"\u00F4\u0090\u0080\u0080"},
      {L"ab%4", false, L"ab"},
      {L"a%G1", false, L"a"},
      {L"%C3%A", false, L"\u00C3"},
      {L"%", false, L""},
      {nullptr, true, L""},
  };
  for (const auto& row : cases) {
    cWCS text;
    EXPECT_EQ(UrlDecode(text, row.source), row.complete) << row.expected;
    EXPECT_STREQ(text.Text(), row.expected);
  }
}

TEST(UrlCoding, ARoundTripGivesBackEveryTextWithoutPercent) {
  std::mt19937 random(4);
  for (int round = 0; round < 2000; ++round) {
    std::wstring original;
    const size_t length = random() % 20;
    while (original.size() < length) {
      // Mostly below 256, where the two forms of a character are easiest to confuse.
      const char32_t code = random() % 2 ? 1 + random() % 255 : 1 + random() % 0x10FFFF;
      // The encoder leaves a percent sign as it is, so the decoder would take it for the start of
      // a code, and a lone surrogate is encoded as U+FFFD. A skipped draw adds nothing, so the
      // loop draws again.
      if (code == L'%' || (code >= 0xD800 && code < 0xE000)) continue;
      if (code < 0x10000) {
        original += static_cast<wchar_t>(code);
      } else {
        // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give D83D and its lower ten,
        // 0x200, give DE00.
        original += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
        original += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
      }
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
  // Given its own start, the string is replaced by its escaped form, not extended as the first
  // string was. Given a place inside itself, it is extended by the escaped tail.
  EXPECT_STREQ(own.SetEscaped(own.Text()), L"\\\"q\\\"");
  EXPECT_STREQ(own.SetEscaped(own.Text() + 2), L"\\\"q\\\"q\\\\\\\"");
}

}  // namespace
}  // namespace orvelline
