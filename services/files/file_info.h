// What a file or folder is, asked by name or by handle: its paths, sizes, streams and times.
// Every path that these open or search goes through the long-path functions.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "core/memory/owned.h"
#include "core/text/wide_string.h"

namespace orvelline {

// A size that could not be found.
inline constexpr uint64_t kUnknownSize = ~uint64_t{0};

// The path of the file behind a handle, in the "\\?\" form that Windows gives, or without the
// final-path function (unless `noFallback`) as a drive path or a device path. False, with the
// buffer's text meaningless, when it cannot be found or does not fit in `size` characters. An
// empty file has no fallback.
bool GetFileNameFromHandle(HANDLE file, wchar_t* buffer, DWORD size, bool noFallback = false);

// GetFinalPathNameByHandleW, bound at run time; 0 when the system lacks it.
DWORD CallGetFinalPathNameByHandle(HANDLE file, wchar_t* buffer, DWORD size, DWORD flags);

// Appends the final path of a file or folder, in "\\?\" form, to `out` and returns where it
// starts there. Null on failure, with `out` as it was and `error` (may be null) set.
const wchar_t* GetFinalPathByName(cWCS& out, const wchar_t* path, DWORD* error = nullptr);

// kUnknownSize on failure.
uint64_t GetFileSize64(HANDLE file);
// `error` (may be null) is cleared, and set again on failure.
uint64_t GetFileSizeByName(const wchar_t* path, DWORD* error = nullptr);

// One record of a stream list, as the system lays it out.
struct FileStreamRecord {
  ULONG nextOffset;  // bytes to the next record; 0 for the last
  ULONG nameBytes;
  LARGE_INTEGER size;
  LARGE_INTEGER allocationSize;
  wchar_t name[1];  // "::$DATA" for the unnamed stream; not terminated
};
static_assert(offsetof(FileStreamRecord, nameBytes) == 4);
static_assert(offsetof(FileStreamRecord, size) == 8);
static_assert(offsetof(FileStreamRecord, allocationSize) == 16);
static_assert(offsetof(FileStreamRecord, name) == 24);

// The data streams of one file, read by QueryFileStreams and walked record by record.
class FileStreamList {
 public:
  // True when no record is left, or none was read.
  bool AtEnd() const { return end; }
  // Only while not AtEnd.
  const FileStreamRecord& Current() const { return *cursor; }
  // Moves to the next record, or to the end after the last one and at a record that would reach
  // beyond what the system wrote.
  void Next();

 private:
  friend void QueryFileStreams(FileStreamList& list, const wchar_t* path);
  // Points the cursor at the record at `offset`, or ends the walk where none fits.
  void MoveTo(size_t offset);

  HeapPtrHolder<std::byte> buffer;
  size_t bytes = 0;
  const FileStreamRecord* cursor = nullptr;
  bool end = true;
};

// Reads the stream list of a file or folder. Where the system gives none, the list is at its end.
void QueryFileStreams(FileStreamList& list, const wchar_t* path);

// What the file's data streams take on disk together; without a stream list, its size.
uint64_t GetFileStreamsSize(const wchar_t* path);

// These place the path in the string and return its length, or 0 on failure.
// `filePart` (may be null) then points at the name inside the string.
int GetFullPathWCS(const wchar_t* path, cWCS& out, wchar_t** filePart = nullptr);
int GetLongPathWCS(const wchar_t* path, cWCS& out);
int GetShortPathWCS(const wchar_t* path, cWCS& out);

bool IsSparseFile(const wchar_t* path);

// Times, attributes and size of a file or folder in one search; each out may be null. False,
// with the outs untouched, when it is not found.
bool GetFileTimesByName(const wchar_t* path, FILETIME* creation, FILETIME* lastAccess,
                        FILETIME* lastWrite, DWORD* attributes = nullptr, uint64_t* size = nullptr);

}  // namespace orvelline
