/*
 * Checks how language files are read, found and recorded. The first tests parse single files for
 * locale, native name, numbers and quoted values; those on LanguageHeader load a file through the
 * translator and ask it for its scripts and help file. The rest search folder trees for language
 * files, look for a Translation folder above a program and write that folder to the registry. The
 * rows and folders are built so that one detail at a time decides between success and failure.
 */
#include "services/language/language_file.h"

#include <string>

#include <gtest/gtest.h>

#include "services/language/string_translation.h"
#include "tests/services/file_io/listed_links.h"
#include "tests/services/language/translator_fixture.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

// Ends each line with CR LF, the last one included.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

// A language file with a locale and a native name.
std::string RussianFile() {
  return Lines({"\"LANGUAGE_LOCALE_NUMBER\"=\"0x419\"", "// NativeName = Russian"});
}

// The value may follow the key without the equals sign or quotes, but a blank between key and sign
// makes the line unreadable. 0x419 and 1049 are the same number, as are 0x40C and 1036.
TEST(LanguageFileLocale, ReadsTheValueRightBehindTheKey) {
  const ScratchFolder folder;
  const struct {
    const char* line;
    bool read;
    int number;
  } rows[] = {
      {"\"LANGUAGE_LOCALE_NUMBER\"=\"0x419\"", true, 1049},
      {"\"LANGUAGE_LOCALE_NUMBER\"=\"1049\"", true, 1049},
      {"\"LANGUAGE_LOCALE_NUMBER\"0x40C", true, 1036},
      {"\"LANGUAGE_LOCALE_NUMBER\" =\"0x419\"", false, 0},
      {"\"LANGUAGE_LOCALE\"=\"0x419\"", false, 0},
  };
  for (const auto& row : rows) {
    // The ending is matched without regard to case, so .TXT is read; the .ini file below is
    // refused although its line would be valid.
    const std::wstring path = folder.File(L"lang.TXT", Lines({"// NativeName = X", row.line}));
    int number = 0;
    EXPECT_EQ(GetLanguageFileLocale(path.c_str(), &number), row.read) << row.line;
    EXPECT_EQ(number, row.number) << row.line;
  }
  const std::wstring other = folder.File(L"lang.ini", Lines({"\"LANGUAGE_LOCALE_NUMBER\"=\"1\""}));
  int number = 0;
  EXPECT_FALSE(GetLanguageFileLocale(other.c_str(), &number));
  EXPECT_FALSE(GetLanguageFileLocale(folder.Path(L"missing.txt").c_str(), &number));
}

TEST(LanguageFileInfo, TakesTheNativeNameBeforeTheQuotedOnes) {
  const ScratchFolder folder;
  // The order of preference is NativeName, then the neutral name, then the native one, wherever
  // the lines stand in the file. A name without quotes does not count. The literal of the first
  // row is split after \xA7 because the a that follows would be taken as another hex digit.
  const struct {
    std::string text;
    bool found;
    const wchar_t* name;
  } rows[] = {
      {"\xEF\xBB\xBF" +
           Lines({"\"LANGUAGE_NAME_NATIVE\"=\"Native\"", "\"LANGUAGE_NAME_NEUTRAL\"=\"Neutral\"",
                  "// NativeName = Fran\xC3\xA7"
                  "ais"}),
       true, L"Fran\u00E7ais"},
      {Lines({"\"LANGUAGE_NAME_NATIVE\"=\"Native\"", "\"LANGUAGE_NAME_NEUTRAL\"=\"Neutral\""}),
       true, L"Neutral"},
      {Lines({"\"LANGUAGE_NAME_NATIVE\"=\"Native\""}), true, L"Native"},
      {Lines({"\"LANGUAGE_NAME_NATIVE\"=Native"}), false, L""},
  };
  for (const auto& row : rows) {
    const std::wstring path = folder.File(L"lang.txt", row.text);
    wchar_t name[64] = {};
    EXPECT_EQ(GetLanguageFileInfo(name, 64, path.c_str(), nullptr), row.found) << row.text;
    EXPECT_STREQ(name, row.name) << row.text;
  }
}

