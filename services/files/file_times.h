// Taking a file's times and attributes before it is changed and putting them back afterwards,
// comparing last-write times, and the by-name forms of the extended file-information calls.
#pragma once

#include <windows.h>

#include <cstdint>

namespace orvelline {

struct FileTimesSnapshot {
  FILETIME creation;
  FILETIME lastAccess;
  FILETIME lastWrite;
  DWORD attributes;
  // Times and attributes in one record, when the extended call could read them.
  FILE_BASIC_INFO basicInfo;
  uint8_t basicInfoSaved;
  // The thread's last error after the snapshot was taken.
  DWORD lastError;
};

// GetFileInformationByHandleEx on the file opened for reading (shared for reading). 1 on success;
// 0 when the call fails, the system lacks it or the file cannot be opened.
int GetFileInfoByNameEx(const wchar_t* path, FILE_INFO_BY_HANDLE_CLASS infoClass, void* buffer,
                        DWORD size);

// SetFileInformationByHandle on the file opened for reading and writing. 1 on success, else 0.
int SetFileInfoByName(const wchar_t* path, FILE_INFO_BY_HANDLE_CLASS infoClass, void* buffer,
                      DWORD size);

// Sets the times that are not null, on a file or a folder. SetFileTime's result, or 0 when the
// path is null or cannot be opened.
BOOL SetFileTimesByName(const wchar_t* path, const FILETIME* creation, const FILETIME* lastAccess,
                        const FILETIME* lastWrite);

// 1 when the times and attributes were read, else 0.
int SaveFileTimes(FileTimesSnapshot& snapshot, const wchar_t* path);

// Puts the snapshot's times and attributes back: in one call where the snapshot holds the basic
// record and the file can take it (1), else through the times and then the attributes (the result
// of setting the times).
int RestoreFileTimes(const FileTimesSnapshot& snapshot, const wchar_t* path);

// 1 when the first is later, -1 when it is earlier, 0 when they are equal.
int CompareFileTimes(const FILETIME& first, const FILETIME& second);

// CompareFileTimes of the two files' last-write times; -100 when the first is not found, 100 when
// the second is not. `bothFound` (may be null) tells whether both were found.
int CompareFileModTimes(const wchar_t* first, const wchar_t* second, bool* bothFound = nullptr);

}  // namespace orvelline
