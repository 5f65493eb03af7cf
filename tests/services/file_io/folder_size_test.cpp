#include "services/files/folder_size.h"

#include <string>

#include <gtest/gtest.h>

#include "services/files/file_info.h"
#include "tests/services/file_io/listed_links.h"
#include "tests/support/scratch.h"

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
  const std::wstring file = scratch.File(L"top\\a", std::string(10, 'a'));
  const std::wstring folder = scratch.Folder(L"top\\sub");
  scratch.File(L"top\\sub\\b", std::string(7, 'b'));
  uint64_t expected = 0;
  for (const std::wstring& path : {file, folder, scratch.Path(L"top\\sub\\b")}) {
    const uint64_t size = GetFileStreamsSize(path.c_str());
    if (size != kUnknownSize) expected += size;
  }
  DWORD files = 0;
  EXPECT_EQ(GetFolderSize(scratch.Path(L"top").c_str(), nullptr, &files, true, false), expected);
  EXPECT_EQ(files, 2u);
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
