/*
 * Exercises a list that owns its wide strings: adding, searching, merging, joining and loading
 * lines from a block of bytes. The adding calls return the new item count, and 0 when nothing was
 * added, so a result of 0 does not tell a duplicate from a failure. Searches return an index or -1
 * and run from the end of the list. Strings made outside the list come from AllocStringBuffer or
 * CopyArrayString and go back through FreeArrayString unless the list takes them over.
 */
#include "core/text/string_array.h"

#include <malloc.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "tests/support/fenced_buffer.h"
#include "tests/support/heap_watch.h"
#include "tests/support/huge_text.h"

namespace orvelline {
namespace {

using namespace std::literals;
using testing::ElementsAre;

std::vector<std::wstring> Items(const cStringArrayT& list) {
  return {list.begin(), list.end()};
}

cStringArrayT ListOf(std::initializer_list<const wchar_t*> texts) {
  return cStringArrayT(texts.begin(), static_cast<int>(texts.size()));
}

TEST(StringArray, OwnsCopiesOfWhatItIsGiven) {
  wchar_t text[] = L"changed later";
  const char* narrow[] = {"\xC3\xA9t\xC3\xA9", "b"};
  cStringArrayT list(narrow, 2);
  const uint32_t tag = list.Tag();
  EXPECT_EQ(std::memcmp(&tag, "sarr", 4), 0);
  int index = -1;
  EXPECT_EQ(list.AddCopy(text, 7, false, &index), 3);
  EXPECT_EQ(index, 2);
  // Changing the source after the call shows that the list holds its own copy.
  text[0] = L'X';
  EXPECT_EQ(list.Add(nullptr), 4);
  EXPECT_THAT(Items(list), ElementsAre(L"\u00E9t\u00E9", L"b", L"changed", L""));

  EXPECT_TRUE(list.ReplaceAt(1, L"bee"));
  EXPECT_FALSE(list.ReplaceAt(4, L"x"));
  EXPECT_TRUE(list.RemoveAt(0));
  for (const int outside : {-1, 3}) EXPECT_FALSE(list.RemoveAt(outside));
  EXPECT_THAT(Items(list), ElementsAre(L"bee", L"changed", L""));
  list.SetCurrentIndex(1);
  EXPECT_STREQ(list.GetCurrent(), L"changed");
  // Index 3 equals the count after the removal, so there is no current item and the result is
  // null.
  list.SetCurrentIndex(3);
  EXPECT_EQ(list.GetCurrent(), nullptr);
}

TEST(StringArray, AFailedCopyEmptiesTheWholeList) {
  cStringArrayT list = ListOf({L"a", L"b"});
  const HugeText huge;
  ASSERT_NE(huge.Text(), nullptr);
  // When the text cannot be copied, the items already in the list are lost too. A failed AddOwned,
  // tested below, keeps them.
  EXPECT_EQ(list.AddCopy(huge.Text()), 0);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Items(), nullptr);

