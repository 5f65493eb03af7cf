#include "services/files/file_operations.h"

#include <cwchar>

#include "core/binding/bound_function.h"
#include "core/memory/owned.h"
#include "core/text/wide_string.h"
#include "services/files/long_path.h"
#include "services/files/paths.h"
#include "services/files/temp_names.h"

namespace orvelline {
namespace {

using CopyFileEx = BoundFunction<kKernelLibrary, "CopyFileExW", decltype(::CopyFileExW)>;

bool IsDots(const wchar_t* name) {
  return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0;
}

// Deletes one entry of a folder's listing, a subfolder with all it holds. 0, or why it stayed.
DWORD DeleteListedEntry(const cWCS& folderPrefix, const WIN32_FIND_DATAW& entry, bool force) {
  cWCS path(folderPrefix);
  path.Append(entry.cFileName);
  if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    DWORD error = 0;
    if (DeleteFolderTree(path.Text(), true, &error, force)) return 0;
    return error ? error : ERROR_DIR_NOT_EMPTY;
  }
  if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
    SetFileAttributesLong(path.Text(), FILE_ATTRIBUTE_NORMAL);
  }
  DWORD error = 0;
  return DeleteFileLong(path.Text(), &error) ? 0 : error;
}

}  // namespace

BOOL CopyFileExLong(const wchar_t* source, const wchar_t* target, LPPROGRESS_ROUTINE progress,
                    void* progressData, BOOL* cancel, DWORD flags) {
  if (CopyFileEx::Binding().getLastError() == CDll::kBound) {
    return CopyFileEx::Call(source, target, progress, progressData, cancel, flags);
  }
  return CopyFileLong(source, target, (flags & COPY_FILE_FAIL_IF_EXISTS) != 0);
}

int ReplaceFileAtReboot(const wchar_t* source, const wchar_t* target) {
  wchar_t folder[MAX_PATH] = {};
  const DWORD folderLength = GetTempPathMake(MAX_PATH, folder, false);
  if (folderLength == 0 || folderLength >= MAX_PATH) return 0;
  wchar_t copy[MAX_PATH] = {};
  if (!CreateUniqueFileName(folder, L"OVS", 0, copy)) return 0;
  // A separate deletion of the target could be carried out without the rename that was to
  // follow it; one replacing rename cannot.
  if (!CopyFileLong(source, copy, FALSE) ||
      !MoveFileExLong(copy, target, MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING)) {
    LastErrorKeeper keeper;
    DeleteFileLong(copy);
    return 0;
  }
  return 1;
}

int CreateFolderTree(const wchar_t* folder, DWORD* error) {
  if (!folder) return 0;
  if (wcslen(folder) == 2 && folder[1] == L':') return 1;
  if (AccessLongPath(folder, kAccessExists) == 0) return 1;
  const DWORD missing = GetLastError();
  SetError(error, missing);
  if (missing == ERROR_BAD_NETPATH || missing == ERROR_BAD_PATHNAME) return 0;

  wchar_t parent[MAX_PATH] = {};
  wchar_t name[MAX_PATH] = {};
  if (SplitPathAt(folder, parent, name) == 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    SetError(error, ERROR_PATH_NOT_FOUND);
    return 0;
  }
  CreateFolderTree(parent);
  DWORD created = 0;
  const bool exists = CreateDirectoryLong(folder, nullptr, &created);
  SetError(error, created);
  return exists ? 1 : 0;
}

int EnsureParentFolder(const wchar_t* path) {
  cWCS folder;
  SplitPath(path, &folder, nullptr);
  if (AccessLongPath(folder.Text(), kAccessExists) == 0) return 1;
  return CreateFolderTree(folder.Text());
}

HANDLE CreateFileMakeDirs(const wchar_t* path, DWORD desiredAccess, DWORD shareMode,
                          SECURITY_ATTRIBUTES* security, DWORD creationDisposition,
                          DWORD flagsAndAttributes, HANDLE templateFile, DWORD* error) {
  const auto create = [&] {
    return CreateFileLong(path, desiredAccess, shareMode, security, creationDisposition,
                          flagsAndAttributes, templateFile);
  };
  HANDLE file = create();
  if (file != INVALID_HANDLE_VALUE) return file;
  SetError(error, GetLastError());
  cWCS folder;
  SplitPath(path, &folder, nullptr);
  if (!folder.IsEmpty()) {
    const DWORD failure = GetLastError();
    if (AccessLongPath(folder.Text(), kAccessExists) != 0 && CreateFolderTree(folder.Text())) {
      file = create();
    } else {
      SetLastError(failure);
    }
  }
  SetError(error, GetLastError());
  return file;
}

int DeleteFolderContents(const wchar_t* folder, DWORD* error, bool force) {
  // An empty path would list the root of the current drive.
  if (!folder || !*folder) {
    SetLastError(ERROR_INVALID_PARAMETER);
    SetError(error, ERROR_INVALID_PARAMETER);
    return 0;
  }
  cWCS prefix(folder);
  if (prefix.GetAtFromEnd(0) != L'\\') prefix.Append(L'\\');
  cWCS search(prefix);
  search.Append(L'*');

  WIN32_FIND_DATAW entry{};
  DWORD listError = 0;
  const SearchHolder listing(FindFirstFileLong(search.Text(), &entry, &listError));
  if (!listing) {
    // What is not there has nothing in it; a folder that is there but cannot be listed fails.
    const bool unreadable = listError != ERROR_FILE_NOT_FOUND && IsDirectory(folder);
    SetError(error, unreadable ? listError : 0);
    return unreadable ? 0 : 1;
  }

  DWORD levelError = 0;
  do {
    if (IsDots(entry.cFileName)) continue;
    if (const DWORD failure = DeleteListedEntry(prefix, entry, force)) levelError = failure;
    if (levelError && !force) break;
  } while (FindNextFileW(listing.Get(), &entry));

  SetError(error, levelError);
  return levelError == 0 ? 1 : 0;
}

int DeleteFolderTree(const wchar_t* path, bool withContents, DWORD* error, bool force) {
  WIN32_FIND_DATAW found{};
  if (!GetFileFindData(path, &found)) return 1;
  if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
    SetFileAttributesLong(path, FILE_ATTRIBUTE_NORMAL);
  }

  if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DWORD code = ERROR_INVALID_PARAMETER;
    int result = 0;
    if (force) {
      DWORD deleteError = 0;
      result = DeleteFileLong(path, &deleteError) ? 1 : 0;
      if (!result) code = deleteError;
    }
    SetError(error, code);
    return result;
  }

  // What a junction or folder link holds belongs to its target.
  const bool isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (withContents && !isLink && !DeleteFolderContents(path, error, force)) return 0;

  const BOOL removed = RetryWithLongPaths(
      FALSE, [](const wchar_t* folder) { return RemoveDirectoryW(folder); }, path);
  DWORD code = removed ? 0 : GetLastError();
  int result = 1;
  if (GetFileFindData(path)) {
    result = 0;
    if (removed) code = ERROR_FILE_EXISTS;
  }
  SetError(error, code);
  return result;
}

}  // namespace orvelline
