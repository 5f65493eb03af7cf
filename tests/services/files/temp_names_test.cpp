#include "services/files/temp_names.h"

#include <ctime>
#include <cwchar>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/memory/owned.h"
#include "tests/support/import_patch.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

std::wstring NameFor(DWORD counter, const wchar_t* prefix = L"ab") {
  wchar_t name[32];
  std::swprintf(name, 32, L"%ls%08X.tmp", prefix, counter);
  return name;
}

// Points the temporary folder at a scratch folder for the life of the object.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::wstring& folder) {
    GetEnvironmentVariableW(L"TMP", previous, MAX_PATH);
    SetEnvironmentVariableW(L"TMP", folder.c_str());
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder() { SetEnvironmentVariableW(L"TMP", previous); }

 private:
  wchar_t previous[MAX_PATH] = L"";
};

TEST(TempNames, TakenNamesMoveTheCounterOn) {
  const struct {
    DWORD first;
    std::vector<DWORD> taken;
    DWORD made;
  } cases[] = {
      {10, {}, 10},
      {10, {10, 11}, 12},
      {0x7FFFFFFF, {0x7FFFFFFF}, 0x80000000},
      // 0 would read as a failure.
      {0xFFFFFFFF, {0xFFFFFFFF}, 1},
      {0xFFFFFFFF, {0xFFFFFFFF, 1}, 2},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.first);
    const ScratchFolder scratch;
    for (DWORD counter : row.taken) scratch.File(NameFor(counter), "taken");
    wchar_t path[MAX_PATH] = L"";
    DWORD error = 0;
    EXPECT_EQ(CreateUniqueFileName(scratch.Path().c_str(), L"ab", row.first, path, &error),
              row.made);
    EXPECT_EQ(path, scratch.Path(NameFor(row.made)));
    EXPECT_EQ(FileBytes(path), "");
    for (DWORD counter : row.taken) EXPECT_EQ(FileBytes(scratch.Path(NameFor(counter))), "taken");
  }
}

// The first counter is the time in seconds mixed with the process's clock ticks; when the two
// cancel out, the 0 that they give would read as a failure.
TEST(TempNames, CounterFromTheClockIsNeverZero) {
  const struct {
    __time64_t seconds;
    clock_t ticks;
    DWORD counter;
  } cases[] = {
      {0x12340000, 0x5678, 0x12345678},
      {0x12345678, 0x12345678, 1},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.counter);
    const auto seconds = PATCH_IMPORT(ThisProgram(), _time64, [&](__time64_t* result) {
      if (result) *result = row.seconds;
      return row.seconds;
    });
    const auto ticks = PATCH_IMPORT(ThisProgram(), clock, [&] { return row.ticks; });
    const ScratchFolder scratch;
    wchar_t path[MAX_PATH] = L"";
    EXPECT_EQ(CreateUniqueFileName((scratch.Path() + L'\\').c_str(), nullptr, 0, path),
              row.counter);
    EXPECT_EQ(NamesIn(scratch.Path()), std::vector{NameFor(row.counter, L"")});
  }
}

TEST(TempNames, FileModeHandsOutTheOpenFile) {
  const ScratchFolder scratch;
  HANDLE handle = INVALID_HANDLE_VALUE;
  wchar_t path[MAX_PATH] = L"";
  DWORD error = 0;
  const DWORD counter = CreateUniqueFile(scratch.Path().c_str(), L"x", 5, path, &handle, 0,
                                         FILE_ATTRIBUTE_NORMAL, &error, L".dat", nullptr);
  ASSERT_EQ(counter, 5u);
  const HandleHolder file(handle);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file.Get(), "data", 4, &written, nullptr));
  EXPECT_EQ(path, scratch.Path(L"x00000005.dat"));
  // Shared with nobody, as asked.
  EXPECT_EQ(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
}