TEST(LanguageFileInfo, AskedForTheNumberNeedsTheQuotedLocale) {
  const ScratchFolder folder;
  // FF FE is the byte order mark of UTF-16 in little-endian order, so this file is read as wide
  // text and the ones above as UTF-8.
  const std::wstring with =
      folder.File(L"with.txt", "\xFF\xFE" + Utf16Bytes(L"\"LANGUAGE_LOCALE_NUMBER\"=\"0x419\"\r\n"
                                                       L"// NativeName = Russian\r\n"));
  wchar_t name[64] = {};
  int number = 0;
  ASSERT_TRUE(GetLanguageFileInfo(name, 64, with.c_str(), &number));
  EXPECT_EQ(number, 1049);
  EXPECT_STREQ(name, L"Russian");

  const std::wstring without = folder.File(L"without.txt", Lines({"// NativeName = Russian"}));
  // The file has a name, yet the call fails because the number was asked for and is missing; the
  // 1049 left from the call before is replaced with -1.
  EXPECT_FALSE(GetLanguageFileInfo(name, 64, without.c_str(), &number));
  EXPECT_EQ(number, -1);
}

TEST(LanguageFileParsing, IntegersAndQuotedValues) {
  // A 0x prefix overrides the base passed, and I64 after it is skipped. A negative number wraps
  // round in 64 bits. If a terminator is given, it must follow, with blanks or tabs allowed before
  // it; without one, 12x gives 12. Empty text and overflow give kNotANumber.
  const struct {
    const wchar_t* text;
    int base;
    wchar_t terminator;
    uint64_t value;
  } rows[] = {
      {L"  1049", 10, 0, 1049},
      {L"0x419", 10, 0, 0x419},
      {L"0xI64ff", 10, 0, 0xFF},
      {L"-12", 10, 0, static_cast<uint64_t>(-12)},
      {L"12 \t,", 10, L',', 12},
      {L"12 ,", 10, L';', kNotANumber},
      {L"12 ", 10, L' ', 12},
      {L"12\t", 10, L' ', kNotANumber},
      {L"12x", 10, 0, 12},
      {L"", 10, 0, kNotANumber},
      {L"99999999999999999999999", 10, 0, kNotANumber},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ParseIntW(row.text, row.base, nullptr, row.terminator), row.value)
        << testing::PrintToString(row.text);
  }
  const wchar_t* end = nullptr;
  ParseIntW(L"77;", 10, &end);
  EXPECT_STREQ(end, L";");

  // Exactly abcde and the terminator: with a capacity of 5 the call fails instead of cutting the
  // value.
  wchar_t value[6];
  EXPECT_TRUE(GetQuotedValue(value, 6, L"key = \"abcde\" tail"));
  EXPECT_STREQ(value, L"abcde");
  EXPECT_FALSE(GetQuotedValue(value, 5, L"\"abcde\""));
  EXPECT_FALSE(GetQuotedValue(value, 6, L"\"open"));
  EXPECT_TRUE(GetQuotedValue(value, 6, L"\"\""));
  EXPECT_STREQ(value, L"");
}

class LanguageHeader : public TranslatorTest {};

TEST_F(LanguageHeader, TellsTheLocaleScriptsAndHelpOfTheLoadedLanguage) {
  ASSERT_TRUE(InitWith(L"french.txt", LanguageFile(L"french.txt") +
                                          "\"HELP_FILE\"=\"aide.chm\"\n"
                                          "\"HELP_FILE_WEB_SITE\"=\"https://example.org\"\n"));
  EXPECT_EQ(translator.GetLocaleNumber(), 0x40C);
  // A script is matched without regard to case, by its bare name or with its folder; a path with a
  // further folder in front does not match.
  EXPECT_TRUE(translator.HasRcSection(L"MODULE.rc", false));
  EXPECT_TRUE(translator.HasRcSection(L"resources\\module.rc", false));
  EXPECT_FALSE(translator.HasRcSection(L"other\\resources\\module.rc", false));

  wchar_t help[MAX_PATH];
  EXPECT_TRUE(translator.GetHelpFile(help, MAX_PATH));
  EXPECT_STREQ(help, L"aide.chm");
  EXPECT_TRUE(translator.HasHelpWebSite(help, MAX_PATH));
  // The language names the help file, but its path is given out only once the file lies in the
  // language folder.
  EXPECT_FALSE(translator.GetHelpFilePath(help, MAX_PATH));
  folder.File(L"aide.chm", "help");
  ASSERT_TRUE(translator.GetHelpFilePath(help, MAX_PATH));
  EXPECT_EQ(std::wstring(help), folder.Path(L"aide.chm"));
}

