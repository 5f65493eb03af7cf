// Unique names for new files and folders, and the temporary folder.
//
// A unique name is the folder, the prefix, a counter as eight upper-case hex digits and the
// suffix: s64_0012ABCD.tmp. Each is created exclusively, so that two processes that draw the
// same counter still take different names; a name that is taken moves the counter on by one.
#pragma once

#include <windows.h>

#include "core/text/wide_string.h"

namespace orvelline {

// Creates a file, or with FILE_ATTRIBUTE_DIRECTORY in `flagsAndAttributes` a folder (like
// `templateFolder`, which may be null), under a unique name in `folder` (null or empty: the
// temporary folder, made when missing). The counter starts at `firstCounter`, or at a value of
// the clock for 0; it skips 0, so a result of 0 always is a failure.
//
// On success the name is in `path` (MAX_PATH characters, may be null) and the open handle in
// `handle`, and the counter of the name is returned. A name that would not fit in `path` is not
// made. `error` (may be null) receives the last error after each attempt.
DWORD CreateUniqueFile(const wchar_t* folder, const wchar_t* prefix, DWORD firstCounter,
                       wchar_t* path, HANDLE* handle, DWORD shareMode, DWORD flagsAndAttributes,
                       DWORD* error, const wchar_t* suffix, const wchar_t* templateFolder);

// An empty file with the suffix ".tmp", closed at once. Returns its counter, or 0.
DWORD CreateUniqueFileName(const wchar_t* folder, const wchar_t* prefix, DWORD firstCounter,
                           wchar_t* path, DWORD* error = nullptr);

// A new ".tmp" file in the temporary folder, named with the folder's short form when asked,
// open in `handle`.
bool CreateTempFileInTempDir(wchar_t* path, const wchar_t* prefix, bool shortForm, HANDLE* handle,
                             DWORD shareMode);

// The same, closed at once: the empty file stays for the caller to open by name and remove.
bool CreateTempFileName(wchar_t* path, const wchar_t* prefix, bool shortForm = false);

// The temporary folder, ending in a backslash, made when missing unless `doNotCreate`. Returns
// its length, the room needed when the buffer is too small, or 0 with the last error set.
DWORD GetTempPathMake(DWORD size, wchar_t* buffer, bool doNotCreate);

// The same into a string; 0 on failure.
int GetTempPathWCS(cWCS& out, bool doNotCreate);

// A name that does not exist, made from `path` by cutting `cut` characters off its file name
// and then varying its characters from the end with digits and letters. With `retryShorter`, a
// cut that leaves nothing tries to keep fewer characters, from all but one down to one.
bool MakeUniqueName(wchar_t* out, const wchar_t* path, int cut, bool retryShorter);

}  // namespace orvelline