TEST(TempNames, FolderModeMakesFoldersFromTheTemplate) {
  const ScratchFolder scratch;
  scratch.Folder(L"d00000001");
  const std::wstring templateFolder = scratch.Folder(L"template");
  // Wine makes the folder but takes nothing from the template.
  std::vector<std::wstring> templatesUsed;
  const auto patch =
      PATCH_IMPORT(ThisProgram(), CreateDirectoryExW,
                   [&](const wchar_t* from, const wchar_t* folder, SECURITY_ATTRIBUTES* security) {
                     templatesUsed.push_back(from);
                     return REAL(CreateDirectoryExW)(from, folder, security);
                   });
  for (const wchar_t* from : {static_cast<const wchar_t*>(nullptr), templateFolder.c_str()}) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    wchar_t path[MAX_PATH] = L"";
    const DWORD counter = CreateUniqueFile(scratch.Path().c_str(), L"d", 1, path, &handle, 0,
                                           FILE_ATTRIBUTE_DIRECTORY, nullptr, nullptr, from);
    const HandleHolder folder(handle);
    ASSERT_TRUE(folder);
    BY_HANDLE_FILE_INFORMATION information;
    ASSERT_TRUE(GetFileInformationByHandle(folder.Get(), &information));
    EXPECT_TRUE(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(path, scratch.Path(L"d" + NameFor(counter, L"").substr(0, 8)));
  }
  EXPECT_EQ(NamesIn(scratch.Path()),
            (std::vector<std::wstring>{L"d00000001", L"d00000002", L"d00000003", L"template"}));
  // The one taken name of the second folder was tried with the template too.
  EXPECT_EQ(templatesUsed, (std::vector<std::wstring>(3, templateFolder)));
}

TEST(TempNames, FailuresOtherThanATakenNameStopAtOnce) {
  const ScratchFolder scratch;
  const std::wstring missing = scratch.Path(L"missing");
  for (DWORD flags : {DWORD{FILE_ATTRIBUTE_NORMAL}, DWORD{FILE_ATTRIBUTE_DIRECTORY}}) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    wchar_t path[MAX_PATH] = L"untouched";
    DWORD error = 0;
    EXPECT_EQ(CreateUniqueFile(missing.c_str(), L"x", 1, path, &handle, 0, flags, &error, L".tmp",
                               nullptr),
              0u);
    EXPECT_EQ(error, DWORD{ERROR_PATH_NOT_FOUND});
    EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(path, L"untouched");
  }

  // A name that would not fit the caller's buffer is not made.
  const std::wstring deep = scratch.Folder(std::wstring(MAX_PATH - 30, L'f'));
  wchar_t path[MAX_PATH] = L"untouched";
  DWORD error = 0;
  EXPECT_EQ(CreateUniqueFileName(deep.c_str(), L"prefix", 1, path, &error), 0u);
  EXPECT_EQ(error, DWORD{ERROR_FILENAME_EXCED_RANGE});
  EXPECT_TRUE(NamesIn(deep).empty());
  EXPECT_NE(CreateUniqueFileName(deep.c_str(), L"p", 1, nullptr), 0u);
}

// Without this, every attempt would leave one more folder behind.
TEST(TempNames, FolderThatCannotBeOpenedIsTakenAwayAgain) {
  const ScratchFolder scratch;
  const auto patch =
      PATCH_IMPORT(ThisProgram(), CreateFileW,
                   [](const wchar_t*, DWORD, DWORD, SECURITY_ATTRIBUTES*, DWORD, DWORD, HANDLE) {
                     return FailWith(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
                   });
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD error = 0;
  EXPECT_EQ(CreateUniqueFile(scratch.Path().c_str(), L"d", 1, nullptr, &handle, 0,
                             FILE_ATTRIBUTE_DIRECTORY, &error, nullptr, nullptr),
            0u);
  EXPECT_EQ(error, DWORD{ERROR_ACCESS_DENIED});
  EXPECT_TRUE(NamesIn(scratch.Path()).empty());

  // What went wrong is the open, also when the folder cannot be taken away either.
  const auto remove = PATCH_IMPORT(ThisProgram(), RemoveDirectoryW, [](const wchar_t*) {
    return FailWith(ERROR_SHARING_VIOLATION, FALSE);
  });
  error = 0;
  EXPECT_EQ(CreateUniqueFile(scratch.Path().c_str(), L"d", 1, nullptr, &handle, 0,
                             FILE_ATTRIBUTE_DIRECTORY, &error, nullptr, nullptr),
            0u);
  EXPECT_EQ(error, DWORD{ERROR_ACCESS_DENIED});
  EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});
}

