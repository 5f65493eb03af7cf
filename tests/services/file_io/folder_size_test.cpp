#include "services/files/folder_size.h"

#include <winternl.h>

#include <cwchar>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/services/file_io/listed_links.h"
#include "tests/services/file_io/tree_situations.h"
#include "tests/support/import_patch.h"
#include "tests/support/scratch.h"
#include "tests/support/short_paths_only.h"
#include "tests/support/stream_lists.h"

namespace orvelline {
namespace {

TEST(FolderSize, SetsUpTheSearchPathOfAListing) {
  const struct {
    const wchar_t* folder;
    const wchar_t* pattern;
    const wchar_t* path;
    int folderLength;
    DWORD lastError;
  } cases[] = {
      {LR"(D:\data)", nullptr, LR"(D:\data\*)", 8, 0},
      {LR"(D:\data\)", L"*.txt", LR"(D:\data\*.txt)", 8, 0},
      {LR"(D:\)", nullptr, LR"(D:\*)", 3, 0},
      {L"", nullptr, L"", 0, ERROR_FILE_NOT_FOUND},
      {L"D:", L"*.txt", L"", 0, ERROR_FILE_NOT_FOUND},
      {nullptr, nullptr, L"", 0, 0},
  };
  for (const auto& c : cases) {
    cFindFile record;
    record.lastError = 99;
    record.folderLength = 99;
    InitFindFile(record, c.folder, c.pattern);
    EXPECT_STREQ(record.text.Text(), c.path);
    EXPECT_EQ(record.folderLength, c.folderLength) << c.path;
    EXPECT_EQ(record.lastError, c.lastError) << c.path;
    EXPECT_FALSE(record.handle);
  }

  // The pattern is cut to the room behind the folder, and always terminated.
  const std::wstring longPattern(400, L'p');
  cFindFile record;
  InitFindFile(record, L"C:\\f", longPattern.c_str());
  EXPECT_EQ(std::wstring(record.text.Text()), L"C:\\f\\" + std::wstring(kFindNameRoom - 1, L'p'));
}

TEST(FolderSize, CountsFoldersThatHoldSomethingAndTheirFiles) {
  const ScratchFolder scratch;
  scratch.File(L"top\\a", std::string(10, 'a'));
  scratch.File(L"top\\sub\\b", std::string(300, 'b'));
  scratch.File(L"top\\sub\\deeper\\c", std::string(5, 'c'));
  scratch.Folder(L"top\\sub\\empty");

  DWORD folders = 100;
  DWORD files = 200;
  EXPECT_EQ(GetFolderSize(scratch.Path(L"top").c_str(), &folders, &files, false, false), 315u);
  EXPECT_EQ(folders, 103u);
  EXPECT_EQ(files, 203u);
  EXPECT_EQ(GetFolderSize(scratch.Path(L"top\\").c_str(), nullptr, nullptr, false, false), 315u);
}

TEST(FolderSize, AddsUpTheSpaceOfEveryStream) {
  const ScratchFolder scratch;
  scratch.File(L"top\\a", std::string(10, 'a'));
  scratch.File(L"top\\sub\\b", std::string(7, 'b'));
  // The volume gives each stream whole clusters, and the folder has a stream of its own.
  const std::map<std::wstring, std::vector<std::byte>> lists = {
      {L"a", StreamList({{L"::$DATA", 4096}})},
      {L"sub", StreamList({{L":meta:$DATA", 512}})},
      {L"b", StreamList({{L"::$DATA", 4096}, {L":zone:$DATA", 8192}})},
  };
  const auto patch = PATCH_EXPORT(
      ThisProgram(), NtQueryInformationFile,
      [&](HANDLE file, IO_STATUS_BLOCK* status, void* buffer, ULONG size, FILE_INFORMATION_CLASS) {
        wchar_t path[MAX_PATH] = {};
        GetFinalPathNameByHandleW(file, path, MAX_PATH, 0);
        const std::wstring name = std::wcsrchr(path, L'\\') + 1;
        return AnswerStreamQuery(lists.at(name), status, buffer, size);
      });
  DWORD files = 0;
  EXPECT_EQ(GetFolderSize(scratch.Path(L"top").c_str(), nullptr, &files, true, false),
            4096u + 512u + 4096u + 8192u);
  EXPECT_EQ(files, 2u);
  EXPECT_EQ(GetFolderSize(scratch.Path(L"top").c_str(), nullptr, nullptr, false, false), 17u);
}

TEST(FolderSize, WalksATreeBeyondThePathLimit) {
  const ScratchFolder scratch;
  const std::wstring top = PathOfLength(scratch.Path(), 280);
  PutFile(top + L"\\a", std::string(10, 'a'));
  PutFile(top + L"\\sub\\b", std::string(7, 'b'));
  ShortPathsOnly windows;
  const auto search = SHORT_PATHS_ONLY(windows, FindFirstFileW, INVALID_HANDLE_VALUE);
  const auto create = SHORT_PATHS_ONLY(windows, CreateFileW, INVALID_HANDLE_VALUE);
  const auto attributes = SHORT_PATHS_ONLY(windows, GetFileAttributesExW, FALSE);
  for (const bool streams : {false, true}) {
    SCOPED_TRACE(streams);
    DWORD folders = 0;
    DWORD files = 0;
    // Wine lists no streams, so their space is the files' sizes.
    EXPECT_EQ(GetFolderSize(top.c_str(), &folders, &files, streams, false), 17u);
    EXPECT_EQ(folders, 2u);
    EXPECT_EQ(files, 2u);
  }
}

TEST(FolderSize, WalksATreeDeeperThanTheStack) {
  const ScratchFolder scratch;
  const std::wstring top = scratch.Folder(L"top");
  PutFile(MakeDeepTree(top, kDeepTreeLevels) + L"\\leaf", std::string(7, 'l'));
  PutFile(top + L"\\d\\side", std::string(3, 's'));
  DWORD folders = 0;
  DWORD files = 0;
  uint64_t size = 0;
  RunWithLittleStack([&] { size = GetFolderSize(top.c_str(), &folders, &files, false, false); });
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(folders, DWORD{kDeepTreeLevels + 1});
  EXPECT_EQ(files, 2u);
}

TEST(FolderSize, StepsOverTheDotsWhateverTheirAttributes) {
  const ScratchFolder scratch;
  scratch.File(L"top\\a", std::string(10, 'a'));
  // A listing that gives "." and ".." as files with a size still names no entry by them.
  const auto asFile = [](WIN32_FIND_DATAW* data) {
    const std::wstring_view name = data->cFileName;
    if (name != L"." && name != L"..") return;
    data->dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
    data->nFileSizeLow = 1000;
  };
  WithListingsEdited(asFile, [&] {
    DWORD folders = 0;
    DWORD files = 0;
    EXPECT_EQ(GetFolderSize(scratch.Path(L"top").c_str(), &folders, &files, false, false), 10u);
    EXPECT_EQ(folders, 1u);
    EXPECT_EQ(files, 1u);
  });
}

TEST(FolderSize, CountsNothingForAnEmptyOrMissingFolder) {
  const ScratchFolder scratch;
  const std::wstring empty = scratch.Folder(L"empty");
  for (const std::wstring& folder : {empty, scratch.Path(L"missing"), std::wstring()}) {
    DWORD folders = 0;
    DWORD files = 0;
    EXPECT_EQ(GetFolderSize(folder.c_str(), &folders, &files, false, false), 0u);
    EXPECT_EQ(folders, 0u) << folder;
    EXPECT_EQ(files, 0u);
  }
}

// "C:" is the current folder on C:, here one below the root, while "C:\*" lists the root.
TEST(FolderSize, CountsNothingForABareDrive) {
  const ScratchFolder scratch;
  const std::wstring current = scratch.Folder(L"work\\cur");
  scratch.File(L"work\\cur\\file.txt", std::string(10, 'f'));
  const CurrentFolder entered(current);
  int searches = 0;
  const auto search =
      PATCH_IMPORT(ThisProgram(), FindFirstFileW, [&](const wchar_t* path, WIN32_FIND_DATAW* data) {
        ++searches;
        return REAL(FindFirstFileW)(path, data);
      });
  DWORD folders = 0;
  DWORD files = 0;
  EXPECT_EQ(GetFolderSize(current.substr(0, 2).c_str(), &folders, &files, false, false), 0u);
  EXPECT_EQ(folders, 0u);
  EXPECT_EQ(files, 0u);
  EXPECT_EQ(searches, 0);
}

TEST(FolderSize, DescendsIntoJunctionsAtTheTopLevelOnly) {
  const ScratchFolder scratch;
  scratch.File(L"top\\own", std::string(1, 'o'));
  scratch.File(L"top\\link\\linked", std::string(20, 'l'));
  scratch.File(L"top\\link\\link\\below", std::string(300, 'b'));
  const std::wstring top = scratch.Path(L"top");
  WithFoldersListedAsLinks(L"link", [&] {
    DWORD files = 0;
    EXPECT_EQ(GetFolderSize(top.c_str(), nullptr, &files, false, false), 21u);
    EXPECT_EQ(files, 2u);
    files = 0;
    EXPECT_EQ(GetFolderSize(top.c_str(), nullptr, &files, false, true), 1u);
    EXPECT_EQ(files, 1u);
  });
}

}  // namespace
}  // namespace orvelline
