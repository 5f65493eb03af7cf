/*
 * Checks the removal of quotes and escapes, both directly in a caller's buffer and through the
 * wide string class. The in-place functions return a pointer to the content and change the count
 * to its length, or return null when the quoted text is incomplete. Random texts then test the
 * bounds of that result.
 */
#include "core/text/quoting.h"

#include <cstring>

#include <gtest/gtest.h>

#include "core/text/wide_string.h"
#include "tests/support/fenced_buffer.h"

namespace orvelline {
namespace {

using namespace std::literals;

TEST(Quoting, UnquotesInPlace) {
  const struct {
    std::string text;
    int count;
    const char* expected;
  } cases[] = {
      {R"(  "a\"b"c)", kWholeText, R"(a"b)"},
      {"  plain", kWholeText, "plain"},
      {"   ", kWholeText, ""},
      {R"("open)", kWholeText, nullptr},
      {R"("ab\")", 4, nullptr},
      {R"("abc")", 3, "ab"},
  };
  // Each row is copied because the call edits the text and the count.
  for (auto row : cases) {
    SCOPED_TRACE(row.text);
    const char* content = UnquoteInPlaceA(row.text.data(), row.count);
    ASSERT_EQ(content != nullptr, row.expected != nullptr);
    if (content) EXPECT_EQ(std::string(content, row.count), row.expected);
  }
}

TEST(Quoting, AStringUndoesItsOwnQuoting) {
  cWCS text;
  EXPECT_EQ(text.AppendQuoted(LR"(a"b\)"), 4);
  EXPECT_STREQ(text.Text(), LR"("a\"b\\")");
  EXPECT_EQ(text.Unquote(), 4);
  EXPECT_STREQ(text.Text(), LR"(a"b\)");
  // A count that ends before the closing quote keeps what lies between.
  EXPECT_EQ(text.Unquote(LR"(  "a\"bc")", 8), 4);
  EXPECT_STREQ(text.Text(), LR"(a"bc)");
  // A failed Unquote leaves the string empty rather than keeping the previous text.
  EXPECT_EQ(text.Unquote(LR"("abc)"), 0);
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(text.Unquote(LR"("a\)", 3), 0);
  EXPECT_TRUE(text.IsEmpty());
}

TEST(Quoting, TouchesNothingBeyondTheCountedText) {
  // The fixed seed makes every run use the same texts.
  std::mt19937 random(2);
  FencedBuffer fence;
  for (int round = 0; round < 20'000; ++round) {
    const auto text = fence.Place(RandomText(random, L"\"\"\\ a\0"sv, 8));
    int count = static_cast<int>(text.size());
    const wchar_t* content = UnquoteInPlaceW(text.data(), count);
    // Dropping quotes and escapes can only shorten the text, so the content must end within the
    // original count.
    if (content) ASSERT_LE(content + count, text.data() + text.size());
    // Up to the terminator, as a char text.
    const std::string narrow(text.begin(), text.end());
    char* terminated = fence.PlaceText(narrow.substr(0, narrow.find('\0')));
    count = kWholeText;
    const char* unquoted = UnquoteInPlaceA(terminated, count);
    if (unquoted) ASSERT_EQ(std::strlen(unquoted), static_cast<size_t>(count));
  }
}

}  // namespace
}  // namespace orvelline
