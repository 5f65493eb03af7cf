#include "services/files/long_path.h"

#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/scratch.h"
#include "tests/support/short_paths_only.h"

namespace orvelline {
namespace {

constexpr DWORD kUntouched = 0xBAD;

std::wstring Prefixed(const std::wstring& path) {
  return LR"(\\?\)" + path;
}

TEST(LongPath, RetriesOnceOnlyForLongDrivePaths) {
  const struct {
    std::wstring path;
    bool retried;
  } cases[] = {
      {PathOfLength(L"C:\\missing", 259), false},
      {PathOfLength(L"C:\\missing", 260), true},
      {PathOfLength(L"C:\\missing", 400), true},
      {PathOfLength(L"?:\\missing", 300), true},
      {PathOfLength(L"C:/missing", 300), false},
      {PathOfLength(L"C:missing", 300), false},
      {PathOfLength(LR"(\\?\C:\missing)", 300), false},
      {PathOfLength(LR"(\\server\share\missing)", 300), false},
      {PathOfLength(LR"(\\.\C:\missing)", 300), false},
      {L"", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(testing::Message() << row.path.size() << L" characters: " << row.path);
    EXPECT_EQ(NeedsLongPathPrefix(row.path.c_str()), row.retried);
    ShortPathsOnly windows;
    const auto patch = SHORT_PATHS_ONLY(windows, DeleteFileW, FALSE);
    DWORD error = kUntouched;
    EXPECT_FALSE(DeleteFileLong(row.path.c_str(), &error));
    EXPECT_NE(error, kUntouched);
    using Calls = std::vector<std::vector<std::wstring>>;
    const Calls expected =
        row.retried ? Calls{{row.path}, {Prefixed(row.path)}} : Calls{{row.path}};
    EXPECT_EQ(windows.calls, expected);
  }
  EXPECT_FALSE(NeedsLongPathPrefix(nullptr));
}

TEST(LongPath, TwoPathCallsPrefixOnlyTheLongOnes) {
  const std::wstring shortPath = L"C:\\missing\\short";
  const std::wstring longPath = PathOfLength(L"C:\\missing", 300);
  const struct {
    const wchar_t* source;
    const wchar_t* target;
    std::vector<std::vector<std::wstring>> calls;
  } cases[] = {
      {shortPath.c_str(),
       longPath.c_str(),
       {{shortPath, longPath}, {shortPath, Prefixed(longPath)}}},
      {longPath.c_str(),
       shortPath.c_str(),
       {{longPath, shortPath}, {Prefixed(longPath), shortPath}}},
      {shortPath.c_str(), nullptr, {{shortPath, L"<null>"}}},
      {longPath.c_str(), nullptr, {{longPath, L"<null>"}, {Prefixed(longPath), L"<null>"}}},
  };
  for (const auto& row : cases) {
    ShortPathsOnly windows;
    const auto patch = SHORT_PATHS_ONLY(windows, MoveFileExW, FALSE);
    EXPECT_FALSE(MoveFileExLong(row.source, row.target, 0));
    EXPECT_EQ(windows.calls, row.calls);
  }
}

TEST(LongPath, PrefixIsAddedOnlyToLongDrivePaths) {
  cLongName longName;
  const wchar_t* shortPath = L"C:\\short";
  EXPECT_EQ(AddLongPathPrefix(longName, shortPath), shortPath);
  EXPECT_EQ(longName.Length(), 0);
  EXPECT_EQ(AddLongPathPrefix(longName, nullptr), nullptr);

  const std::wstring longPath = PathOfLength(L"C:\\long", 260);
  const wchar_t* result = AddLongPathPrefix(longName, longPath.c_str());
  EXPECT_EQ(result, longName.Text());
  EXPECT_EQ(result, Prefixed(longPath));
}

// Every wrapper, on a Windows that needs the prefix, reaches files that lie beyond MAX_PATH.
TEST(LongPath, WrappersReachFilesBeyondTheLimit) {
  const ScratchFolder scratch;
  const std::wstring folder = PathOfLength(scratch.Path(), 280);
  const std::wstring file = folder + L"\\file.txt";
  const std::wstring copy = folder + L"\\copy.txt";
  const std::wstring moved = folder + L"\\moved.txt";
  const std::wstring subfolder = folder + L"\\sub";
  std::filesystem::create_directories(folder.substr(0, folder.rfind(L'\\')));
  {
    ShortPathsOnly windows;
    const auto p1 = SHORT_PATHS_ONLY(windows, CreateDirectoryW, FALSE);
    const auto p2 = SHORT_PATHS_ONLY(windows, CreateDirectoryExW, FALSE);
    const auto p3 = SHORT_PATHS_ONLY(windows, CreateFileW, INVALID_HANDLE_VALUE);
    const auto p4 = SHORT_PATHS_ONLY(windows, FindFirstFileW, INVALID_HANDLE_VALUE);
    const auto p5 = SHORT_PATHS_ONLY(windows, GetFileAttributesW, INVALID_FILE_ATTRIBUTES);
    const auto p6 = SHORT_PATHS_ONLY(windows, GetFileAttributesExW, FALSE);
    const auto p7 = SHORT_PATHS_ONLY(windows, SetFileAttributesW, FALSE);
    const auto p8 = SHORT_PATHS_ONLY(windows, CopyFileW, FALSE);
    const auto p9 = SHORT_PATHS_ONLY(windows, MoveFileExW, FALSE);
    const auto p10 = SHORT_PATHS_ONLY(windows, DeleteFileW, FALSE);
    const auto p11 = SHORT_PATHS_ONLY(windows, GetShortPathNameW, DWORD{0});

    ASSERT_TRUE(CreateDirectoryLong(folder.c_str()));
    {
      const HandleHolder created(CreateFileLong(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                FILE_ATTRIBUTE_NORMAL, nullptr));
      ASSERT_TRUE(created);
      DWORD written = 0;
      ASSERT_TRUE(WriteFile(created.Get(), "text", 4, &written, nullptr));
    }
    EXPECT_TRUE(PathExists(file.c_str()));
    EXPECT_TRUE(IsDirectory(folder.c_str()));
    EXPECT_FALSE(IsDirectory(file.c_str()));
    EXPECT_EQ(GetFileAttributesLong(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              DWORD{FILE_ATTRIBUTE_DIRECTORY});

    WIN32_FIND_DATAW found{};
    EXPECT_TRUE(SearchHolder(FindFirstFileLong(file.c_str(), &found)));
    EXPECT_STREQ(found.cFileName, L"file.txt");
    found = {};
    EXPECT_TRUE(GetFileFindData(file.c_str(), &found));
    EXPECT_EQ(found.nFileSizeLow, 4u);

    EXPECT_TRUE(CopyFileLong(file.c_str(), copy.c_str(), TRUE));
    EXPECT_TRUE(MoveFileExLong(copy.c_str(), moved.c_str(), 0));
    EXPECT_TRUE(SetFileAttributesLong(moved.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(AccessLongPath(moved.c_str(), kAccessRead), 0);
    EXPECT_TRUE(SetFileAttributesLong(moved.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileLong(moved.c_str()));
    EXPECT_TRUE(CreateDirectoryExLong(folder.c_str(), subfolder.c_str()));

    wchar_t shortForm[2 * MAX_PATH] = L"";
    EXPECT_NE(GetShortPathLong(file.c_str(), shortForm, 2 * MAX_PATH), 0u);
    EXPECT_NE(shortForm[0], 0);
  }
  EXPECT_EQ(FileBytes(file), "text");
  EXPECT_FALSE(IsOnDisk(copy));
  EXPECT_FALSE(IsOnDisk(moved));
  EXPECT_TRUE(IsOnDisk(subfolder));
}

TEST(LongPath, ErrorOutParametersAreWrittenAsEachWrapperPromises) {
  const ScratchFolder scratch;
  const std::wstring file = scratch.File(L"file.txt", "x");
  const std::wstring missing = scratch.Path(L"missing.txt");

  DWORD error = kUntouched;
  EXPECT_TRUE(DeleteFileLong(scratch.File(L"doomed.txt").c_str(), &error));
  EXPECT_EQ(error, kUntouched);
  EXPECT_FALSE(DeleteFileLong(missing.c_str(), &error));
  EXPECT_EQ(error, DWORD{ERROR_FILE_NOT_FOUND});

  error = kUntouched;
  SetLastError(ERROR_INVALID_DATA);
  WIN32_FIND_DATAW found;
  EXPECT_TRUE(SearchHolder(FindFirstFileLong(file.c_str(), &found, &error)));
  EXPECT_EQ(error, 0u);
  EXPECT_FALSE(SearchHolder(FindFirstFileLong(missing.c_str(), &found, &error)));
  EXPECT_EQ(error, DWORD{ERROR_FILE_NOT_FOUND});

  error = kUntouched;
  SetLastError(0);
  EXPECT_TRUE(MoveFileExLong(file.c_str(), scratch.Path(L"moved.txt").c_str(), 0, &error));
  EXPECT_NE(error, kUntouched);

  error = kUntouched;
  EXPECT_TRUE(CreateDirectoryLong(scratch.Path().c_str(), nullptr, &error));
  EXPECT_EQ(error, DWORD{ERROR_ALREADY_EXISTS});
  EXPECT_TRUE(CreateDirectoryExLong(scratch.Path().c_str(), scratch.Path().c_str()));
  EXPECT_FALSE(CreateDirectoryLong(scratch.Path(L"no\\such").c_str(), nullptr, &error));
  EXPECT_EQ(error, DWORD{ERROR_PATH_NOT_FOUND});
}

TEST(LongPath, AFileWhereTheFolderShouldBeIsNoFolder) {
  const ScratchFolder scratch;
  const std::wstring longFolder = PathOfLength(scratch.Path(), 280);
  std::filesystem::create_directories(longFolder);
  for (const std::wstring& file : {scratch.Path(L"file"), longFolder + L"\\file"}) {
    SCOPED_TRACE(file.size());
    PutFile(file, "x");
    DWORD error = kUntouched;
    EXPECT_FALSE(CreateDirectoryLong(file.c_str(), nullptr, &error));
    EXPECT_EQ(error, DWORD{ERROR_ALREADY_EXISTS});
    EXPECT_FALSE(CreateDirectoryExLong(scratch.Path().c_str(), file.c_str()));
    EXPECT_EQ(FileBytes(file), "x");
  }
}

// A copy whose retry succeeds still tells why the first attempt failed.
TEST(LongPath, CopyKeepsTheFirstErrorWhenTheRetrySucceeds) {
  const ScratchFolder scratch;
  const std::wstring source = scratch.File(L"source.txt", "copied");
  const std::wstring target = PathOfLength(scratch.Path(), 270);
  std::filesystem::create_directories(target.substr(0, target.rfind(L'\\')));
  DWORD error = kUntouched;
  {
    ShortPathsOnly windows;
    const auto patch = SHORT_PATHS_ONLY(windows, CopyFileW, FALSE);
    EXPECT_TRUE(CopyFileLong(source.c_str(), target.c_str(), TRUE, &error));
    EXPECT_EQ(windows.calls.size(), 2u);
  }
  EXPECT_EQ(error, DWORD{ERROR_PATH_NOT_FOUND});
  EXPECT_EQ(FileBytes(target), "copied");

  error = kUntouched;
  EXPECT_TRUE(CopyFileLong(source.c_str(), scratch.Path(L"second.txt").c_str(), TRUE, &error));
  EXPECT_EQ(error, kUntouched);
}

TEST(LongPath, FindDataCoversRootsAndFoldersThatNoSearchFinds) {
  const ScratchFolder scratch;
  const std::wstring folder = scratch.Folder(L"folder");
  const std::wstring file = scratch.File(L"folder\\file.txt", "12345");

  const struct {
    std::wstring path;
    const wchar_t* name;
    bool isFolder;
  } cases[] = {
      {L"C:\\", L"", true},
      {folder + L'\\', L"", true},
      {folder, L"folder", true},
      {file, L"file.txt", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path);
    WIN32_FIND_DATAW found;
    std::memset(&found, 0x55, sizeof found);
    DWORD error = kUntouched;
    ASSERT_TRUE(GetFileFindData(row.path.c_str(), &found, &error));
    EXPECT_STREQ(found.cFileName, row.name);
    EXPECT_EQ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, row.isFolder);
    EXPECT_EQ(IsDirectory(row.path.c_str()), row.isFolder);
    if (*row.name) EXPECT_EQ(error, kUntouched);
  }
  EXPECT_TRUE(GetFileFindData(file.c_str()));

  DWORD error = kUntouched;
  WIN32_FIND_DATAW found;
  EXPECT_FALSE(GetFileFindData(scratch.Path(L"missing").c_str(), &found, &error));
  EXPECT_EQ(error, DWORD{ERROR_FILE_NOT_FOUND});
  EXPECT_FALSE(GetFileFindData(nullptr));
  EXPECT_FALSE(IsDirectory(scratch.Path(L"missing").c_str()));
}

TEST(LongPath, AccessFollowsTheModeForShortAndLongPaths) {
  const ScratchFolder scratch;
  const std::wstring longFolder = PathOfLength(scratch.Path(), 290);
  std::filesystem::create_directories(longFolder);
  const std::wstring longFile = longFolder + L"\\read-only.txt";
  PutFile(longFile, "x");
  const std::wstring shortFile = scratch.File(L"read-only.txt", "x");
  const std::wstring writable = scratch.File(L"writable.txt", "x");
  for (const std::wstring& path : {shortFile, longFile}) {
    Require(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY), "protecting");
  }
  // Windows refuses to open a read-only file for writing; Wine, when run by root, does not.
  const auto patch = PATCH_IMPORT(
      ThisProgram(), CreateFileW,
      [](const wchar_t* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
         DWORD disposition, DWORD flags, HANDLE templateFile) {
        const DWORD attributes = GetFileAttributesW(path);
        if ((access & GENERIC_WRITE) && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_READONLY)) {
          return FailWith(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
        }
        return REAL(CreateFileW)(path, access, share, security, disposition, flags, templateFile);
      });

  const struct {
    const std::wstring& path;
    int mode;
    int result;
  } cases[] = {
      {shortFile, kAccessExists, 0},
      {shortFile, kAccessRead, 0},
      {shortFile, kAccessWrite, -1},
      {shortFile, kAccessReadWrite, -1},
      {writable, kAccessReadWrite, 0},
      {scratch.Path(), kAccessReadWrite, 0},
      {longFile, kAccessExists, 0},
      {longFile, kAccessRead, 0},
      {longFile, kAccessReadWrite, -1},
      {longFolder, kAccessExists, 0},
      {longFolder, kAccessRead, -1},
      {longFolder + L"\\missing", kAccessExists, -1},
      {shortFile + L"-missing", kAccessExists, -1},
      // A mode that the runtime would take for a programming error.
      {shortFile, 1, 0},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(testing::Message() << row.path << L" mode " << row.mode);
    EXPECT_EQ(AccessLongPath(row.path.c_str(), row.mode), row.result);
  }
  EXPECT_EQ(AccessLongPath(nullptr, kAccessExists), -1);
  EXPECT_FALSE(PathExists(nullptr));
}

}  // namespace
}  // namespace orvelline
