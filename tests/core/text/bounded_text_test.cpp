#include "core/text/bounded_text.h"

#include <string>

#include <gtest/gtest.h>

namespace orvelline {
namespace {

using namespace std::literals;
using enum Terminator;

TEST(BoundedText, CopyFillsTheWholeBufferAndNoMore) {
  const struct {
    const wchar_t* source;
    int size;
    Terminator terminator;
    std::wstring expected;
  } cases[] = {
      {L"abc", 3, kIfRoom, L"abc##"},     {L"abc", 3, kForce, L"ab\0##"s},
      {L"ab", 4, kForce, L"ab\0\0#"s},    {L"abcdef", 4, kIfRoom, L"abcd#"},
      {nullptr, 2, kIfRoom, L"\0\0###"s}, {L"abc", 0, kForce, L"#####"},
  };
  for (const auto& row : cases) {
    std::wstring buffer = L"#####";
    StrCopyW(buffer.data(), row.source, row.size, row.terminator);
    EXPECT_EQ(buffer, row.expected);
  }
}

TEST(BoundedText, AWholeCopyIsNeverCut) {
  char buffer[4];
  EXPECT_TRUE(StrCopyWhole(buffer, "abc", 4));
  EXPECT_STREQ(buffer, "abc");
  EXPECT_FALSE(StrCopyWhole(buffer, "abcd", 4));
  EXPECT_STREQ(buffer, "");
}

TEST(BoundedText, AppendStopsAtTheBuffersEnd) {
  char buffer[] = "ab\0###";
  EXPECT_STREQ(StrAppendA(buffer, "cdef", 5, kForce), "abcd");
  EXPECT_STREQ(StrAppendA(buffer, "x", 4, kForce), "abcd");
}

TEST(BoundedText, DuplicatesTextsAndRawCharacters) {
  const auto dup = [](const char* source, int length, Duplicate mode, size_t shown) {
    return std::string(std::unique_ptr<char[]>(StrDupA(source, length, mode)).get(), shown);
  };
  EXPECT_EQ(dup("hello", 3, Duplicate::kText, 4), "hel\0"s);
  EXPECT_EQ(dup("a\0b", 3, Duplicate::kText, 4), "a\0\0\0"s);
  EXPECT_EQ(dup("a\0b", 3, Duplicate::kRaw, 3), "a\0b"s);
  EXPECT_EQ(dup(nullptr, 1, Duplicate::kText, 2), "\0\0"s);
  EXPECT_EQ(StrDupA(nullptr, kWholeText, Duplicate::kText), nullptr);
}

TEST(BoundedText, ReplacesAndExtendsAHeapTextEvenFromItself) {
  wchar_t* text = nullptr;
  EXPECT_TRUE(StrAssignW(&text, L"ab", kWholeText));
  EXPECT_TRUE(StrReplaceW(&text, L"cde", 2, Placement::kAppend));
  EXPECT_STREQ(text, L"abcd");
  EXPECT_TRUE(StrAssignW(&text, text + 1, kWholeText));
  EXPECT_STREQ(text, L"bcd");
  EXPECT_TRUE(StrReplaceW(&text, nullptr, kWholeText, Placement::kAppend));
  EXPECT_EQ(text, nullptr);
}

TEST(PlainText, TrimsLineEndsAndBlanksButNotTabs) {
  for (auto [text, expected] : {std::pair{"ab \r\n"s, "ab"s}, {"ab\t", "ab\t"}, {"   ", ""}}) {
    EXPECT_EQ(TrimRightA(text.data()), std::ssize(expected));
    EXPECT_EQ(text.c_str(), expected);
  }
}

TEST(PlainText, ComparesAndSearchesAtTheEdges) {
  EXPECT_EQ(CompareStrN(nullptr, nullptr, 1), 0);
  EXPECT_EQ(CompareStrN(nullptr, L"", 1), -1000);
  EXPECT_EQ(CompareStrN(L"", nullptr, 1), 1000);
  EXPECT_EQ(CompareStrN(L"abc", L"abd", 2), 0);
  EXPECT_TRUE(EndsWithNoCase(L"Setup.EXE", L".exe"));
  EXPECT_TRUE(EndsWithNoCase(L".exe", L".Exe"));
  EXPECT_FALSE(EndsWithNoCase(L"exe", L".exe"));
  EXPECT_FALSE(EndsWithNoCase(nullptr, L""));
  EXPECT_FALSE(EndsWithNoCase(L"a", nullptr));
  EXPECT_TRUE(MemFind("x\0abcd", 6, "abcd"));
  EXPECT_FALSE(MemFind("abcd", 3, "abcd"));
  EXPECT_TRUE(MemFind("", 0, ""));
}

}  // namespace
}  // namespace orvelline