TEST_F(LanguageHeader, AScriptNamedAfterTheHeaderIsNotDeclaredAndCanDropTheLanguage) {
  // The header ends at the "Resource file start" line, so the RCFile line after it is not seen as
  // a declaration.
  ASSERT_TRUE(
      InitWith(L"late.txt", Lines({"\"LANGUAGE_LOCALE_NUMBER\"=\"0x40C\"", "// Resource file start",
                                   "// RCFile \"late.rc\"", "\"Hello\"=\"Salut\""})));
  EXPECT_STREQ(TranslateText(L"Hello"), L"Salut");
  EXPECT_FALSE(translator.HasRcSection(L"late.rc", false));
  EXPECT_STREQ(TranslateText(L"Hello"), L"Salut");
  // Passing true drops the loaded language when the script is not declared: the text comes back as
  // it was, and the locale number falls to 0. With false, as above, the question changes nothing.
  EXPECT_FALSE(translator.HasRcSection(L"late.rc", true));
  EXPECT_STREQ(TranslateText(L"Hello"), L"Hello");
  EXPECT_EQ(translator.GetLocaleNumber(), 0);
}

TEST_F(LanguageHeader, AScriptLineWithoutAClosingQuoteNamesNoScript) {
  ASSERT_TRUE(InitWith(L"open.txt", Lines({"// RCFile \"resources\\open.rc",
                                           "// RCFile \"resources\\closed.rc\" (2 dialogs)",
                                           "// Resource file start", "\"Hello\"=\"Salut\""})));
  // Asked first, because the next call drops the language; the text behind the closing quote does
  // not disturb the name.
  EXPECT_TRUE(translator.HasRcSection(L"closed.rc", false));
  EXPECT_FALSE(translator.HasRcSection(L"open.rc", true));
  EXPECT_STREQ(TranslateText(L"Hello"), L"Hello");
}

// A folder gives one file, and product.txt goes before the shared vocaset.txt, so folder one
// yields its product file. Folder two is passed over, as its file has no locale number.
TEST(LanguageFileSearch, CollectsNamesAndNumbersAndStopsAtAHundred) {
  const ScratchFolder folder;
  const std::string file = RussianFile();
  folder.File(L"vocaset.txt", file);
  folder.File(L"one\\product.txt", file);
  folder.File(L"one\\vocaset.txt", file);
  folder.File(L"two\\vocaset.txt", Lines({"// NativeName = no locale"}));
  cStringArrayT paths;
  cStringArrayT names;
  U32Array numbers;
  ASSERT_TRUE(EnumLanguageFiles(paths, &names, folder.Path().c_str(), L"product", &numbers));
  ASSERT_EQ(paths.Count(), 2);
  EXPECT_EQ(std::wstring(paths[0]), folder.Path(L"vocaset.txt"));
  EXPECT_EQ(std::wstring(paths[1]), folder.Path(L"one\\product.txt"));
  EXPECT_STREQ(names[1], L"Russian");
  ASSERT_EQ(numbers.Count(), 2);
  EXPECT_EQ(numbers[1], 1049u);

  const ScratchFolder many;
  // Each folder holds one valid file, so the 100 found of 150 come from the limit and not from the
  // contents.
  for (int i = 0; i < 150; ++i) many.File(L"f" + std::to_wstring(i) + L"\\vocaset.txt", file);
  cStringArrayT found;
  ASSERT_TRUE(EnumLanguageFiles(found, nullptr, many.Path().c_str(), nullptr, nullptr));
  EXPECT_EQ(found.Count(), 100);

  cStringArrayT none;
  EXPECT_FALSE(EnumLanguageFiles(none, nullptr, folder.Path(L"absent").c_str(), nullptr, nullptr));
}

// A link to an ancestor would repeat the walk without end, so no link is entered.
TEST(LanguageFileSearch, DoesNotEnterLinks) {
  const ScratchFolder folder;
  const std::string file = RussianFile();
  folder.File(L"real\\vocaset.txt", file);
  folder.File(L"link\\vocaset.txt", file);
  cStringArrayT paths;
  // The folder is an ordinary one that is listed as a link while the function runs, so the test
  // needs no real link.
  WithFoldersListedAsLinks(L"link", [&] {
    ASSERT_TRUE(EnumLanguageFiles(paths, nullptr, folder.Path().c_str(), nullptr, nullptr));
  });
  ASSERT_EQ(paths.Count(), 1);
  EXPECT_EQ(std::wstring(paths[0]), folder.Path(L"real\\vocaset.txt"));
}

