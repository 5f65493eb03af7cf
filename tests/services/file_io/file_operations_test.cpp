#include "services/files/file_operations.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/memory/owned.h"
#include "tests/services/file_io/listed_links.h"
#include "tests/services/file_io/tree_situations.h"
#include "tests/support/import_patch.h"
#include "tests/support/progress.h"
#include "tests/support/scratch.h"
#include "tests/support/short_paths_only.h"

namespace orvelline {
namespace {

constexpr DWORD kUntouched = 0xBAD;

TEST(FileOperations, CopiesWithTheSystemsCopyWhereItHasOne) {
  // Every argument reaches the system's copy as it is.
  const auto progress = [](LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD,
                           HANDLE, HANDLE, void*) -> DWORD { return PROGRESS_CONTINUE; };
  LPPROGRESS_ROUTINE passedProgress = nullptr;
  void* passedData = nullptr;
  BOOL* passedCancel = nullptr;
  DWORD passedFlags = 0;
  const auto patch =
      PATCH_EXPORT(ThisProgram(), CopyFileExW,
                   [&](const wchar_t* from, const wchar_t* to, LPPROGRESS_ROUTINE routine,
                       void* data, BOOL* cancel, DWORD flags) {
                     passedProgress = routine;
                     passedData = data;
                     passedCancel = cancel;
                     passedFlags = flags;
                     return REAL(CopyFileExW)(from, to, routine, data, cancel, flags);
                   });
  const ScratchFolder scratch;
  const std::wstring source = scratch.File(L"source", "new");
  const std::wstring target = scratch.File(L"target", "old");
  EXPECT_FALSE(CopyFileExLong(source.c_str(), target.c_str(), nullptr, nullptr, nullptr,
                              COPY_FILE_FAIL_IF_EXISTS));
  EXPECT_EQ(FileBytes(target), "old");

  int data = 0;
  BOOL cancel = FALSE;
  EXPECT_TRUE(CopyFileExLong(source.c_str(), target.c_str(), progress, &data, &cancel,
                             COPY_FILE_RESTARTABLE));
  EXPECT_EQ(FileBytes(target), "new");
  EXPECT_EQ(passedProgress, static_cast<LPPROGRESS_ROUTINE>(progress));
  EXPECT_EQ(passedData, &data);
  EXPECT_EQ(passedCancel, &cancel);
  EXPECT_EQ(passedFlags, static_cast<DWORD>(COPY_FILE_RESTARTABLE));
}

TEST(FileOperations, CopiesWithoutTheSystemsCopyByTheFailIfExistsBitAlone) {
  const HiddenExport hidden(ThisProgram(), "CopyFileExW");
  const ScratchFolder scratch;
  const std::wstring source = scratch.File(L"source", "new");
  const std::wstring target = scratch.File(L"target", "old");
  const DWORD refusing[] = {COPY_FILE_FAIL_IF_EXISTS,
                            COPY_FILE_FAIL_IF_EXISTS | COPY_FILE_RESTARTABLE};
  for (DWORD flags : refusing) {
    EXPECT_FALSE(CopyFileExLong(source.c_str(), target.c_str(), nullptr, nullptr, nullptr, flags));
    EXPECT_EQ(FileBytes(target), "old") << flags;
  }
  EXPECT_TRUE(CopyFileExLong(source.c_str(), target.c_str(), nullptr, nullptr, nullptr,
                             COPY_FILE_RESTARTABLE));
  EXPECT_EQ(FileBytes(target), "new");
}

TEST(FileOperations, MakesEveryMissingFolderOfATree) {
  const ScratchFolder scratch;
  std::vector<std::wstring> made;
  const auto patch = PATCH_IMPORT(ThisProgram(), CreateDirectoryW,
                                  [&](const wchar_t* path, SECURITY_ATTRIBUTES* security) {
                                    made.emplace_back(path);
                                    return REAL(CreateDirectoryW)(path, security);
                                  });
  DWORD error = kUntouched;
  EXPECT_EQ(CreateFolderTree(scratch.Path(L"a\\b\\c").c_str(), &error), 1);
  EXPECT_EQ(made, (std::vector<std::wstring>{scratch.Path(L"a"), scratch.Path(L"a\\b"),
                                             scratch.Path(L"a\\b\\c")}));
  EXPECT_TRUE(IsOnDisk(scratch.Path(L"a\\b\\c")));

  made.clear();
  EXPECT_EQ(CreateFolderTree(scratch.Path(L"d\\").c_str()), 1);
  EXPECT_TRUE(IsOnDisk(scratch.Path(L"d")));
  EXPECT_EQ(CreateFolderTree(L"Q:"), 1);
  EXPECT_EQ(CreateFolderTree(scratch.Path(L"a\\b").c_str()), 1);

  error = kUntouched;
  EXPECT_EQ(CreateFolderTree(L"no-such-relative-folder", &error), 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  // A file where a folder should be.
  const std::wstring file = scratch.File(L"file");
  EXPECT_EQ(CreateFolderTree((file + L"\\sub").c_str(), &error), 0);
  EXPECT_NE(error, 0u);
  EXPECT_EQ(CreateFolderTree(file.c_str(), &error), 0);
  EXPECT_EQ(error, DWORD{ERROR_ALREADY_EXISTS});
  EXPECT_EQ(EnsureParentFolder((file + L"\\name").c_str()), 0);
}

TEST(FileOperations, MakesTheFoldersAboveAFile) {
  const ScratchFolder scratch;
  EXPECT_EQ(EnsureParentFolder(scratch.Path(L"x\\y\\file.txt").c_str()), 1);
  EXPECT_TRUE(IsOnDisk(scratch.Path(L"x\\y")));
  EXPECT_FALSE(IsOnDisk(scratch.Path(L"x\\y\\file.txt")));
  EXPECT_EQ(EnsureParentFolder(scratch.Path(L"x\\y\\file.txt").c_str()), 1);

  DWORD error = kUntouched;
  const HandleHolder file(CreateFileMakeDirs(scratch.Path(L"p\\q\\new.txt").c_str(), GENERIC_WRITE,
                                             0, nullptr, CREATE_NEW, 0, nullptr, &error));
  EXPECT_TRUE(file);
  EXPECT_EQ(error, 0u);
  EXPECT_TRUE(IsOnDisk(scratch.Path(L"p\\q\\new.txt")));

  // A failure whose folder is there is not tried again.
  int creations = 0;
  const auto patch = PATCH_IMPORT(
      ThisProgram(), CreateFileW,
      [&](const wchar_t* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
          DWORD disposition, DWORD flags, HANDLE templateFile) {
        ++creations;
        return REAL(CreateFileW)(path, access, share, security, disposition, flags, templateFile);
      });
  EXPECT_EQ(CreateFileMakeDirs(scratch.Path(L"p\\q\\new.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_NEW, 0, nullptr, &error),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(creations, 1);
}

TEST(FileOperations, DeletesAFolderWithEverythingInIt) {
  const ScratchFolder scratch;
  const std::wstring tree = scratch.Folder(L"tree");
  scratch.File(L"tree\\a.txt", "a");
  scratch.File(L"tree\\sub\\b.txt", "b");
  scratch.Folder(L"tree\\sub\\empty");
  const std::wstring readOnly = scratch.File(L"tree\\sub\\locked.txt", "c");
  Require(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY), "make a file read-only");

  DWORD error = kUntouched;
  EXPECT_EQ(DeleteFolderTree(tree.c_str(), true, &error), 1);
  EXPECT_EQ(error, 0u);
  EXPECT_FALSE(IsOnDisk(tree));

  // What is not there is gone already.
  error = kUntouched;
  EXPECT_EQ(DeleteFolderTree(tree.c_str(), true, &error), 1);
  EXPECT_EQ(error, kUntouched);
}

TEST(FileOperations, DeletesAFileOnlyWhenForced) {
  const ScratchFolder scratch;
  const std::wstring file = scratch.File(L"file", "x");
  DWORD error = kUntouched;
  EXPECT_EQ(DeleteFolderTree(file.c_str(), true, &error), 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(IsOnDisk(file));
  EXPECT_EQ(DeleteFolderTree(file.c_str(), true, &error, true), 1);
  EXPECT_FALSE(IsOnDisk(file));
}

TEST(FileOperations, KeepsAFolderThatIsNotEmptyWithoutItsContents) {
  const ScratchFolder scratch;
  const std::wstring tree = scratch.Folder(L"tree");
  scratch.File(L"tree\\a.txt", "a");
  DWORD error = kUntouched;
  EXPECT_EQ(DeleteFolderTree(tree.c_str(), false, &error), 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_TRUE(IsOnDisk(scratch.Path(L"tree\\a.txt")));
}

TEST(FileOperations, ReportsASubfolderThatStays) {
  const ScratchFolder scratch;
  const std::wstring tree = scratch.Folder(L"tree");
  const std::wstring busy = scratch.File(L"tree\\sub\\busy.txt", "b");
  scratch.File(L"tree\\other.txt", "o");
  // Open without delete sharing: it cannot be deleted while the handle lives.
  const HandleHolder holder(
      CreateFileW(busy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder);

  DWORD error = kUntouched;
  EXPECT_EQ(DeleteFolderContents(tree.c_str(), &error, true), 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(NamesIn(tree), std::vector<std::wstring>{L"sub"});

  error = kUntouched;
  EXPECT_EQ(DeleteFolderTree(tree.c_str(), true, &error), 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(IsOnDisk(busy));
}

TEST(FileOperations, StopsAtTheFirstFileThatStaysUnlessForced) {
  const ScratchFolder scratch;
  const std::wstring tree = scratch.Folder(L"tree");
  for (const wchar_t* name : {L"1", L"2", L"3", L"4"}) scratch.File(L"tree\\" + std::wstring(name));
  int deletions = 0;
  const auto patch = PATCH_IMPORT(ThisProgram(), DeleteFileW, [&](const wchar_t* path) {
    ++deletions;
    if (std::wstring(path).ends_with(L"\\2")) return FailWith(ERROR_ACCESS_DENIED, FALSE);
    return REAL(DeleteFileW)(path);
  });
  DWORD error = kUntouched;
  EXPECT_EQ(DeleteFolderContents(tree.c_str(), &error), 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(static_cast<int>(NamesIn(tree).size()), 4 - (deletions - 1));

  EXPECT_EQ(DeleteFolderContents(tree.c_str(), &error, true), 0);
  EXPECT_EQ(NamesIn(tree), std::vector<std::wstring>{L"2"});
}

TEST(FileOperations, RefusesToDeleteTheContentsOfAnEmptyPath) {
  int searches = 0;
  const auto patch =
      PATCH_IMPORT(ThisProgram(), FindFirstFileW, [&](const wchar_t* path, WIN32_FIND_DATAW* data) {
        ++searches;
        return REAL(FindFirstFileW)(path, data);
      });
  DWORD error = kUntouched;
  EXPECT_EQ(DeleteFolderContents(L"", &error), 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(DeleteFolderContents(nullptr), 0);
  EXPECT_EQ(searches, 0);
}

// "C:" is the current folder on C:, here one below the root, while "C:\*" lists the root.
TEST(FileOperations, RefusesToDeleteABareDrive) {
  const ScratchFolder scratch;
  const std::wstring current = scratch.Folder(L"work\\cur");
  const std::wstring file = scratch.File(L"work\\cur\\file.txt", "kept");
  const CurrentFolder entered(current);
  const std::wstring drive = current.substr(0, 2);

  // Whatever lies outside the scratch folder is only recorded, never changed.
  std::vector<std::wstring> searches;
  std::vector<std::wstring> changesOutside;
  const auto outside = [&](const wchar_t* path) {
    if (std::wstring(path).starts_with(scratch.Path())) return false;
    changesOutside.emplace_back(path);
    return true;
  };
  const auto search =
      PATCH_IMPORT(ThisProgram(), FindFirstFileW, [&](const wchar_t* path, WIN32_FIND_DATAW* data) {
        searches.emplace_back(path);
        return REAL(FindFirstFileW)(path, data);
      });
  const auto deletion = PATCH_IMPORT(ThisProgram(), DeleteFileW, [&](const wchar_t* path) {
    return outside(path) ? FailWith(ERROR_ACCESS_DENIED, FALSE) : REAL(DeleteFileW)(path);
  });
  const auto removal = PATCH_IMPORT(ThisProgram(), RemoveDirectoryW, [&](const wchar_t* path) {
    return outside(path) ? FailWith(ERROR_ACCESS_DENIED, FALSE) : REAL(RemoveDirectoryW)(path);
  });
  const auto attributes =
      PATCH_IMPORT(ThisProgram(), SetFileAttributesW, [&](const wchar_t* path, DWORD value) {
        return outside(path) ? FailWith(ERROR_ACCESS_DENIED, FALSE)
                             : REAL(SetFileAttributesW)(path, value);
      });

  DWORD error = kUntouched;
  EXPECT_EQ(DeleteFolderContents(drive.c_str(), &error), 0);
  EXPECT_EQ(error, DWORD{ERROR_INVALID_PARAMETER});
  error = kUntouched;
  EXPECT_EQ(DeleteFolderTree(drive.c_str(), true, &error), 0);
  EXPECT_EQ(error, DWORD{ERROR_INVALID_PARAMETER});
  EXPECT_EQ(searches, std::vector<std::wstring>{});
  EXPECT_EQ(changesOutside, std::vector<std::wstring>{});
  EXPECT_EQ(FileBytes(file), "kept");
}

TEST(FileOperations, FailsForAFolderThatCannotBeListed) {
  const ScratchFolder scratch;
  const std::wstring tree = scratch.Folder(L"tree");
  scratch.File(L"tree\\a.txt", "a");
  const auto patch =
      PATCH_IMPORT(ThisProgram(), FindFirstFileW, [&](const wchar_t* path, WIN32_FIND_DATAW* data) {
        if (std::wstring(path).ends_with(L"\\*")) {
          return FailWith(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
        }
        return REAL(FindFirstFileW)(path, data);
      });
  DWORD error = kUntouched;
  EXPECT_EQ(DeleteFolderContents(tree.c_str(), &error), 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));

  // A folder that is not there has nothing in it.
  error = kUntouched;
  EXPECT_EQ(DeleteFolderContents(scratch.Path(L"missing").c_str(), &error), 1);
  EXPECT_EQ(error, 0u);
}

TEST(FileOperations, RemovesAJunctionAndLeavesWhatItLeadsTo) {
  const ScratchFolder scratch;
  const std::wstring tree = scratch.Folder(L"tree");
  scratch.File(L"tree\\own.txt");
  // A folder that the listing reports as a junction stands in for one; removing it moves its
  // files away, as removing a junction leaves its target's files where they are.
  const std::wstring link = scratch.Folder(L"tree\\link");
  scratch.File(L"tree\\link\\target.txt", "kept");
  const std::wstring target = scratch.Path(L"target");

  const auto remove = PATCH_IMPORT(ThisProgram(), RemoveDirectoryW, [&](const wchar_t* path) {
    if (path == link) return MoveFileW(path, target.c_str());
    return REAL(RemoveDirectoryW)(path);
  });

  WithFoldersListedAsLinks(L"link", [&] { EXPECT_EQ(DeleteFolderTree(tree.c_str(), true), 1); });
  EXPECT_FALSE(IsOnDisk(tree));
  EXPECT_EQ(FileBytes(target + L"\\target.txt"), "kept");
}

TEST(FileOperations, ReportsAFolderThatStaysAfterItsRemovalSucceeded) {
  const ScratchFolder scratch;
  const std::wstring folder = scratch.Folder(L"stays");
  const auto remove = PATCH_IMPORT(ThisProgram(), RemoveDirectoryW, [](const wchar_t*) {
    SetLastError(0);
    return TRUE;
  });
  DWORD error = kUntouched;
  EXPECT_EQ(DeleteFolderTree(folder.c_str(), true, &error), 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_EXISTS));
}

// Only a path that is not there is gone: one that cannot be looked up is a failure.
TEST(FileOperations, TellsAPathThatIsGoneFromOneThatCannotBeLookedUp) {
  const ScratchFolder scratch;
  const std::wstring path = scratch.Path(L"unseen");
  DWORD lookupError = 0;
  const auto patch =
      PATCH_IMPORT(ThisProgram(), FindFirstFileW, [&](const wchar_t* name, WIN32_FIND_DATAW* data) {
        if (std::wstring(name).starts_with(path))
          return FailWith(lookupError, INVALID_HANDLE_VALUE);
        return REAL(FindFirstFileW)(name, data);
      });
  const struct {
    DWORD lookupError;
    bool gone;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, true}, {ERROR_PATH_NOT_FOUND, true}, {ERROR_NOT_READY, false},
      {ERROR_BAD_NETPATH, false},   {ERROR_ACCESS_DENIED, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.lookupError);
    lookupError = row.lookupError;
    DWORD error = kUntouched;
    EXPECT_EQ(DeleteFolderTree(path.c_str(), true, &error), row.gone ? 1 : 0);
    EXPECT_EQ(error, row.gone ? kUntouched : row.lookupError);
    error = kUntouched;
    EXPECT_EQ(DeleteFolderContents(path.c_str(), &error), row.gone ? 1 : 0);
    EXPECT_EQ(error, row.gone ? 0 : row.lookupError);
  }
}

TEST(FileOperations, ReportsAFolderThatCannotBeLookedUpAfterItsRemoval) {
  const ScratchFolder scratch;
  const std::wstring folder = scratch.Folder(L"on a drive that goes away");
  bool away = false;
  const auto remove = PATCH_IMPORT(ThisProgram(), RemoveDirectoryW, [&](const wchar_t*) {
    away = true;
    return FailWith(ERROR_NOT_READY, FALSE);
  });
  const auto search =
      PATCH_IMPORT(ThisProgram(), FindFirstFileW, [&](const wchar_t* path, WIN32_FIND_DATAW* data) {
        return away ? FailWith(ERROR_NOT_READY, INVALID_HANDLE_VALUE)
                    : REAL(FindFirstFileW)(path, data);
      });
  const auto attributes =
      PATCH_IMPORT(ThisProgram(), GetFileAttributesExW,
                   [&](const wchar_t* path, GET_FILEEX_INFO_LEVELS level, void* data) {
                     return away ? FailWith(ERROR_NOT_READY, FALSE)
                                 : REAL(GetFileAttributesExW)(path, level, data);
                   });
  DWORD error = kUntouched;
  EXPECT_EQ(DeleteFolderTree(folder.c_str(), true, &error), 0);
  EXPECT_EQ(error, DWORD{ERROR_NOT_READY});
}

TEST(FileOperations, FailsWhenTheListingBreaksOff) {
  const ScratchFolder scratch;
  const std::wstring tree = scratch.Folder(L"tree");
  for (const wchar_t* name : {L"1", L"2", L"3", L"4"}) scratch.File(L"tree\\" + std::wstring(name));
  // The share goes away after the listing's third entry.
  int steps = 0;
  const auto patch =
      PATCH_IMPORT(ThisProgram(), FindNextFileW, [&](HANDLE search, WIN32_FIND_DATAW* data) {
        if (++steps == 3) return FailWith(ERROR_NETNAME_DELETED, FALSE);
        return REAL(FindNextFileW)(search, data);
      });
  for (const bool force : {false, true}) {
    steps = 0;
    DWORD error = kUntouched;
    EXPECT_EQ(DeleteFolderContents(tree.c_str(), &error, force), 0);
    EXPECT_EQ(error, DWORD{ERROR_NETNAME_DELETED});
  }
  steps = 0;
  DWORD error = kUntouched;
  EXPECT_EQ(DeleteFolderTree(tree.c_str(), true, &error), 0);
  EXPECT_EQ(error, DWORD{ERROR_NETNAME_DELETED});
  EXPECT_FALSE(NamesIn(tree).empty());
}

// A call that fails leaves the attributes of what stays as they were.
TEST(FileOperations, LeavesWhatStaysAsItWas) {
  const ScratchFolder scratch;
  constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  const std::wstring file = scratch.File(L"file", "x");
  const std::wstring inTree = scratch.File(L"tree\\file", "y");
  for (const std::wstring& path : {file, inTree}) {
    Require(SetFileAttributesW(path.c_str(), kKept), "set the attributes of a file");
  }
  const DWORD before = GetFileAttributesW(file.c_str());
  ASSERT_EQ(before & kKept, kKept);
  DWORD error = kUntouched;
  EXPECT_EQ(DeleteFolderTree(file.c_str(), true, &error), 0);
  EXPECT_EQ(error, DWORD{ERROR_INVALID_PARAMETER});
  EXPECT_EQ(GetFileAttributesW(file.c_str()), before);
  {
    const auto refuse = PATCH_IMPORT(ThisProgram(), DeleteFileW, [](const wchar_t*) {
      return FailWith(ERROR_ACCESS_DENIED, FALSE);
    });
    EXPECT_EQ(DeleteFolderTree(file.c_str(), true, &error, true), 0);
    EXPECT_EQ(error, DWORD{ERROR_ACCESS_DENIED});
    EXPECT_EQ(DeleteFolderTree(scratch.Path(L"tree").c_str(), true, &error), 0);
    EXPECT_EQ(error, DWORD{ERROR_ACCESS_DENIED});
  }
  EXPECT_EQ(GetFileAttributesW(file.c_str()), before);
  EXPECT_EQ(GetFileAttributesW(inTree.c_str()), before);

  // Wine keeps no read-only folders: the look-up reports one, and the attributes that the folder
  // is given are recorded.
  const std::wstring folder = scratch.Folder(L"full");
  scratch.File(L"full\\a");
  const auto search =
      PATCH_IMPORT(ThisProgram(), FindFirstFileW, [&](const wchar_t* path, WIN32_FIND_DATAW* data) {
        const HANDLE found = REAL(FindFirstFileW)(path, data);
        if (found != INVALID_HANDLE_VALUE && path == folder) {
          data->dwFileAttributes |= FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
        }
        return found;
      });
  std::vector<DWORD> given;
  const auto set =
      PATCH_IMPORT(ThisProgram(), SetFileAttributesW, [&](const wchar_t* path, DWORD attributes) {
        if (path != folder) return REAL(SetFileAttributesW)(path, attributes);
        given.push_back(attributes);
        return TRUE;
      });
  EXPECT_EQ(DeleteFolderTree(folder.c_str(), false, &error), 0);
  EXPECT_EQ(error, DWORD{ERROR_DIR_NOT_EMPTY});
  ASSERT_FALSE(given.empty());
  EXPECT_EQ(given.back(), DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN});
}

TEST(FileOperations, DeletesATreeBeyondThePathLimit) {
  const ScratchFolder scratch;
  const std::wstring tree = PathOfLength(scratch.Path(), 280);
  PutFile(tree + L"\\a", "a");
  PutFile(tree + L"\\sub\\b", "b");
  const std::wstring readOnly = tree + L"\\sub\\c";
  PutFile(readOnly, "c");
  Require(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY), "make a file read-only");
  {
    ShortPathsOnly windows;
    const auto p1 = SHORT_PATHS_ONLY(windows, FindFirstFileW, INVALID_HANDLE_VALUE);
    const auto p2 = SHORT_PATHS_ONLY(windows, GetFileAttributesExW, FALSE);
    const auto p3 = SHORT_PATHS_ONLY(windows, GetFileAttributesW, INVALID_FILE_ATTRIBUTES);
    const auto p4 = SHORT_PATHS_ONLY(windows, SetFileAttributesW, FALSE);
    const auto p5 = SHORT_PATHS_ONLY(windows, DeleteFileW, FALSE);
    const auto p6 = SHORT_PATHS_ONLY(windows, RemoveDirectoryW, FALSE);
    DWORD error = kUntouched;
    EXPECT_EQ(DeleteFolderContents((tree + L"\\sub").c_str(), &error), 1);
    EXPECT_EQ(error, 0u);
    EXPECT_TRUE(NamesIn(LR"(\\?\)" + tree + L"\\sub").empty());
    EXPECT_EQ(DeleteFolderTree(tree.c_str(), true, &error), 1);
    EXPECT_EQ(error, 0u);
  }
  EXPECT_FALSE(IsOnDisk(tree));
}

TEST(FileOperations, DeletesATreeDeeperThanTheStack) {
  const ScratchFolder scratch;
  const std::wstring contents = scratch.Folder(L"contents");
  PutFile(MakeDeepTree(contents, kDeepTreeLevels) + L"\\leaf", "x");
  const std::wstring tree = scratch.Folder(L"tree");
  PutFile(MakeDeepTree(tree, kDeepTreeLevels) + L"\\leaf", "x");
  StillGoing();

  DWORD error = kUntouched;
  int result = -1;
  RunWithLittleStack([&] { result = DeleteFolderContents(contents.c_str(), &error); });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(NamesIn(contents), std::vector<std::wstring>{});
  StillGoing();

  error = kUntouched;
  result = -1;
  RunWithLittleStack([&] { result = DeleteFolderTree(tree.c_str(), true, &error); });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(error, 0u);
  EXPECT_FALSE(IsOnDisk(tree));
}

std::vector<std::wstring> WaitingCopies(const std::wstring& folder) {
  std::vector<std::wstring> copies;
  for (const std::wstring& name : NamesIn(folder)) {
    if (name.starts_with(L"OVS") && name.ends_with(L".tmp")) copies.push_back(name);
  }
  return copies;
}

TEST(FileOperations, ReplacesAFileAtTheNextRestartInOneStep) {
  const ScratchFolder scratch;
  const std::wstring source = scratch.File(L"new.dll", "new code");
  const std::wstring target = scratch.File(L"in use.dll", "old code");
  wchar_t tempFolder[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, tempFolder), 0u);
  const std::vector<std::wstring> before = WaitingCopies(tempFolder);

  struct Move {
    std::wstring from;
    std::wstring to;
    DWORD flags;
  };
  std::vector<Move> moves;
  BOOL scheduling = TRUE;
  // The registry of restart-time moves is the machine's: nothing is really scheduled here.
  const auto patch = PATCH_IMPORT(ThisProgram(), MoveFileExW,
                                  [&](const wchar_t* from, const wchar_t* to, DWORD flags) {
                                    moves.push_back({from, to ? to : L"", flags});
                                    return scheduling ? TRUE : FailWith(ERROR_ACCESS_DENIED, FALSE);
                                  });

  EXPECT_EQ(ReplaceFileAtReboot(source.c_str(), target.c_str()), 1);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].to, target);
  EXPECT_EQ(moves[0].flags,
            static_cast<DWORD>(MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
  const std::wstring copyName = moves[0].from.substr(moves[0].from.rfind(L'\\') + 1);
  EXPECT_EQ(moves[0].from, std::wstring(tempFolder) + copyName);
  ASSERT_EQ(copyName.size(), 15u);
  EXPECT_EQ(copyName.find_first_not_of(L"0123456789ABCDEF", 3), 11u) << copyName;
  EXPECT_EQ(FileBytes(moves[0].from), "new code");
  EXPECT_EQ(FileBytes(target), "old code");
  DeleteFileW(moves[0].from.c_str());

  // A failed step schedules nothing further and leaves no copy behind.
  moves.clear();
  scheduling = FALSE;
  EXPECT_EQ(ReplaceFileAtReboot(source.c_str(), target.c_str()), 0);
  EXPECT_EQ(moves.size(), 1u);
  moves.clear();
  EXPECT_EQ(ReplaceFileAtReboot(scratch.Path(L"missing").c_str(), target.c_str()), 0);
  EXPECT_TRUE(moves.empty());
  EXPECT_EQ(WaitingCopies(tempFolder), before);
  EXPECT_EQ(FileBytes(target), "old code");
}

// The volume GUID name of the volume that holds the path.
std::wstring VolumeOf(const wchar_t* path) {
  wchar_t root[MAX_PATH] = {};
  wchar_t volume[MAX_PATH] = {};
  Require(GetVolumePathNameW(path, root, MAX_PATH) &&
              GetVolumeNameForVolumeMountPointW(root, volume, MAX_PATH),
          "find the volume of a path");
  return volume;
}

TEST(FileOperations, RefusesToReplaceAFileOnAnotherVolumeThanTheTemporaryFolder) {
  wchar_t tempFolder[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, tempFolder), 0u);
  const std::wstring tempVolume = VolumeOf(tempFolder);
  // Wine has at least C: and Z:, and gives each drive a volume of its own.
  std::wstring otherRoot;
  for (wchar_t letter = L'A'; letter <= L'Z' && otherRoot.empty(); ++letter) {
    const std::wstring root = {letter, L':', L'\\'};
    wchar_t volume[MAX_PATH] = {};
    if (GetDriveTypeW(root.c_str()) == DRIVE_FIXED &&
        GetVolumeNameForVolumeMountPointW(root.c_str(), volume, MAX_PATH) && volume != tempVolume) {
      otherRoot = root;
    }
  }
  ASSERT_FALSE(otherRoot.empty());

  const ScratchFolder scratch;
  const std::wstring source = scratch.File(L"new.dll", "new code");
  const std::vector<std::wstring> before = WaitingCopies(tempFolder);
  int moves = 0;
  const auto patch =
      PATCH_IMPORT(ThisProgram(), MoveFileExW, [&](const wchar_t*, const wchar_t*, DWORD) {
        ++moves;
        return TRUE;
      });
  // Only its name is needed: the volume is known from the drive alone.
  const std::wstring target = otherRoot + L"in use.dll";
  EXPECT_EQ(ReplaceFileAtReboot(source.c_str(), target.c_str()), 0);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_NOT_SAME_DEVICE});
  EXPECT_EQ(moves, 0);
  EXPECT_EQ(WaitingCopies(tempFolder), before);
}

}  // namespace
}  // namespace orvelline
