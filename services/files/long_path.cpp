#include "services/files/long_path.h"

#include <io.h>

#include <cwchar>

#include "core/memory/owned.h"
#include "core/text/plain_text.h"

namespace orvelline {

bool NeedsLongPathPrefix(const wchar_t* path) {
  // Each test stops at the terminator, so a short text is never read beyond its end.
  return path && path[0] && path[1] == L':' && path[2] == L'\\' &&
         StrLenBoundedW(path, kLongPathLength) >= kLongPathLength;
}

const wchar_t* AddLongPathPrefix(cLongName& longName, const wchar_t* path) {
  if (!NeedsLongPathPrefix(path)) return path;
  longName.Assign(LR"(\\?\)");
  longName.Append(path);
  return longName.Text();
}

int AccessLongPath(const wchar_t* path, int mode) {
  if (!path) return -1;
  // The runtime takes any other mode for a programming error and ends the process.
  mode &= kAccessReadWrite;
  if (!NeedsLongPathPrefix(path)) return _waccess(path, mode);

  WIN32_FIND_DATAW found;
  if (!SearchHolder(FindFirstFileLong(path, &found))) return -1;
  if (mode == kAccessExists) return 0;
  const DWORD access = mode & kAccessWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  const HandleHolder file(CreateFileLong(path, access, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  return file ? 0 : -1;
}

bool PathExists(const wchar_t* path) {
  return path && AccessLongPath(path, kAccessExists) == 0;
}

bool GetFileFindData(const wchar_t* path, WIN32_FIND_DATAW* findData, DWORD* error) {
  if (!path) return false;
  WIN32_FIND_DATAW ownRecord;
  if (!findData) findData = &ownRecord;

  DWORD searchError;
  if (SearchHolder(FindFirstFileLong(path, findData, &searchError))) return true;
  if (error) *error = searchError;

  // A drive root, or a folder named with a trailing backslash, is no search's answer.
  WIN32_FILE_ATTRIBUTE_DATA data;
  const auto getAttributes = [&](const wchar_t* name) {
    return GetFileAttributesExW(name, GetFileExInfoStandard, &data);
  };
  if (RetryWithLongPaths(FALSE, getAttributes, path)) {
    *findData = {};
    findData->dwFileAttributes = data.dwFileAttributes;
    findData->ftCreationTime = data.ftCreationTime;
    findData->ftLastAccessTime = data.ftLastAccessTime;
    findData->ftLastWriteTime = data.ftLastWriteTime;
    findData->nFileSizeHigh = data.nFileSizeHigh;
    findData->nFileSizeLow = data.nFileSizeLow;
    return true;
  }

  if (!PathExists(path)) return false;
  const int length = StrLenBoundedW(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH || path[length - 1] != L'\\') return false;
  wchar_t withoutBackslash[MAX_PATH];
  std::wmemcpy(withoutBackslash, path, length - 1);
  withoutBackslash[length - 1] = 0;
  if (SearchHolder(FindFirstFileLong(withoutBackslash, findData))) return true;
  *findData = {};
  findData->dwFileAttributes = GetFileAttributesLong(withoutBackslash);
  return findData->dwFileAttributes != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const wchar_t* path) {
  WIN32_FIND_DATAW found;
  return GetFileFindData(path, &found) && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

HANDLE CreateFileLong(const wchar_t* path, DWORD desiredAccess, DWORD shareMode,
                      SECURITY_ATTRIBUTES* security, DWORD creationDisposition,
                      DWORD flagsAndAttributes, HANDLE templateFile) {
  return RetryWithLongPaths(
      INVALID_HANDLE_VALUE,
      [&](const wchar_t* name) {
        return CreateFileW(name, desiredAccess, shareMode, security, creationDisposition,
                           flagsAndAttributes, templateFile);
      },
      path);
}

BOOL DeleteFileLong(const wchar_t* path, DWORD* error) {
  const BOOL deleted = RetryWithLongPaths(FALSE, DeleteFileW, path);
  if (!deleted && error) *error = GetLastError();
  return deleted;
}

BOOL MoveFileExLong(const wchar_t* source, const wchar_t* target, DWORD flags, DWORD* error) {
  const BOOL moved = RetryWithLongPaths(
      FALSE, [&](const wchar_t* from, const wchar_t* to) { return MoveFileExW(from, to, flags); },
      source, target);
  if (error) *error = GetLastError();
  return moved;
}

BOOL CopyFileLong(const wchar_t* source, const wchar_t* target, BOOL failIfExists, DWORD* error) {
  return RetryWithLongPaths(
      FALSE,
      [&](const wchar_t* from, const wchar_t* to) {
        const BOOL copied = CopyFileW(from, to, failIfExists);
        if (!copied && error) *error = GetLastError();
        return copied;
      },
      source, target);
}

DWORD GetFileAttributesLong(const wchar_t* path) {
  return RetryWithLongPaths(INVALID_FILE_ATTRIBUTES, GetFileAttributesW, path);
}

BOOL SetFileAttributesLong(const wchar_t* path, DWORD attributes) {
  return RetryWithLongPaths(
      FALSE, [&](const wchar_t* name) { return SetFileAttributesW(name, attributes); }, path);
}

HANDLE FindFirstFileLong(const wchar_t* path, WIN32_FIND_DATAW* findData, DWORD* error) {
  const HANDLE search = RetryWithLongPaths(
      INVALID_HANDLE_VALUE,
      [&](const wchar_t* name) {
        SetLastError(0);
        return FindFirstFileW(name, findData);
      },
      path);
  if (error) *error = GetLastError();
  return search;
}

bool IsDotsEntry(const WIN32_FIND_DATAW& entry) {
  const wchar_t* name = entry.cFileName;
  return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

DWORD GetShortPathLong(const wchar_t* path, wchar_t* buffer, DWORD bufferSize) {
  return RetryWithLongPaths(
      DWORD{0}, [&](const wchar_t* name) { return GetShortPathNameW(name, buffer, bufferSize); },
      path);
}

bool CreateDirectoryLong(const wchar_t* path, SECURITY_ATTRIBUTES* security, DWORD* error) {
  RetryWithLongPaths(
      FALSE, [&](const wchar_t* name) { return CreateDirectoryW(name, security); }, path);
  if (error) *error = GetLastError();
  return IsDirectory(path);
}

bool CreateDirectoryExLong(const wchar_t* templateFolder, const wchar_t* newFolder,
                           SECURITY_ATTRIBUTES* security) {
  // Success is judged by the folder being there, so one that already existed counts too.
  return RetryWithLongPaths(
      false,
      [&](const wchar_t* from, const wchar_t* to) {
        CreateDirectoryExW(from, to, security);
        return IsDirectory(newFolder);
      },
      templateFolder, newFolder);
}

}  // namespace orvelline
