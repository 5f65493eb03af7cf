#include "services/files/file_operations.h"

#include "core/binding/bound_function.h"
#include "core/memory/owned.h"
#include "core/text/wide_string.h"
#include "services/files/long_path.h"
#include "services/files/paths.h"
#include "services/files/temp_names.h"

namespace orvelline {
namespace {

using CopyFileEx = BoundFunction<kKernelLibrary, "CopyFileExW", decltype(::CopyFileExW)>;

// Only these say that a path is not there; a drive that is not ready, a share that is offline or
// a parent that may not be read leave it unknown.
bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The attributes that SetFileAttributesW takes; the others are the file system's own.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

BOOL SetSettableAttributes(const wchar_t* path, DWORD attributes) {
  attributes &= kSettableAttributes;
  return SetFileAttributesLong(path, attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
}

// Lifts the read-only attribute that would refuse a deletion, for the life of the object, and then
// puts the attributes back unless the entry went: what a deletion leaves, it leaves as it was.
class ReadOnlyLifted {
 public:
  ReadOnlyLifted(const wchar_t* entryPath, DWORD entryAttributes)
      : path(entryPath), attributes(entryAttributes) {
    lifted = (attributes & FILE_ATTRIBUTE_READONLY) &&
             SetSettableAttributes(path, attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  ReadOnlyLifted(const ReadOnlyLifted&) = delete;
  ReadOnlyLifted& operator=(const ReadOnlyLifted&) = delete;
  ~ReadOnlyLifted() {
    if (!lifted || gone) return;
    LastErrorKeeper keeper;
    SetSettableAttributes(path, attributes);
  }

  void Gone() { gone = true; }

 private:
  const wchar_t* path;
  DWORD attributes;
  bool lifted = false;
  bool gone = false;
};

// Deletes one entry of a folder's listing, a subfolder with all it holds. 0, or why it stayed.
DWORD DeleteListedEntry(const cWCS& folderPrefix, const WIN32_FIND_DATAW& entry, bool force) {
  cWCS path(folderPrefix);
  path.Append(entry.cFileName);
  if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    DWORD error = 0;
    if (DeleteFolderTree(path.Text(), true, &error, force)) return 0;
    return error ? error : ERROR_DIR_NOT_EMPTY;
  }
  ReadOnlyLifted writable(path.Text(), entry.dwFileAttributes);
  DWORD error = 0;
  if (!DeleteFileLong(path.Text(), &error)) return error;
  writable.Gone();
  return 0;
}

// A bare drive is refused as the empty path is: listing "D:\*" would show the drive's root, while
// the removals would act on the drive's current folder.
int RefuseFolder(DWORD* error) {
  SetLastError(ERROR_INVALID_PARAMETER);
  SetError(error, ERROR_INVALID_PARAMETER);
  return 0;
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
  if (IsBareDrive(folder)) return 1;
  if (AccessLongPath(folder, kAccessExists) == 0) {
    if (IsDirectory(folder)) return 1;
    // A file stands where the folder should be.
    SetLastError(ERROR_ALREADY_EXISTS);
    SetError(error, ERROR_ALREADY_EXISTS);
    return 0;
  }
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
  if (!folder || !*folder || IsBareDrive(folder)) return RefuseFolder(error);
  cWCS prefix(folder);
  if (prefix.GetAtFromEnd(0) != L'\\') prefix.Append(L'\\');
  cWCS search(prefix);
  search.Append(L'*');

  WIN32_FIND_DATAW entry{};
  DWORD listError = 0;
  const SearchHolder listing(FindFirstFileLong(search.Text(), &entry, &listError));
  if (!listing) {
    // An empty listing, a folder that is not there and a file have nothing in them; any other
    // folder that cannot be listed fails.
    WIN32_FIND_DATAW found;
    DWORD lookupError = 0;
    DWORD failure = 0;
    if (listError != ERROR_FILE_NOT_FOUND) {
      if (GetFileFindData(folder, &found, &lookupError)) {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) failure = listError;
      } else if (!IsMissing(lookupError)) {
        failure = lookupError;
      }
    }
    SetError(error, failure);
    if (failure) SetLastError(failure);
    return failure ? 0 : 1;
  }

  DWORD levelError = 0;
  for (;;) {
    if (!IsDotsEntry(entry)) {
      if (const DWORD failure = DeleteListedEntry(prefix, entry, force)) levelError = failure;
      if (levelError && !force) break;
    }
    if (!FindNextFileW(listing.Get(), &entry)) {
      // A listing that breaks off leaves entries that it never showed.
      if (const DWORD end = GetLastError(); end != ERROR_NO_MORE_FILES) levelError = end;
      break;
    }
  }

  SetError(error, levelError);
  return levelError == 0 ? 1 : 0;
}

int DeleteFolderTree(const wchar_t* path, bool withContents, DWORD* error, bool force) {
  if (IsBareDrive(path)) return RefuseFolder(error);
  WIN32_FIND_DATAW found{};
  DWORD lookupError = 0;
  if (!GetFileFindData(path, &found, &lookupError)) {
    if (IsMissing(lookupError)) return 1;
    SetError(error, lookupError);
    SetLastError(lookupError);
    return 0;
  }

  if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    if (!force) {
      SetError(error, ERROR_INVALID_PARAMETER);
      return 0;
    }
    ReadOnlyLifted writable(path, found.dwFileAttributes);
    DWORD deleteError = 0;
    if (!DeleteFileLong(path, &deleteError)) {
      SetError(error, deleteError);
      return 0;
    }
    writable.Gone();
    SetError(error, ERROR_INVALID_PARAMETER);
    return 1;
  }

  // What a junction or folder link holds belongs to its target.
  const bool isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (withContents && !isLink && !DeleteFolderContents(path, error, force)) return 0;

  ReadOnlyLifted writable(path, found.dwFileAttributes);
  const BOOL removed = RetryWithLongPaths(
      FALSE, [](const wchar_t* folder) { return RemoveDirectoryW(folder); }, path);
  DWORD code = removed ? 0 : GetLastError();
  int result = 0;
  if (GetFileFindData(path, nullptr, &lookupError)) {
    if (removed) code = ERROR_FILE_EXISTS;
  } else if (IsMissing(lookupError)) {
    writable.Gone();
    result = 1;
  } else if (removed) {
    // Removed, as far as the system said, but whether it is gone cannot be seen.
    code = lookupError;
  }
  SetError(error, code);
  return result;
}

}  // namespace orvelline