TEST(TempNames, TemporaryFilesLieInTheTemporaryFolder) {
  const ScratchFolder scratch;
  const std::wstring folder = scratch.Path(L"A Long Folder Name");
  const TemporaryFolder temporary(folder);

  wchar_t found[MAX_PATH];
  EXPECT_EQ(GetTempPathMake(MAX_PATH, found, true), folder.size() + 1);
  EXPECT_EQ(found, folder + L'\\');
  EXPECT_FALSE(IsOnDisk(folder));
  EXPECT_GT(GetTempPathMake(5, found, false), 5u);
  EXPECT_FALSE(IsOnDisk(folder));

  cWCS path;
  EXPECT_EQ(GetTempPathWCS(path, false), static_cast<int>(folder.size() + 1));
  EXPECT_EQ(path.View(), folder + L'\\');
  EXPECT_TRUE(IsOnDisk(folder));

  wchar_t file[MAX_PATH];
  ASSERT_TRUE(CreateTempFileName(file, L"s64_"));
  const std::wstring name = std::wstring(file).substr(folder.size() + 1);
  EXPECT_EQ(name.substr(0, 4), L"s64_");
  EXPECT_EQ(name.size(), 16u);
  EXPECT_EQ(FileBytes(file), "");

  wchar_t shortFolder[MAX_PATH];
  Require(GetShortPathNameW(folder.c_str(), shortFolder, MAX_PATH), "finding the short form");
  ASSERT_TRUE(CreateTempFileName(file, L"shpr", true));
  EXPECT_EQ(std::wstring(file).substr(0, std::wcslen(shortFolder) + 5),
            std::wstring(shortFolder) + L"\\shpr");
  EXPECT_TRUE(IsOnDisk(file));
}

TEST(TempNames, TemporaryFolderIsMadeWhenMissing) {
  const ScratchFolder scratch;
  const std::wstring folder = scratch.Path(L"made");
  const TemporaryFolder temporary(folder);
  HANDLE handle = INVALID_HANDLE_VALUE;
  wchar_t path[MAX_PATH];
  ASSERT_NE(CreateUniqueFile(nullptr, L"t", 1, path, &handle, 0, FILE_ATTRIBUTE_NORMAL, nullptr,
                             L".tmp", nullptr),
            0u);
  CloseHandle(handle);
  EXPECT_EQ(path, folder + L"\\t00000001.tmp");
}

TEST(TempNames, UniqueNamesVaryTheEndOfTheName) {
  const ScratchFolder scratch;
  std::vector<std::wstring> everyEnding;
  for (wchar_t c : std::wstring_view(L"123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
    everyEnding.push_back(std::wstring(L"ab") + c);
  }
  everyEnding.push_back(L"abc");
  const struct {
    const wchar_t* name;
    int cut;
    bool retryShorter;
    std::vector<std::wstring> taken;
    const wchar_t* made;  // Null: none.
  } cases[] = {
      {L"abcd", 1, false, {}, L"abc"},
      {L"abcd", 1, false, {L"abc"}, L"abZ"},
      {L"abcd", 1, false, {L"abc", L"abZ", L"abY"}, L"abX"},
      {L"abcd", 1, false, everyEnding, L"ab0"},
      {L"ab ", 0, false, {}, L"abZ"},
      {L"abcd", 4, false, {}, nullptr},
      {L"ab", 5, true, {}, L"a"},
      {L"ab", 5, true, {L"a"}, L"Z"},
      {L"a", 1, true, {}, nullptr},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(testing::Message() << row.name << L" cut " << row.cut);
    const ScratchFolder folder;
    for (const std::wstring& name : row.taken) folder.File(name);
    wchar_t out[MAX_PATH];
    EXPECT_EQ(MakeUniqueName(out, folder.Path(row.name).c_str(), row.cut, row.retryShorter),
              row.made != nullptr);
    if (row.made) EXPECT_EQ(out, folder.Path(row.made));
  }
  wchar_t out[MAX_PATH];
  EXPECT_FALSE(MakeUniqueName(out, L"no-backslash", 1, true));
}

}  // namespace
}  // namespace orvelline