TEST(TranslationFolder, IsFoundAboveTheProgramInItsOwnOrTheProductsFolder) {
  const ScratchFolder folder;
  // The program file is never created: the search works on the path and climbs from its folder.
  const std::wstring program = folder.Path(L"A\\B\\C\\Tool.exe");
  folder.Folder(L"A\\B\\C");
  folder.Folder(L"A\\Translation\\Orvelline");
  wchar_t out[MAX_PATH] = {};
  ASSERT_TRUE(FindTranslationFolder(out, program.c_str()));
  EXPECT_EQ(std::wstring(out), folder.Path(L"A\\Translation\\Orvelline"));

  // One level nearer to the program than the folder found before, so this one wins, and it carries
  // the program's own name instead of the product's.
  folder.Folder(L"A\\B\\Translation\\Tool");
  ASSERT_TRUE(FindTranslationFolder(out, program.c_str()));
  EXPECT_EQ(std::wstring(out), folder.Path(L"A\\B\\Translation\\Tool"));

  const ScratchFolder bare;
  // A Translation folder alone is not enough: it must hold one named after the program or after
  // Orvelline.
  bare.Folder(L"Translation");
  EXPECT_FALSE(FindTranslationFolder(out, bare.Path(L"B\\Tool.exe").c_str()));

  // Cut to fit, the path would name another program, whose folder this is.
  folder.Folder(L"A\\B\\Translation\\Orvelline");
  const std::wstring overlong = folder.Path(L"A\\B\\C\\") + std::wstring(MAX_PATH, L'x');
  EXPECT_FALSE(FindTranslationFolder(out, overlong.c_str()));
}

TEST(TranslationFolder, IsRecordedForTheFamilyAndTheProduct) {
  const ScratchKey maker(HKEY_CURRENT_USER, L"SOFTWARE\\QuarneTestMaker");
  const ScratchFolder folder;
  const std::wstring file = folder.File(L"lang\\french.txt", "x");
  auto read = [](const wchar_t* subkey) {
    wchar_t value[MAX_PATH] = {};
    DWORD size = sizeof value;
    RegGetValueW(HKEY_CURRENT_USER, subkey, L"TranslationFolder", RRF_RT_REG_SZ, nullptr, value,
                 &size);
    return std::wstring(value);
  };
  // The path names a file, so the folder around it is recorded, with a backslash at the end, under
  // both Journex and the product.
  ASSERT_TRUE(
      WriteTranslationFolder(HKEY_CURRENT_USER, file.c_str(), L"Pelloquin", L"QuarneTestMaker"));
  EXPECT_EQ(read(L"SOFTWARE\\QuarneTestMaker\\Journex"), folder.Path(L"lang\\"));
  EXPECT_EQ(read(L"SOFTWARE\\QuarneTestMaker\\Pelloquin"), folder.Path(L"lang\\"));
  // The family's programs read the value with its terminator.
  KeyHolder key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\QuarneTestMaker\\Pelloquin", 0,
                          KEY_QUERY_VALUE, key.Put()),
            ERROR_SUCCESS);
  DWORD type = REG_NONE;
  DWORD bytes = 0;
  // RegGetValueW adds a missing terminator by itself and would hide the difference, so the stored
  // size is asked for directly: characters plus one, times two bytes.
  ASSERT_EQ(RegQueryValueExW(key.Get(), L"TranslationFolder", nullptr, &type, nullptr, &bytes),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(bytes, (folder.Path(L"lang\\").size() + 1) * sizeof(wchar_t));

  // Nothing exists under this path, so it is taken as a folder and not shortened to its parent.
  const std::wstring absent = folder.Path(L"absent");
  ASSERT_TRUE(
      WriteTranslationFolder(HKEY_CURRENT_USER, absent.c_str(), L"Pelloquin", L"QuarneTestMaker"));
  EXPECT_EQ(read(L"SOFTWARE\\QuarneTestMaker\\Pelloquin"), absent + L"\\");

  // Neither a path that does not fit nor one that leaves no room for the backslash is cut.
  for (const size_t length : {size_t{MAX_PATH} + 20, size_t{MAX_PATH} - 1}) {
    std::wstring overlong = folder.Path(L"");
    // The lengths are 280 and 259. The second fits a buffer of 260 with its terminator, but not
    // with the backslash as well. In both cases the value written before has to stay.
    overlong.resize(length, L'y');
    EXPECT_FALSE(WriteTranslationFolder(HKEY_CURRENT_USER, overlong.c_str(), L"Pelloquin",
                                        L"QuarneTestMaker"))
        << length;
    EXPECT_EQ(read(L"SOFTWARE\\QuarneTestMaker\\Pelloquin"), absent + L"\\") << length;
  }
}

}  // namespace
}  // namespace orvelline
