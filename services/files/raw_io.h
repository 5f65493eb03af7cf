// Byte-level file access: reads and writes by handle, at an offset or by path, the file pointer
// and size, byte-order marks, reading a file or pipe to its end, and copying an open file.
//
// Where a function has an `error`, it may be null; it receives the Windows error of the failing
// step and is left untouched on success unless the comment says otherwise. A file that a function
// opens is closed again on every path. Nothing is shown and nothing is thrown.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/memory/array.h"

namespace orvelline {

// Returned by the by-path functions when the file cannot be opened.
inline constexpr DWORD kCannotOpen = 0xFFFFFFFF;

// Moves the pointer by `*amount` from where it stands and, on success, stores the new absolute
// position there. A position before the start fails. 1, or 0 with `*amount` unchanged.
int MoveFilePointer(HANDLE file, int64_t* amount, DWORD* error = nullptr);

// `method` is FILE_BEGIN, FILE_CURRENT or FILE_END. The new position, or -1 on failure.
int64_t SetFilePointer64(HANDLE file, int64_t distance, DWORD method);

// Sets the end of the file at `size`. 1, or 0.
int SetFileSizeHandle(HANDLE file, int64_t size, DWORD* error = nullptr);
// The same by path; a missing file is made. With `flush` the buffers go to disk before closing.
int SetFileSizeByName(const wchar_t* path, int64_t size, bool flush, DWORD* error = nullptr);

// The bytes read, 0 on failure. `error` is set for an invalid handle, not for a failed read.
DWORD ReadFromFile(HANDLE file, void* buffer, DWORD count, DWORD* error = nullptr);
// Reads from `offset` bytes after the start. The bytes read, 0 on failure.
DWORD ReadFileAt(HANDLE file, void* buffer, DWORD count, int64_t offset, DWORD* error = nullptr);
// The same by path. A missing file is made, empty, and reads as 0 bytes; kCannotOpen when the
// file cannot be opened.
DWORD ReadFileAtPath(const wchar_t* path, void* buffer, DWORD count, int64_t offset,
                     DWORD* error = nullptr);
// Flushes, steps back `count` bytes and reads them again. 1 when all of them came back, else 0;
// the file pointer is where it was in both cases. `error` always receives the last error.
int ReadBackLast(HANDLE file, void* buffer, DWORD count, DWORD* error = nullptr);

// With `append` the data goes after the file's end. The bytes written, 0 on failure.
DWORD WriteToFile(HANDLE file, const void* buffer, DWORD count, bool append,
                  DWORD* error = nullptr);
DWORD WriteFileAt(HANDLE file, const void* buffer, DWORD count, int64_t offset,
                  DWORD* error = nullptr);
// The same by path; a missing file is made. kCannotOpen when the file cannot be opened.
DWORD WriteFileAtPath(const wchar_t* path, const void* buffer, DWORD count, int64_t offset,
                      DWORD* error = nullptr);

// Writes the buffer as the whole new content of the file, or appends it with `append`. Without
// `append` the data goes into a new file beside the old one, which replaces it only once every
// byte is written and on the disk: a failure leaves the old content as it was. `shareMode` is the
// file's while it is open. The bytes written, 0 on failure; a null or empty path fails with
// ERROR_INVALID_PARAMETER.
DWORD WriteFileW(const wchar_t* path, const void* buffer, DWORD count, bool append,
                 DWORD* error = nullptr, DWORD shareMode = 0);
// The path is char text in the text code page.
DWORD WriteFileA(const char* path, const void* buffer, DWORD count, bool append,
                 DWORD* error = nullptr, DWORD shareMode = 0);

// Writes the text and CRLF as UTF-16, without a mark; or only the first `count` characters of
// that line. 1 when every byte went out, else 0.
int WriteLineToFile(HANDLE file, const wchar_t* text, DWORD count = 0xFFFFFFFF);

// Empties the file and writes the mark of the code page: EF BB BF for 65001, FF FE for any other,
// none for 0. 1, or 0.
int TruncateAndWriteBom(HANDLE file, UINT codePage);
// Opens or makes the file and does the same. The open handle goes to `file` when it is not
// null (the caller closes it, also after a failure), else it is closed. 0 when it cannot be opened.
int CreateFileWithBom(const wchar_t* path, HANDLE* file, UINT codePage);

// Appends everything that can be read from a file or a pipe to `data`. The data ends at the end
// of the file, when the pipe's writer closes it, or at the first failed read once some data has
// come. Without any, other failed reads are tried again every 100 ms, 130 times at most. 1 when
// `data` holds bytes afterwards and no block was lost for want of memory, else 0.
int ReadAllFromHandle(HANDLE file, ByteArray& data);
// The same by path; a missing file is made. 0 when it cannot be opened.
int ReadWholeFile(const wchar_t* path, ByteArray& data);

// Copies the whole of the open file, from its first byte, into a new file at `path`, which must
// not exist. The file's pointer is where it was afterwards. The bytes copied, or 0 when anything
// failed (the new file then stays as far as it got).
uint64_t CopyOpenFile(HANDLE file, const wchar_t* path);

}  // namespace orvelline
