/*
 * Exercises the lookup of installed programs against real registry keys and scratch files: the
 * uninstall command gives an install folder, the folder gives candidate program paths, and the
 * product key gives a generation. Most tests fill the registry through scoped entry and key
 * objects, so an entry counts only until its block ends. Output buffers mostly start with a marker
 * text, which shows whether a failed call wrote to them. The later tests cover cProductLink, which
 * searches again until it gets a nonzero class and then keeps both class and path, also when
 * several threads share one link.
 */
#include "shellext/product/discovery.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "shellext/product/product_link.h"
#include "tests/support/family.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

// Same text that the output buffers are filled with before a call, so finding it afterwards means
// that the call wrote nothing.
constexpr wchar_t kUntouched[] = L"untouched";

class ProductDiscovery : public testing::Test {
 protected:
  // Starts from the marker rather than an empty buffer, so a link that has no path yet must write
  // an empty string to give L"" here.
  static std::wstring MainProgramOf(const cProductLink& link) {
    wchar_t path[MAX_PATH] = L"untouched";
    link.CopyMainProgramPath(path);
    return path;
  }
  std::wstring Exe(const std::wstring& path) const {
    PutFile(path, "MZ");
    return path;
  }
  // On failure the result is "(none) " and whatever the buffer holds, so one comparison checks
  // both the return value and the last candidate tried. "(none) untouched" means that no candidate
  // was built at all.
  std::wstring Found(const wchar_t* name) const {
    wchar_t path[MAX_PATH] = L"untouched";
    return FindProductExe(path, MAX_PATH, name) ? path : L"(none) " + std::wstring(path);
  }

