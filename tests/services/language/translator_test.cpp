/*
 * Takes the translator through its life: finding a language file by way of the registry, binding
 * the DLL, loading the language, translating, rebinding and teardown. The fixture's InitWith
 * writes a language file, records its folder and calls Init. The tests then look at the return
 * value, getLastError and the global g_translator separately, because these do not always agree.
 * The DLL's log shows the order of the calls it received, and its events hold one thread inside a
 * lookup while others wait for the lock. The last tests cover the registry, name and comparison
 * helpers.
 */
#include "services/language/translator.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <gmock/gmock.h>

#include "tests/services/language/translator_fixture.h"
#include "tests/support/import_patch.h"

namespace orvelline {
namespace {

using testing::HasSubstr;

// The translation of a key through the translator, or "(none)".
std::wstring Translated(cTranslateDll& translator, const char* key) {
  // The flag decides and not the text, so a missing translation cannot be mistaken for an empty
  // one.
  wchar_t out[256] = {};
  bool found = false;
  translator.TranslateStr(out, 256, key, 0, &found, true);
  return found ? out : L"(none)";
}

TEST_F(TranslatorTest, LoadsTheModulesLanguageFileAndBecomesActive) {
  // InitWith cuts the last four characters off the file name, so Init is asked for the module
  // OVShExt.dll of the product Orvelline.
  ASSERT_TRUE(InitWith(L"OVShExt.dll.txt", LanguageFile(L"french.txt")));
  EXPECT_EQ(g_translator.load(), &translator);
  EXPECT_EQ(translator.getLastError(), CDll::kBound);
  EXPECT_EQ(Translated(translator, "Hello"), L"Bonjour");
  EXPECT_EQ(Translated(translator, "Not in the file"), L"(none)");
  EXPECT_FALSE(translator.IsRightToLeft());
  EXPECT_EQ(translator.LanguagePath(), folder.Path(L"OVShExt.dll.txt"));
  EXPECT_EQ(TakeDllLog(), "startup load:OVShExt.dll.txt");
}

TEST_F(TranslatorTest, TakesTheReadingDirectionFromTheProcessLayout) {
  ASSERT_TRUE(InitWith(L"Orvelline.txt", LanguageFile(L"arabic.txt")));
  EXPECT_TRUE(translator.IsRightToLeft());
  EXPECT_EQ(Translated(translator, "Open"), L"فتح");
  // Loading a left-to-right language turns the flag off again.
  folder.File(L"french.txt", LanguageFile(L"french.txt"));
  EXPECT_TRUE(translator.LoadLanguage(folder.Path(L"french.txt").c_str()));
  EXPECT_FALSE(translator.IsRightToLeft());
}

TEST_F(TranslatorTest, FallsBackToTheSharedLanguageFileOfTheFolder) {
  ASSERT_TRUE(InitWith(L"vocaset.txt", LanguageFile(L"french.txt")));
  // There is no OVShExt.dll.txt in the folder, so the lookup moves on to vocaset.txt in the same
  // place.
  translator.Init(DllFolder().c_str(), kProduct, L"OVShExt.dll", true);
  EXPECT_EQ(translator.LanguagePath(), folder.Path(L"vocaset.txt"));
}

TEST_F(TranslatorTest, FallsBackToTheSharedLanguageFileBesideTheProgram) {
  // No product of the maker has a translation folder.
  const std::wstring beside = BuiltFile(L"vocaset.txt");
  PutFile(beside, LanguageFile(L"french.txt"));
  const bool loaded = translator.Init(DllFolder().c_str(), L"Pelloquin", nullptr, true);
  // The file lies in the build folder, where later tests would find it too. The language is
  // already loaded, so the translation below works without it.
  DeleteFileW(beside.c_str());
  EXPECT_TRUE(loaded);
  EXPECT_EQ(translator.LanguagePath(), beside);
  EXPECT_EQ(Translated(translator, "Hello"), L"Bonjour");
}

TEST_F(TranslatorTest, AnEmptyUserFolderEndsTheLookup) {
  // The machine's folder holds a language, but the user's empty value has the last word.
  ScratchFolder machineFolder;
  machineFolder.File(L"Orvelline.txt", LanguageFile(L"french.txt"));
  const ScratchKey machine(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quarne");
  machine.SetText(kProduct, L"TranslationFolder", machineFolder.Path());
  // A value that exists but is empty differs from a missing one: the search stops here and does
  // not go on to the machine's key.
  SetFolder(kProduct, L"");

  EXPECT_FALSE(translator.Init(DllFolder().c_str(), kProduct, nullptr, true));
  EXPECT_EQ(translator.getLastError(), CDll::kNotLoaded);
  // Although Init returned false, the translator becomes the active one; it just leaves the texts
  // untranslated.
  EXPECT_EQ(g_translator.load(), &translator);
  EXPECT_EQ(Translated(translator, "Hello"), L"(none)");
}

TEST_F(TranslatorTest, AnEmptyMachineFolderCountsAsMissing) {
  const ScratchKey machine(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quarne");
  // Unlike the user's value in the test above, an empty one in the machine's key lets the search
  // continue.
  machine.SetText(L"Pelloquin", L"TranslationFolder", L"");
  folder.File(L"Pelloquin.txt", LanguageFile(L"french.txt"));
  // The product's own lookup fails, so the main product's folder is used.
  SetFolder(kProduct, folder.Path());

  EXPECT_TRUE(translator.Init(DllFolder().c_str(), L"Pelloquin", nullptr, true));
  EXPECT_EQ(translator.LanguagePath(), folder.Path(L"Pelloquin.txt"));
}

TEST_F(TranslatorTest, FindsLanguageFilesUnderTheProductsBaseName) {
  // The registry key uses the base name, Tevrin, without the ending and the TM, while the file
  // keeps the full name TevrinTM.exe before .txt.
  folder.File(L"TevrinTM.exe.txt", LanguageFile(L"french.txt"));
  SetFolder(L"Tevrin", folder.Path());
  wchar_t found[MAX_PATH] = {};
  EXPECT_TRUE(FindLanguageFile(L"TevrinTM.exe", nullptr, found));
  EXPECT_EQ(std::wstring(found), folder.Path(L"TevrinTM.exe.txt"));

  // No folder for the product, the main product, the wiping program nor the maker's first key.
  users.Remove();
  EXPECT_FALSE(FindLanguageFile(L"Pelloquin", nullptr, found));
  EXPECT_STREQ(found, L"");
}

TEST_F(TranslatorTest, FallsBackToTheMakersFirstProduct) {
  folder.File(L"Unknown.txt", LanguageFile(L"french.txt"));
  // Alpha has nothing to do with the name asked for; it is used because it is the first subkey
  // under the maker's key.
  SetFolder(L"Alpha", folder.Path());
  wchar_t found[MAX_PATH] = {};
  EXPECT_TRUE(FindLanguageFile(L"Unknown", nullptr, found));
  EXPECT_EQ(std::wstring(found), folder.Path(L"Unknown.txt"));
  EXPECT_STREQ(GetFirstMakerSubkey(), L"Alpha");
  // A program's name gives up before that.
  EXPECT_FALSE(FindLanguageFile(L"Unknown.exe", nullptr, found));
}

TEST_F(TranslatorTest, InitialisesForTheHostProgramAndItsModules) {
  // The DLL lies beside the test program, where the translator looks for it without a folder.
  folder.File(L"language_tests.exe.txt", LanguageFile(L"french.txt"));
  SetFolder(L"language_tests", folder.Path());
  EXPECT_TRUE(translator.InitFromModule(nullptr));
  EXPECT_EQ(g_translator.load(), &translator);
  EXPECT_EQ(translator.LanguagePath(), folder.Path(L"language_tests.exe.txt"));
  EXPECT_EQ(std::wstring(translator.getPath()), BuiltFile(L"vocaset2.dll"));
}

// Set by AttachLinguist at the end of the file, through which Link hands over the translator; it
// stays null until then.
cTranslateDll* g_attached = nullptr;

TEST_F(TranslatorTest, LinksItselfToAModuleThatAsksForIt) {
  EXPECT_FALSE(translator.Link(ThisProgram()));
  ASSERT_TRUE(InitWith(L"Orvelline.txt", LanguageFile(L"french.txt")));
  EXPECT_TRUE(translator.Link(ThisProgram()));
  EXPECT_EQ(g_attached, &translator);
  // kernel32.dll does not export AttachLinguist, so there is nothing to hand the translator to.
  EXPECT_FALSE(translator.Link(GetModuleHandleW(L"kernel32.dll")));
}

// An empty file makes Init fail but keeps the translator active. Text that the DLL refuses, as in
// the next test, does the reverse: Init succeeds with kBound, and g_translator is null.
TEST_F(TranslatorTest, AnEmptyLanguageFileLeavesTextsUntranslated) {
  EXPECT_FALSE(InitWith(L"Orvelline.txt", ""));
  EXPECT_EQ(translator.getLastError(), CDll::kNotLoaded);
  EXPECT_EQ(g_translator.load(), &translator);
  EXPECT_EQ(Translated(translator, "Hello"), L"(none)");
}

TEST_F(TranslatorTest, AFileThatTheDllRefusesLeavesTheTranslatorInactive) {
  EXPECT_TRUE(InitWith(L"Orvelline.txt", "no entries here\r\n"));
  EXPECT_EQ(translator.getLastError(), CDll::kBound);
  EXPECT_EQ(g_translator.load(), nullptr);
  EXPECT_EQ(Translated(translator, "Hello"), L"(none)");
}

TEST_F(TranslatorTest, ASecondInitReturnsTheLanguageBeforeTheDllGoes) {
  ASSERT_TRUE(InitWith(L"Orvelline.txt", LanguageFile(L"french.txt")));
  TakeDllLog();
  ASSERT_TRUE(translator.Init(DllFolder().c_str(), kProduct, nullptr, true));
  // The reset comes before the shutdown because the language has to be given back while the DLL
  // still runs; only then is the DLL started again and the file loaded.
  EXPECT_EQ(TakeDllLog(), "reset:1 shutdown startup load:Orvelline.txt");
  EXPECT_EQ(Translated(translator, "Hello"), L"Bonjour");
}

// When the process ends, the loader may have run the DLL's own teardown before the translator's.
TEST_F(TranslatorTest, AtProcessExitTheDllIsNeitherCalledNorFreed) {
  folder.File(L"Orvelline.txt", LanguageFile(L"french.txt"));
  SetFolder(kProduct, folder.Path() + L"\\");
  auto ending = std::make_unique<cTranslateDll>();
  ASSERT_TRUE(ending->Init(DllFolder().c_str(), kProduct, nullptr, false));
  TakeDllLog();
  NoteProcessExit();
  ending.reset();
  EXPECT_NE(GetModuleHandleW(L"vocaset2.dll"), nullptr);
  // Had the DLL been freed, the log would read "(not loaded)"; an empty one means that neither
  // reset nor shutdown arrived.
  EXPECT_EQ(TakeDllLog(), "");
}

TEST_F(TranslatorTest, FindsTheDllInTheFolderAbove) {
  const std::wstring lower = folder.Folder(L"lower");
  Require(
      CopyFileW(BuiltFile(L"vocaset2.dll").c_str(), folder.Path(L"vocaset2.dll").c_str(), FALSE),
      "copying the DLL");
  EXPECT_TRUE(translator.LoadLibrary(lower.c_str()));
  EXPECT_EQ(std::wstring(translator.getPath()), folder.Path(L"vocaset2.dll"));
  translator.Unload();
}

TEST_F(TranslatorTest, ADllWithoutTheExportsIsNotUsed) {
  // A module that has the environment hooks, but none of the translation exports.
  Require(
      CopyFileW(BuiltFile(L"hook_module.dll").c_str(), folder.Path(L"vocaset2.dll").c_str(), FALSE),
      "copying the module");
  folder.File(L"Orvelline.txt", LanguageFile(L"french.txt"));
  SetFolder(kProduct, folder.Path());
  EXPECT_FALSE(translator.Init(folder.Path().c_str(), kProduct, nullptr, true));
  // The module itself loads, so the error is kExportMissing; the next test, with no DLL in the
  // folder, gets kNotLoaded.
  EXPECT_EQ(translator.getLastError(), CDll::kExportMissing);
  EXPECT_EQ(g_translator.load(), nullptr);
  EXPECT_EQ(translator.LoadLanguage(folder.Path(L"Orvelline.txt").c_str()), 0);
}

TEST_F(TranslatorTest, WithoutTheDllNothingIsBound) {
  EXPECT_FALSE(translator.Init(folder.Path().c_str(), kProduct, nullptr, true));
  EXPECT_EQ(translator.getLastError(), CDll::kNotLoaded);
  EXPECT_EQ(g_translator.load(), nullptr);
}

TEST_F(TranslatorTest, WindowsWithoutUtf8GetNoTranslation) {
  // VER_PLATFORM_WIN32_WINDOWS with 4.10 is what Windows 98 reports. The replacement has to be in
  // place before Init, which then does not keep a DLL at all.
  const auto windows98 = PATCH_IMPORT(ThisProgram(), GetVersionExA, [](OSVERSIONINFOA* version) {
    *version = OSVERSIONINFOA{};
    version->dwOSVersionInfoSize = sizeof *version;
    version->dwMajorVersion = 4;
    version->dwMinorVersion = 10;
    version->dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    return TRUE;
  });
  EXPECT_FALSE(InitWith(L"Orvelline.txt", LanguageFile(L"french.txt")));
  EXPECT_EQ(translator.getModule(), nullptr);
}

// A shell thread that builds an extension object binds the DLL afresh. Another thread that is
// inside the DLL at that moment must be let out first, or the DLL is unloaded under it.
TEST_F(TranslatorTest, RebindingWaitsForATranslationInProgress) {
  ASSERT_TRUE(InitWith(L"Orvelline.txt", LanguageFile(L"french.txt")));
  const HandleHolder entered(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const HandleHolder release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // A lookup inside the DLL signals the first event and then waits for the second, so the test
  // decides how long the translating thread stays there.
  StandInExport<void(HANDLE, HANDLE)>("StandInHoldLookups")(entered.Get(), release.Get());

  std::wstring translation;
  std::thread translating([&] { translation = Translated(translator, "Hello"); });
  ASSERT_EQ(WaitForSingleObject(entered.Get(), 10000), WAIT_OBJECT_0);
  std::atomic<bool> rebound = false;
  std::thread rebinding([&] {
    translator.Init(DllFolder().c_str(), kProduct, nullptr, true);
    rebound = true;
  });
  // Time enough for a rebinding that does not wait to finish; the flag still being false shows
  // that Init is blocked.
  Sleep(300);
  EXPECT_FALSE(rebound);
  // Asked before release is set: afterwards Init may unload the DLL, and its exports with it.
  EXPECT_EQ(StandInExport<int()>("StandInOverlaps")(), 0);
  SetEvent(release.Get());
  translating.join();
  rebinding.join();
  EXPECT_TRUE(rebound);
  EXPECT_EQ(translation, L"Bonjour");
  EXPECT_EQ(Translated(translator, "Hello"), L"Bonjour");
}

// LoadLanguage replaces the path under the lock; a reader that did not wait for it could read
// the buffer that was freed.
TEST_F(TranslatorTest, TheLanguagePathIsReadUnderTheLock) {
  ASSERT_TRUE(InitWith(L"Orvelline.txt", LanguageFile(L"french.txt")));
  const HandleHolder entered(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const HandleHolder release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  StandInExport<void(HANDLE, HANDLE)>("StandInHoldLookups")(entered.Get(), release.Get());
  std::thread translating([&] { Translated(translator, "Hello"); });
  ASSERT_EQ(WaitForSingleObject(entered.Get(), 10000), WAIT_OBJECT_0);

  std::atomic<bool> pathRead = false;
  std::atomic<bool> scriptsRead = false;
  // Each reader has a thread of its own, so that one blocked on the lock does not keep the other
  // from being tested.
  std::thread readingPath([&] {
    translator.LanguagePath();
    pathRead = true;
  });
  std::thread readingScripts([&] {
    translator.HasRcSection(L"module.rc", false);
    scriptsRead = true;
  });
  Sleep(300);
  EXPECT_FALSE(pathRead);
  EXPECT_FALSE(scriptsRead);
  SetEvent(release.Get());
  translating.join();
  readingPath.join();
  readingScripts.join();
  EXPECT_TRUE(pathRead && scriptsRead);
}

TEST(RegReadStringBuf, TerminatesWhateverWasStored) {
  const ScratchKey key(HKEY_CURRENT_USER, L"SOFTWARE\\OrvellineTests\\Language");
  // 259 characters and the terminator fill a buffer of MAX_PATH, which is 260; one character more
  // is refused and leaves an empty text, not a cut one.
  const std::wstring full(MAX_PATH - 1, L'x');
  key.SetRaw(L"", L"fits", REG_SZ, Utf16Bytes(full));
  key.SetRaw(L"", L"tooLong", REG_SZ, Utf16Bytes(full + L"y"));
  // Three bytes are one whole wchar_t, the letter a, and half of another; the half is dropped.
  key.SetRaw(L"", L"odd", REG_BINARY, std::string_view("a\0b", 3));
  const std::wstring path = L"SOFTWARE\\OrvellineTests\\Language";

  wchar_t out[MAX_PATH + 1];
  std::fill(std::begin(out), std::end(out), L'#');
  EXPECT_TRUE(RegReadStringBuf(HKEY_CURRENT_USER, path.c_str(), L"fits", out, MAX_PATH));
  EXPECT_EQ(std::wstring(out), full);

  std::fill(std::begin(out), std::end(out), L'#');
  EXPECT_FALSE(RegReadStringBuf(HKEY_CURRENT_USER, path.c_str(), L"tooLong", out, MAX_PATH));
  EXPECT_STREQ(out, L"");

  std::fill(std::begin(out), std::end(out), L'#');
  EXPECT_TRUE(RegReadStringBuf(HKEY_CURRENT_USER, path.c_str(), L"odd", out, MAX_PATH));
  EXPECT_STREQ(out, L"a");
  EXPECT_FALSE(RegReadStringBuf(HKEY_CURRENT_USER, path.c_str(), L"missing", out, MAX_PATH));
}

TEST(ProductNames, LoseTheirProgramEnding) {
  struct Case {
    const wchar_t* name;
    const wchar_t* base;
  };
  // The TM goes together with the ending but stays in TevrinTMX, and a.e has no program ending to
  // lose.
  for (const Case& c : {Case{L"Orvelline.exe", L"Orvelline"}, Case{L"OVShExt.DLL", L"OVShExt"},
                        Case{L"TevrinTM.exe", L"Tevrin"}, Case{L"TevrinTMX", L"TevrinTMX"},
                        Case{L".exe", L""}, Case{L"a.e", L"a.e"}}) {
    wchar_t buffer[MAX_PATH];
    EXPECT_STREQ(GetProductBaseName(buffer, c.name), c.base) << c.name;
  }
  EXPECT_TRUE(IsExePath(L"x.EXE"));
  EXPECT_FALSE(IsExePath(L"exe"));
}

// With a limit of 2, abc and abd agree in all that is compared; with 0 nothing is compared, so
// different texts count as equal.
TEST(StrEqualW, TreatsNullAndEmptyAlike) {
  EXPECT_TRUE(StrEqualW(nullptr, L"", kWholeText));
  EXPECT_FALSE(StrEqualW(L"a", L"", kWholeText));
  EXPECT_TRUE(StrEqualW(L"abc", L"abd", 2));
  EXPECT_FALSE(StrEqualW(L"abc", L"abd", kWholeText));
  EXPECT_FALSE(StrEqualW(L"abc", L"ABC", kWholeText));
  EXPECT_FALSE(StrEqualW(L"ab", L"abc", kWholeText));
  EXPECT_TRUE(StrEqualW(L"a", L"b", 0));
}

TEST(TranslatorSingleton, IsOneObjectThatStartsUnbound) {
  cTranslateDll& translator = cTranslateDll::getStatic();
  EXPECT_EQ(&translator, &cTranslateDll::getStatic());
  // Holds because the other tests bind the fixture's own object and leave this one alone.
  EXPECT_EQ(translator.getLastError(), CDll::kNotLoaded);
  EXPECT_EQ(translator.LanguagePath(), L"");
}

}  // namespace
}  // namespace orvelline

// What a module exports to be handed the translator.
extern "C" __declspec(dllexport) void AttachLinguist(orvelline::cTranslateDll* translator) {
  // C linkage keeps the exported name plain, so that Link can look it up. The pointer is borrowed:
  // the translator still belongs to the test.
  orvelline::g_attached = translator;
}
