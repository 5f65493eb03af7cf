// File-system calls that take paths of any length in the ordinary drive form (D:\folder\file).
//
// Each wrapper calls the Windows function with the paths exactly as given. Only when that fails,
// and a path is a drive path of 260 characters or more, is the same call made once more with the
// "\\?\" form of the paths; the result and the error are then those of the second call. Nothing
// is shown and nothing is thrown, except std::bad_alloc while building a long form.
#pragma once

#include <windows.h>

#include <array>
#include <utility>

#include "core/text/wide_string.h"

namespace orvelline {

// Paths at least this long in drive form get the retry.
inline constexpr int kLongPathLength = MAX_PATH;

// True for "X:\" followed by enough characters to reach kLongPathLength. A null path, a UNC or
// device path, one that already has the prefix and one with '/' after the colon never are.
bool NeedsLongPathPrefix(const wchar_t* path);

// The "\\?\" form of a long drive path, kept in `longName`. Any other path comes back as the very
// pointer given, with `longName` untouched; null stays null.
const wchar_t* AddLongPathPrefix(cLongName& longName, const wchar_t* path);

// Makes `call(paths...)` and, when its result is `failure` and one of the paths is a long drive
// path, makes it once more with each path through AddLongPathPrefix. Other paths, null included,
// go unchanged beside it. The thread's last error is the one that the last call left.
template <class Result, class Call, class... Paths>
Result RetryWithLongPaths(Result failure, Call&& call, Paths... paths) {
  const Result first = call(paths...);
  if (first != failure || !(NeedsLongPathPrefix(paths) || ...)) return first;
  Result second;
  DWORD error;
  {
    std::array<cLongName, sizeof...(Paths)> longNames;
    second = [&]<size_t... index>(std::index_sequence<index...>) {
      return call(AddLongPathPrefix(longNames[index], paths)...);
    }(std::index_sequence_for<Paths...>{});
    error = GetLastError();
  }
  // Wiping and freeing the long forms must not hide why the call failed.
  SetLastError(error);
  return second;
}

// The modes of AccessLongPath, as the runtime's access test knows them.
enum AccessMode : int {
  kAccessExists = 0,
  kAccessWrite = 2,
  kAccessRead = 4,
  kAccessReadWrite = 6,
};

// 0 when the path exists and, for a file, may be opened as `mode` asks; -1 otherwise. A read-only
// file fails the write modes. A long folder path passes only kAccessExists.
int AccessLongPath(const wchar_t* path, int mode);

bool PathExists(const wchar_t* path);

// Fills `findData` (or a record of its own when null) for a file, a folder or a drive root. A root
// or a path that a search cannot find is described from its attributes, with an empty name.
// `error` (may be null) receives the search's error only when that fails; true when the path was
// found.
bool GetFileFindData(const wchar_t* path, WIN32_FIND_DATAW* findData = nullptr,
                     DWORD* error = nullptr);

bool IsDirectory(const wchar_t* path);

// The wrappers. Where a wrapper has an `error`, it may be null; the comment says when it is set.

// Gives `code` back through an optional error output; nothing happens for a null one.
inline void SetError(DWORD* error, DWORD code) {
  if (error) *error = code;
}

// The sharing that leaves every other opener free to read, write, rename or delete the file.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE CreateFileLong(const wchar_t* path, DWORD desiredAccess, DWORD shareMode,
                      SECURITY_ATTRIBUTES* security, DWORD creationDisposition,
                      DWORD flagsAndAttributes, HANDLE templateFile);

// `error` is set on failure only.
BOOL DeleteFileLong(const wchar_t* path, DWORD* error = nullptr);

// `target` may be null. `error` is always set, also on success.
BOOL MoveFileExLong(const wchar_t* source, const wchar_t* target, DWORD flags,
                    DWORD* error = nullptr);

// `error` is set whenever a call fails, and keeps the first call's error when the retry succeeds.
BOOL CopyFileLong(const wchar_t* source, const wchar_t* target, BOOL failIfExists,
                  DWORD* error = nullptr);

DWORD GetFileAttributesLong(const wchar_t* path);

BOOL SetFileAttributesLong(const wchar_t* path, DWORD attributes);

// The caller closes the handle with FindClose. `error` is always set; the last error is cleared
// before each call, so it is 0 on success.
HANDLE FindFirstFileLong(const wchar_t* path, WIN32_FIND_DATAW* findData, DWORD* error = nullptr);

// True for a listing's "." and "..": they name the folder itself and its parent, never one of its
// entries, whatever attributes the listing gives them.
bool IsDotsEntry(const WIN32_FIND_DATAW& entry);

// After a retry the short form is whatever Windows gives for the long form, prefix and all.
DWORD GetShortPathLong(const wchar_t* path, wchar_t* buffer, DWORD bufferSize);

// True when the folder exists afterwards, also when it was there before; a file of that name is
// no folder (ERROR_ALREADY_EXISTS). `error` is always set to the error of the last create, and
// means something only when the result is false.
bool CreateDirectoryLong(const wchar_t* path, SECURITY_ATTRIBUTES* security = nullptr,
                         DWORD* error = nullptr);

// True when the new folder exists afterwards, also when it was there before; a file of that name
// is no folder.
bool CreateDirectoryExLong(const wchar_t* templateFolder, const wchar_t* newFolder,
                           SECURITY_ATTRIBUTES* security = nullptr);

}  // namespace orvelline