  ScratchFolder scratch;
  // Both keys are opened in the 32-bit registry view, as is kProductKey in the tests below, so the
  // bitness of the test process does not change where the values land.
  ScratchKey maker{HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quarne", KEY_WOW64_32KEY};
  ScratchKey entries{HKEY_LOCAL_MACHINE, std::wstring(UninstallEntry::kKeyPath) + L"Orvelline",
                     KEY_WOW64_32KEY};
};

TEST_F(ProductDiscovery, TakesTheInstallFolderFromAQuotedUninstallerAndAnInstalledFile) {
  const std::wstring folder = scratch.Folder(L"P\\Orvelline");
  const std::wstring file = scratch.File(L"P\\Orvelline\\install.log");
  const std::wstring uninstaller = L"\"" + folder + L"\\uninstall.exe\"";
  struct Case {
    std::wstring command;
    bool found;
  };
  // Only a quoted uninstaller, one space and the full path of an existing file give a folder. The
  // other rows each break one part: no quotes, two spaces, a missing file, a relative file, an
  // empty command.
  for (const Case& c :
       {Case{uninstaller + L' ' + file, true}, Case{folder + L"\\uninstall.exe " + file, false},
        Case{uninstaller + L"  " + file, false},
        Case{uninstaller + L' ' + file + L".missing", false},
        Case{uninstaller + L' ' + L"install.log", false}, Case{L"", false}}) {
    const UninstallEntry entry(L"Orvelline", c.command, nullptr);
    wchar_t result[MAX_PATH] = L"untouched";
    EXPECT_EQ(GetInstallDirFromUninstall(result, L"Orvelline"), c.found) << ToUtf8(c.command);
    // The folder comes back with a trailing backslash.
    EXPECT_EQ(result, c.found ? folder + L'\\' : kUntouched);
  }
}

TEST_F(ProductDiscovery, ReadsAnUninstallCommandOfAnyTypeButOnlyWhenItEndsInsideItsBuffer) {
  const std::wstring folder = scratch.Folder(L"O");
  const std::wstring command = L"\"" + folder + L"\\u.exe\" " + scratch.File(L"O\\install.log");
  // Pads the command to exactly 260 characters, and cut is its first 259. Neither is stored with a
  // terminator: 259 characters leave room for one in a MAX_PATH buffer, 260 do not, so only the
  // full one is refused. The command itself must stay within MAX_PATH, or the subtraction wraps
  // round.
  const std::wstring filling = command + std::wstring(MAX_PATH - command.size(), L'x');
  const std::wstring cut = filling.substr(0, MAX_PATH - 1);
  struct Case {
    DWORD type;
    std::string bytes;
    std::wstring read;
  };
  for (const Case& c :
       {Case{REG_EXPAND_SZ, Utf16Bytes(command), command},
        Case{REG_BINARY, Utf16Bytes(command + L'\0'), command}, Case{REG_SZ, Utf16Bytes(cut), cut},
        Case{REG_SZ, Utf16Bytes(filling), kUntouched}}) {
    entries.SetRaw({}, L"UninstallString", c.type, c.bytes);
    wchar_t result[MAX_PATH] = L"untouched";
    EXPECT_EQ(GetUninstallString(L"Orvelline", result), c.read != kUntouched);
    EXPECT_EQ(std::wstring(result), c.read);
  }
}

TEST_F(ProductDiscovery, FindsEachProgramInTheFolderWhereItsInstallerPutsIt) {
  const std::wstring main = scratch.Path(L"P\\Orvelline");
  const UninstallEntry mainEntry(L"Orvelline", main);
  EXPECT_EQ(Found(L"Orvelline"), L"(none) " + main + L"\\Orvelline.exe");
  // With no file present, the buffer keeps the candidate tried last, the one beside the main
  // program's folder.
  EXPECT_EQ(Found(L"Pelloquin"), L"(none) " + scratch.Path(L"P\\Pelloquin\\Pelloquin.exe"));
  Exe(main + L"\\Orvelline.exe");
  EXPECT_EQ(Found(L"Orvelline"), main + L"\\Orvelline.exe");

  // The archive program beside the main program's folder, then in a folder of its own below it,
  // then in the main program's folder itself.
  const std::wstring beside = Exe(scratch.Path(L"P\\Pelloquin\\Pelloquin.exe"));
  EXPECT_EQ(Found(L"Pelloquin"), beside);
  // The earlier file stays in place, so each new hit proves precedence and not just presence:
  // inside the main folder wins over below it, and below wins over beside.
  const std::wstring below = Exe(main + L"\\Pelloquin\\Pelloquin.exe");
  EXPECT_EQ(Found(L"Pelloquin"), below);
  EXPECT_EQ(Found(L"Pelloquin"), below);
  const std::wstring inside = Exe(main + L"\\Pelloquin.exe");
  EXPECT_EQ(Found(L"Pelloquin"), inside);

  // The wiping program in a folder of its own, with an entry of its own.
  const std::wstring wiper = scratch.Path(L"W");
  const UninstallEntry wiperEntry(L"Tevrin", wiper);
  EXPECT_EQ(Found(L"Tevrin"), L"(none) " + wiper + L"\\Tevrin.exe");
  EXPECT_EQ(Found(L"Tevrin"), L"(none) " + wiper + L"\\Tevrin.exe");
  const std::wstring own = Exe(wiper + L"\\Tevrin.exe");
  EXPECT_EQ(Found(L"Tevrin"), own);
}

TEST_F(ProductDiscovery, NeverTakesACandidateThatIsNoFullPath) {
  // The host's current folder holds what each relative candidate would name.
  wchar_t previous[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
  // Relative paths resolve against the current folder, so a relative candidate would now find a
  // real file. The setting belongs to the whole process and is put back at the end; an ASSERT from
  // here on would return before that and leave later tests in the scratch folder.
  ASSERT_TRUE(SetCurrentDirectoryW(scratch.Path().c_str()));
  Exe(scratch.Path(L"O\\Orvelline.exe"));
  Exe(scratch.Path(L"Pelloquin\\Pelloquin.exe"));
  const std::wstring relativeFile = L"O\\install.log";
  scratch.File(relativeFile);

  // An uninstall command that names a relative file.
  {
    const UninstallEntry entry(L"Orvelline", L"\"C:\\u.exe\" " + relativeFile, nullptr);
    wchar_t folder[MAX_PATH] = L"untouched";
    EXPECT_FALSE(GetInstallDirFromUninstall(folder, L"Orvelline"));
    EXPECT_STREQ(folder, kUntouched);
    EXPECT_EQ(Found(L"Orvelline"), L"(none) untouched");
  }
  // An install folder at a drive root, which has no parent folder to look in.
  const std::wstring rootFile = L"C:\\" + scratch.Path().substr(scratch.Path().rfind(L'\\') + 1);
  PutFile(rootFile, "");
  {
    const UninstallEntry entry(L"Orvelline", L"\"C:\\u.exe\" " + rootFile, nullptr);
    EXPECT_EQ(Found(L"Pelloquin"), L"(none) C:\\Pelloquin\\Pelloquin.exe");
  }
  DeleteFileW(rootFile.c_str());
  SetCurrentDirectoryW(previous);
}

TEST_F(ProductDiscovery, FallsBackToTheProgramsOwnEntryAndLeavesTheOutputAloneWithoutOne) {
  EXPECT_EQ(Found(L"Pelloquin"), L"(none) untouched");
  EXPECT_EQ(Found(L"Orvelline"), L"(none) untouched");

  const std::wstring archiver = scratch.Path(L"A");
  const UninstallEntry archiverEntry(L"Pelloquin", archiver);
  const std::wstring exe = Exe(archiver + L"\\Pelloquin.exe");
  EXPECT_EQ(Found(L"Pelloquin"), exe);
  // With the main program installed elsewhere, its folders come first, and its own folder last.
  const UninstallEntry mainEntry(L"Orvelline", scratch.Path(L"M\\Orvelline"));
  // Nothing lies in M\Orvelline, M\Orvelline\Pelloquin or M\Pelloquin, so the search runs on to
  // the program's own entry in A.
  EXPECT_EQ(Found(L"Pelloquin"), exe);
}

TEST_F(ProductDiscovery, GivesTheMainOrTheWipingProgramsInstallFolder) {
  const std::wstring main = scratch.Path(L"M\\Orvelline");
  const std::wstring wiper = scratch.Path(L"W");
  const UninstallEntry mainEntry(L"Orvelline", main);
  const UninstallEntry wiperEntry(L"Tevrin", wiper);
  wchar_t folder[MAX_PATH] = {};
  // No program file is written in this test: the folder comes from the uninstall entry alone, true
  // choosing the main program and false the wiping one.
  ASSERT_TRUE(GetProductInstallDir(folder, true));
  EXPECT_EQ(folder, main + L'\\');
  ASSERT_TRUE(GetProductInstallDir(folder, false));
  EXPECT_EQ(folder, wiper + L'\\');
}

TEST_F(ProductDiscovery, TellsTheMainProgramsGenerationFromItsKeys) {
  struct Case {
    bool key8, key7;
    DWORD type;
    std::wstring text;
    uint32_t version, versionClass;
  };
  // A key 8.0 or 7.0 decides before the text does, as 8.0 beside the text "7" gives 0x800.
  // Otherwise the leading whole number is multiplied by 0x100: " +12 beta" gives 12, so 0xC00.
  // Negative numbers, plain words and values that are not text give 0. The class is 8 from 0x800
  // up, 7 for 0x700 and 0 for the older 0x600.
  for (const Case& c :
       {Case{false, false, REG_SZ, L"8", 0x800, 8}, Case{true, false, REG_SZ, L"7", 0x800, 8},
        Case{false, true, REG_SZ, L"", 0x700, 7}, Case{false, false, REG_SZ, L"7.9", 0x700, 7},
        Case{false, false, REG_SZ, L" +12 beta", 0xC00, 8},
        Case{false, false, REG_SZ, L"6.5", 0x600, 0}, Case{false, false, REG_SZ, L"-8", 0, 0},
        Case{false, false, REG_SZ, L"beta", 0, 0}, Case{false, false, REG_DWORD, L"8", 0, 0}}) {
    // Lives for one row, so the subkeys of one case do not leak into the next; the check after the
    // loop relies on the same removal.
    const ScratchKey product(HKEY_LOCAL_MACHINE, kProductKey, KEY_WOW64_32KEY);
    product.SetRaw({}, nullptr, c.type, Utf16Bytes(c.text + L'\0'));
    if (c.key8) product.Create(L"8.0");
    if (c.key7) product.Create(L"7.0");
    EXPECT_EQ(GetInstalledVersion(), c.version) << ToUtf8(c.text);

    const UninstallEntry entry(L"Orvelline", scratch.Path(L"O"));
    // The class stays 0 while the program file cannot be found, so the file must exist for the
    // version to show in it. The link is new in each row because it would keep an earlier class.
    Exe(scratch.Path(L"O\\Orvelline.exe"));
    cProductLink link{};
    EXPECT_EQ(link.GetVersionClass(), c.versionClass) << ToUtf8(c.text);
  }
  EXPECT_EQ(GetInstalledVersion(), 0u);
}

TEST_F(ProductDiscovery, SearchesAgainUntilItFindsAClassAndThenKeepsIt) {
  const ScratchKey product(HKEY_LOCAL_MACHINE, kProductKey, KEY_WOW64_32KEY);
  product.Create(L"8.0");
  const std::wstring folder = scratch.Path(L"O");
  const UninstallEntry entry(L"Orvelline", folder);
  cProductLink link{};
  // The 8.0 key alone is not enough, since the program file is still missing.
  EXPECT_EQ(link.GetVersionClass(), 0u);
  EXPECT_EQ(MainProgramOf(link), L"");

  const std::wstring exe = Exe(folder + L"\\Orvelline.exe");
  EXPECT_EQ(link.GetVersionClass(), 8u);
  EXPECT_EQ(MainProgramOf(link), exe);
  // With both file and key gone a new search would fail, so the answers below can only come from
  // what the link kept.
  RemoveTree(exe);
  product.Remove();
  EXPECT_EQ(link.GetVersionClass(), 8u);
  EXPECT_EQ(MainProgramOf(link), exe);
}

TEST_F(ProductDiscovery, KeepsThePathOfTheSearchThatFoundTheClass) {
  const std::wstring first = Exe(scratch.Path(L"A\\Orvelline.exe"));
  const std::wstring second = Exe(scratch.Path(L"B\\Orvelline.exe"));
  cProductLink link{};
  {
    // Found, but of no known generation: the next search may find another.
    const UninstallEntry entry(L"Orvelline", scratch.Path(L"A"));
    EXPECT_EQ(link.GetVersionClass(), 0u);
    // A class of 0 does not end the searching, yet the path found on the way is already handed
    // out.
    EXPECT_EQ(MainProgramOf(link), first);
  }
  const ScratchKey product(HKEY_LOCAL_MACHINE, kProductKey, KEY_WOW64_32KEY);
  product.Create(L"7.0");
  {
    const UninstallEntry entry(L"Orvelline", scratch.Path(L"B"));
    wchar_t path[MAX_PATH] = L"untouched";
    EXPECT_EQ(link.GetVersionClass(path), 7u);
    EXPECT_EQ(path, second);
    EXPECT_EQ(MainProgramOf(link), second);
  }
  // Points the entry back at A, where a program also exists, so a repeated search would show up as
  // the first path.
  const UninstallEntry entry(L"Orvelline", scratch.Path(L"A"));
  EXPECT_EQ(link.GetVersionClass(), 7u);
  EXPECT_EQ(MainProgramOf(link), second);
}

TEST_F(ProductDiscovery, NoThreadSeesTheMainProgramsPathHalfWritten) {
  const ScratchKey product(HKEY_LOCAL_MACHINE, kProductKey, KEY_WOW64_32KEY);
  product.Create(L"7.0");
  // Long enough that a torn copy shows, short enough that the uninstall command naming the folder
  // twice stays within the 260 characters read, whatever the digits of the scratch folder's name.
  const std::wstring folder = scratch.Path(L"O" + std::wstring(80, L'o'));
  const UninstallEntry entry(L"Orvelline", folder);
  const std::wstring exe = Exe(folder + L"\\Orvelline.exe");
  for (int round = 0; round < 5; ++round) {
    // A new link in each round, so that the first search is raced again every time.
    cProductLink link{};
    std::atomic<bool> go = false;
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
      // searcher is captured by value because i changes while the threads run. Even-numbered
      // threads search in their first three passes, and all eight copy the path 200 times.
      threads.emplace_back([&, searcher = i % 2 == 0] {
        while (!go) std::this_thread::yield();
        for (int n = 0; n < 200; ++n) {
          if (searcher && n < 3 && link.GetVersionClass() != 7) ++wrong;
          const std::wstring seen = MainProgramOf(link);
          // Empty is allowed, as the copy may come before any search has finished; anything else
          // must be the whole path.
          if (!seen.empty() && seen != exe) ++wrong;
        }
      });
    }
    go = true;
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(MainProgramOf(link), exe);
  }
}

}  // namespace
}  // namespace orvelline
