// Writing a buffer to an open file with a read-back check, writing on when the disk runs full,
// and repeating a write whose check failed.
#pragma once

#include <windows.h>

namespace orvelline {

// The results of WriteVerified and WriteVerifiedRetry.
enum WriteResult : int {
  kWritten = 0,  // also for an empty buffer, and for what fitted on a full disk
  kNoReadBackMemory = 2,
  kWriteFailed = 3,
  kReadBackFailed = 4,
  kReadBackDiffers = 5,
};

// Writes `count` bytes at the file pointer. When the disk is full, what fits goes out in pieces
// sized from the free space (WriteWhileDiskFull); the result is then kWritten with `written` below
// `count` and ERROR_DISK_FULL in `error`. With `verify` (the handle must be open for reading too)
// the bytes written are read back and compared. `written` and `error` may be null; `error` is
// always set, to 0 for an empty buffer.
int WriteVerified(HANDLE file, const void* data, DWORD count, DWORD* written = nullptr,
                  bool verify = false, DWORD* error = nullptr);

// Writes the rest of the data, from `*written` on, in pieces no larger than the free space that
// the volume at `root` reports. 1 when the disk filled up and what fitted was written (`*written`
// says how much); 0 when the free space is no reason for the write to fail, or another error
// stopped it.
int WriteWhileDiskFull(HANDLE file, const void* data, DWORD count, const wchar_t* root,
                       DWORD* written, DWORD* error = nullptr);

// WriteVerified, and while its check finds a difference, up to `retries` more times at the same
// place, verifying. kWriteFailed when the file pointer cannot be moved back for a retry.
int WriteVerifiedRetry(int retries, HANDLE file, const void* data, DWORD count,
                       DWORD* written = nullptr, bool verify = false, DWORD* error = nullptr);

}  // namespace orvelline
