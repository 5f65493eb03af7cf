/*
 * Checks the rules by which a translated text may stand in for its source. PlaceholdersMatch and
 * the placeholder sets decide whether a translation can take the source's arguments; TranslateStr
 * applies that to the DLL's answers and falls back to the source when they fail. The later tests
 * cover the functions around it, for wide, UTF-8 and char texts, and how long the results of
 * TranslateText last.
 */
#include "services/language/string_translation.h"

#include <string>
#include <thread>

#include <gmock/gmock.h>

#include "tests/services/language/translator_fixture.h"

namespace orvelline {
namespace {

struct PlaceholderCase {
  const char* source;
  const wchar_t* translation;
  bool matches;
};

TEST(PlaceholdersMatch, AcceptsOnlyWhatTheFormatterTakesForTheSource) {
  for (const PlaceholderCase& c : {
           // A numbered source accepts the same count of plain %s, which take the texts in order,
           // but a plain %s source refuses %1. Types count as well as numbers, so %d cannot
           // replace %s. A percent sign that takes no argument, as in "100%", does not have to
           // match.
           PlaceholderCase{"100%", L"100 %", true},
           {"50%% done", L"50%% fertig", true},
           {"Hello", L"Hallo", true},
           {"%1 of %2", L"%2 von %1", true},
           {"%1 of %2", L"%s von %s", true},
           {"%s files", L"%s Dateien", true},
           {"%d of %s", L"%d von %s", true},
           {"%s files", L"%d Dateien", false},
           {"%1 of %2", L"%1 von %1", false},
           {"Hello", L"Hallo %d", false},
           {"Delete %s", L"%1 loeschen", false},
           {"Delete %s", L"Loeschen", false},
           {"%s and %s", L"%s", false},
           // A set value of 0 stands for a broken set and agrees with nothing.
           {"%s", L"%2", false},
           {"%s of %s", L"%3 von %4", false},
           // The formatter reads "%20" as the twentieth text, and "%5s" as a text.
           {"%2 of %1", L"%20 von %1", false},
           {"%5d items", L"%5s Dinge", false},
           // A source that ends in '%' still refuses a translation that takes arguments.
           {"Done: 100%", L"Fertig: %s", false},
           {"Done: 100%", L"Fertig: %S", false},
           {"Done: 100%", L"Fertig: %n", false},
       }) {
    EXPECT_EQ(PlaceholdersMatch(c.translation, c.source), c.matches)
        << c.source << " -> " << testing::PrintToString(std::wstring(c.translation));
  }
}

TEST(PlaceholderSets, NumberThePlaceholdersWithoutGaps) {
  // The numbers may come in whatever order, but %1 with %3 leaves a gap and gives 0.
  EXPECT_EQ(CheckPlaceholderSetA("%2 %1 %3", PlaceholderMode::kPositional), 3);
  EXPECT_EQ(CheckPlaceholderSetA("%1 %3", PlaceholderMode::kPositional), 0);
  EXPECT_EQ(CheckPlaceholderSetW(L"%s %s", PlaceholderMode::kSequential), 2);
  // One %d breaks a sequential set, which is made of texts, and the ten texts below are too many
  // for one.
  EXPECT_EQ(CheckPlaceholderSetW(L"%s %d", PlaceholderMode::kSequential), 0);
  EXPECT_EQ(CheckPlaceholderSetW(L"%s%s%s%s%s%s%s%s%s%s", PlaceholderMode::kSequential), 0);
  // A doubled percent sign is skipped as a pair, and one at the very end starts nothing. In "%%%d"
  // the third sign is the one found.
  EXPECT_EQ(FindPercentA("a %% b %"), nullptr);
  EXPECT_STREQ(FindPercentW(L"%%%d"), L"%d");
}

TEST(CopySourceText, WidensEachByteAndCutsToTheCapacity) {
  wchar_t out[4];
  bool found = true;
  // The result counts the closing zero: four places take "Hel" and the zero. The flag is cleared
  // because a copied source is not a translation.
  EXPECT_EQ(CopySourceText(out, 4, "Hello", 0, &found), 4);
  EXPECT_STREQ(out, L"Hel");
  EXPECT_FALSE(found);
  EXPECT_EQ(CopySourceText(out, 4, "\xE9", 0, nullptr), 2);
  // The byte must be widened as unsigned; where char is signed, sign extension would give 0xFFE9.
  EXPECT_EQ(out[0], L'\xE9');
}

TEST_F(TranslatorTest, AFaultyTranslationGivesWayToTheSource) {
  ASSERT_TRUE(InitWith(L"Orvelline.txt",
                       "\"%s files\"=\"%d fichiers\"\n"
                       "\"%s of %s\"=\"%2 de %1\"\n"
                       "\"%1 of %2\"=\"%2 sur %1\"\n"));
  struct Case {
    const char* source;
    const wchar_t* result;
    bool found;
  };
  for (const Case& c : {Case{"%s files", L"%s files", false}, Case{"%s of %s", L"%s of %s", false},
                        Case{"%1 of %2", L"%2 sur %1", true}}) {
    wchar_t out[64] = {};
    // Starts as the opposite of what is expected, so a flag that is never written fails the test.
    bool found = !c.found;
    translator.TranslateStr(out, 64, c.source, 0, &found, true);
    EXPECT_STREQ(out, c.result) << c.source;
    EXPECT_EQ(found, c.found) << c.source;
  }
  // Without the check the DLL's text stands.
  wchar_t out[64] = {};
  translator.TranslateStr(out, 64, "%s files", 0, nullptr, false);
  EXPECT_STREQ(out, L"%d fichiers");

  // Each string of a list is checked.
  ASSERT_TRUE(translator.LoadLanguage(folder
                                          .File(L"lists.txt",
                                                "\"One\\0Two %s\"=\"Un\\0Deux %d\"\n"
                                                "\"Alpha\\0Beta %s\"=\"Alpha\\0B\xC3\xAAta %s\"\n"
                                                "\"A\\0B %d\"=\"\\0B %s\"\n")
                                          .c_str()));
  // As a list from the string table comes: each string and a closing second zero counted.
  const char refused[] = "One\0Two %s\0";
  // sizeof adds the literal's own zero to the written one: 5 + 1 + 7 + 1 + 1 gives 15.
  const char accepted[] = "Alpha\0Beta %s\0";
  // An empty first string does not end the check of the strings behind it.
  const char emptyFirst[] = "A\0B %d\0";
  struct ListCase {
    const char* source;
    int length;
    std::wstring_view first;
    std::wstring_view second;
  };
  for (const ListCase& c : {ListCase{refused, sizeof refused, L"One", L""},
                            ListCase{accepted, sizeof accepted, L"Alpha", L"B\xEAta %s"},
                            ListCase{emptyFirst, sizeof emptyFirst, L"A", L""}}) {
    // A refused list comes back as its source's first string only, and the zeroed buffer then
    // reads as an empty second one.
    wchar_t strings[64] = {};
    translator.TranslateStr(strings, 64, c.source, c.length, nullptr, true);
    EXPECT_EQ(std::wstring_view(strings), c.first);
    EXPECT_EQ(std::wstring_view(strings + std::wcslen(strings) + 1), c.second);
  }
}

TEST_F(TranslatorTest, WithoutALanguageTheSourceIsCopied) {
  wchar_t out[64] = {};
  bool found = true;
  // Six counts the five letters and the zero.
  EXPECT_EQ(translator.TranslateStr(out, 64, "Hello", 0, &found, true), 6);
  EXPECT_STREQ(out, L"Hello");
  EXPECT_FALSE(found);
  EXPECT_EQ(TranslateText(L"Hello"), std::wstring(L"Hello"));
}

TEST_F(TranslatorTest, TranslatedTextsLastForTwoMoreCallsOnTheirThread) {
  ASSERT_TRUE(InitWith(L"Orvelline.txt", LanguageFile(L"french.txt")));
  const wchar_t* hello = TranslateText(L"Hello");
  const wchar_t* open = TranslateText(L"Open");
  // If threads shared their buffers, these five calls would overwrite the texts behind hello and
  // open. The join makes sure they are done before the texts are read.
  std::thread other([] {
    for (int i = 0; i < 5; ++i) TranslateText(L"Cancel");
  });
  other.join();
  // This is the second call after the one that gave hello, so hello is at the end of its promised
  // life when it is compared.
  EXPECT_STREQ(TranslateText(L"Weeks"), L"Semaines");
  EXPECT_STREQ(hello, L"Bonjour");
  EXPECT_STREQ(open, L"Ouvrir");
  const wchar_t* untranslated = L"Not in the file";
  // Pointers are compared here: an untranslated text comes back as the caller's own, not as a
  // copy, so it lasts only as long as the argument does.
  EXPECT_EQ(TranslateText(untranslated), untranslated);
}

TEST_F(TranslatorTest, TheFrontEndsShareTheCheck) {
  ASSERT_TRUE(InitWith(L"Orvelline.txt", LanguageFile(L"french.txt")));
  cWCS text;
  EXPECT_STREQ(TranslateToWCS(text, "%1 of %2"), L"%2 sur %1");
  EXPECT_STREQ(TranslateToWCS(text, "Caf\xC3\xA9"), L"Café");
  wchar_t wide[16] = {};
  TranslateMbsToWcs(wide, 16, "Open");
  EXPECT_STREQ(wide, L"Ouvrir");
  char narrow[16] = "";
  EXPECT_GT(translator.TranslateToBuf(narrow, 16, "Sample dialog", 0), 0);
  // The char result holds one byte, 0xEE, for the accented letter, although the char key with an
  // accent above goes in as UTF-8.
  EXPECT_STREQ(narrow, "Bo\xEEte exemple");
}

TEST(TranslateMbsToWcs, WithoutATranslatorConverts) {
  // Without a buffer the call measures: five UTF-8 bytes make four characters, and the zero is the
  // fifth.
  EXPECT_EQ(TranslateMbsToWcs(nullptr, 0, "Caf\xC3\xA9"), 5);
  wchar_t out[8] = {};
  TranslateMbsToWcs(out, 8, "Caf\xC3\xA9");
  EXPECT_STREQ(out, L"Café");
}

}  // namespace
}  // namespace orvelline