  list.Add(L"kept");
  wchar_t* owned = AllocStringBuffer(1);
  {
    // The block is allocated before the heap is exhausted, and Items, which allocates, runs after
    // this scope ends. Since AddOwned failed, the block still belongs to the caller.
    const auto exhausted = ExhaustHeap(ThisProgram(), 16);
    EXPECT_EQ(list.AddOwned(owned), 0);
  }
  FreeArrayString(owned);
  EXPECT_THAT(Items(list), ElementsAre(L"kept"));
}

TEST(StringArray, ACountCopiesNoFurtherThanTheText) {
  FencedBuffer fence, otherFence;
  const wchar_t* text = fence.PlaceText(std::wstring(L"ab"));
  cStringArrayT list;
  EXPECT_EQ(list.AddCopy(text, 10), 1);
  // The first text is used again below, so the second one gets a buffer of its own.
  EXPECT_EQ(list.AddUnique(otherFence.PlaceText(std::wstring(L"cd")), 10), 2);
  EXPECT_TRUE(list.ReplaceAt(0, text + 1, 10));
  EXPECT_EQ(list.AddCopy(text, 1), 3);
  EXPECT_THAT(Items(list), ElementsAre(L"b", L"cd", L"a"));
}

TEST(StringArray, FindsFromTheHighestIndexDown) {
  cStringArrayT list = ListOf({L"D:", L"D:\\Data", L"abc", L"ABC"});
  EXPECT_EQ(list.FindNoCase(L"abc"), 3);
  EXPECT_EQ(list.FindPrefixOf(L"D:\\Data\\x"), 1);
  // Only "D:\" is compared, so the longer item "D:\Data" no longer fits and "D:" is found.
  EXPECT_EQ(list.FindPrefixOf(L"D:\\Data\\x", 3), 0);
  EXPECT_EQ(list.FindPrefixOf(L"E:"), -1);
  const wchar_t* rest = nullptr;
  EXPECT_EQ(list.FindPrefix(L"D:\\", -1, &rest), 1);
  EXPECT_STREQ(rest, L"Data");
  // The item "ABC" at index 3 is passed over, so this search respects case, unlike FindNoCase.
  EXPECT_EQ(list.FindPrefix(L"ab", 10, &rest), 2);
  EXPECT_STREQ(rest, L"c");

  int index = -1;
  // An item that merely begins with the text counts as a duplicate: "D:\Data" blocks "D:\D", and
  // the index reports that item.
  EXPECT_EQ(list.AddUnique(L"D:\\D", -1, &index), 0);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(list.AddUnique(L"D:\\Other", 3, &index), 0);
  EXPECT_EQ(list.AddUnique(L"new", -1, &index), 5);
  EXPECT_EQ(index, 4);
  EXPECT_TRUE(list.RemoveNoCase(L"Abc"));
  EXPECT_FALSE(list.ContainsNoCase(L"x"));
  EXPECT_THAT(Items(list), ElementsAre(L"D:", L"D:\\Data", L"abc", L"new"));
}

TEST(StringArray, ComparesAsSetsAndMerges) {
  const struct {
    cStringArrayT a, b;
    int result;
  } cases[] = {
      {ListOf({L"A", L"b"}), ListOf({L"a", L"B"}), 0},
      {ListOf({L"A"}), ListOf({L"A", L"E"}), 1},
      {ListOf({L"A", L"E"}), ListOf({L"A"}), -1},
      {ListOf({}), ListOf({}), 0},
  };
  // Case is ignored. The result is 1 when the second set has an extra item and -1 when the first
  // has.
  for (const auto& row : cases) EXPECT_EQ(cStringArrayT::CompareSets(row.a, row.b), row.result);

  cStringArrayT list = ListOf({L"x"});
  EXPECT_EQ(list.MergeUnique(ListOf({L"x", L"y", L"y"})), 1);
  // Adding a list to itself must take only the two items present at the start, although the list
  // grows meanwhile.
  EXPECT_TRUE(list.AddArray(&list, true));
  EXPECT_THAT(Items(list), ElementsAre(L"x", L"y", L"x", L"y"));
  EXPECT_TRUE(list.AddArray(nullptr, false));
  EXPECT_EQ(list.Count(), 0);

  cWCS joined(L"list: ");
  EXPECT_STREQ(ListOf({L"x", L"y"}).Join(joined), L"list: x, y");
  EXPECT_STREQ(ListOf({}).Join(joined), L"list: x, y");
}

TEST(StringArray, CopiesWithAnEscapedZeroBeforeTheClosingQuote) {
  const struct {
    const wchar_t *text, *copy;
  } cases[] = {
      {L"\"a\\0b\"", L"\"a\\0b\\0\""},
      {L"\"a\\0b\\0\"", L"\"a\\0b\\0\""},
      {L"\"ab\"", L"\"ab\""},
      {L"a\\0b", L"a\\0b"},
  };
  for (const auto& [text, copy] : cases) {
    // The texts hold a backslash and the digit 0, not a zero character. The extra pair is inserted
    // only in a quoted text that already contains one and does not end with it.
    wchar_t* made = CopyArrayString(text, -1, true);
    EXPECT_STREQ(made, copy);
    FreeArrayString(made);
  }
  wchar_t* plain = CopyArrayString(L"\"a\\0b\"", -1, false);
  EXPECT_STREQ(plain, L"\"a\\0b\"");
  FreeArrayString(plain);
}

TEST(StringArray, LoadsTheLinesOfATextJoiningContinuedOnes) {
  const std::string text = "a\\\nb\n\nc\n\\";
  cStringArrayT list = ListOf({L"old"});
  EXPECT_EQ(list.LoadLines(text.data(), text.size()), 4);
  // The empty line is skipped and the old item is replaced.
  EXPECT_THAT(Items(list), ElementsAre(L"a\\", L"b", L"c", L"\\"));

  list.SetJoinContinuedLines(true);
  EXPECT_EQ(list.LoadLines(text.data(), text.size(), L"P:"), 3);
  // A joined line gets the prefix once. The final backslash has no line to continue with, so only
  // the prefix remains.
  EXPECT_THAT(Items(list), ElementsAre(L"P:ab", L"P:c", L"P:"));

  list.SetTabSeparates(true);
  const std::wstring wide = L"\uFEFFx\ty";
  EXPECT_EQ(list.LoadLines(wide.data(), wide.size() * 2), 2);
  EXPECT_THAT(Items(list), ElementsAre(L"x", L"y"));
  // Read as UTF-16, "ab" is one character.
  EXPECT_EQ(list.LoadLines("ab", 2, nullptr, true), 1);
  // The bytes 0x61 and 0x62 form the unit 0x6261, low byte first.
  EXPECT_THAT(Items(list), ElementsAre(L"\u6261"));
  EXPECT_EQ(list.LoadLines(nullptr, 5), 0);
  EXPECT_EQ(list.Count(), 0);
}

TEST(StringArray, EachLoadedLineOwnsABlockOfItsOwnSize) {
  std::string text = std::string(5'000, 'x') + "\nc\\\nd\n";
  for (int i = 0; i < 1'000; ++i) text += "ab\n";
  cStringArrayT list;
  list.SetJoinContinuedLines(true);
  for (const wchar_t* prefix : {static_cast<const wchar_t*>(nullptr), L"P:"}) {
    // One long line, one joined "cd" and 1000 short lines make 1002.
    ASSERT_EQ(list.LoadLines(text.data(), text.size(), prefix), 1'002);
    // The same texts as the list's own copies.
    cStringArrayT copies;
    for (const wchar_t* item : list) copies.Add(item);
    for (int i = 0; i < list.Count(); ++i) {
      // _msize gives the size of the heap block, so spare room left over from reading a long or
      // joined line would show here.
      ASSERT_EQ(_msize(const_cast<wchar_t*>(list[i])), _msize(const_cast<wchar_t*>(copies[i])))
          << testing::PrintToString(std::wstring(list[i]));
    }
  }
}

}  // namespace
}  // namespace orvelline
