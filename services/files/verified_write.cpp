#include "services/files/verified_write.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/binding/kernel_functions.h"
#include "core/memory/zero_buffer.h"
#include "services/files/file_info.h"
#include "services/files/raw_io.h"
#include "services/files/volumes.h"

namespace orvelline {
namespace {

// What an empty file gets first when the disk is full.
constexpr DWORD kFirstBlock = 4096;
constexpr DWORD kSmallestPiece = 4096;
constexpr int kDiskFullPasses = 17;

const uint8_t* Bytes(const void* data) {
  return static_cast<const uint8_t*>(data);
}

// The free space available to the caller, or false when the volume does not say.
bool FreeSpace(const wchar_t* root, uint64_t& free) {
  ULARGE_INTEGER available{};
  if (!CallGetDiskFreeSpaceEx(root, &available, nullptr, nullptr)) return false;
  free = available.QuadPart;
  return true;
}

// After a write that failed for want of space: a first block for an empty file, then the rest in
// pieces that fit. False when none of that could be done.
bool WriteIntoFullDisk(HANDLE file, const void* data, DWORD count, DWORD& written, DWORD& error) {
  if (error != ERROR_DISK_FULL && error != ERROR_ALREADY_EXISTS) return false;
  DWORD sizeHigh = 0;
  if (GetFileSize(file, &sizeHigh) == 0 && sizeHigh == 0) {
    const DWORD block = std::min(count, kFirstBlock);
    if (!WriteFile(file, data, block, &written, nullptr)) {
      error = GetLastError();
      return false;
    }
    if (written == count) return true;
  }
  wchar_t path[MAX_PATH + 1] = {};
  wchar_t root[MAX_PATH] = {};
  if (!GetFileNameFromHandle(file, path, MAX_PATH) || !GetRootFolder(root, path, false)) {
    return false;
  }
  return WriteWhileDiskFull(file, data, count, root, &written, &error) == 1;
}

}  // namespace

int WriteVerified(HANDLE file, const void* data, DWORD count, DWORD* written, bool verify,
                  DWORD* error) {
  DWORD ownWritten = 0;
  DWORD ownError = 0;
  if (!written) written = &ownWritten;
  if (!error) error = &ownError;

  *written = 0;
  SetLastError(NO_ERROR);
  const BOOL wrote = WriteFile(file, data, count, written, nullptr);
  *error = GetLastError();
  if (!wrote && !WriteIntoFullDisk(file, data, count, *written, *error)) return kWriteFailed;

  if (count == 0) {
    *error = 0;
    return kWritten;
  }
  // Nothing of a buffer that had something in it went out.
  if (*written == 0) return kWriteFailed;
  if (!verify) return kWritten;

  cZeroBuffer readBack;
  uint8_t* back = readBack.Reserve(static_cast<int>(*written));
  if (!back) return kNoReadBackMemory;
  // A success must not hide that a full disk took only part of the data.
  DWORD readError = 0;
  if (!ReadBackLast(file, back, *written, &readError)) {
    *error = readError;
    return kReadBackFailed;
  }
  return std::memcmp(back, data, *written) == 0 ? kWritten : kReadBackDiffers;
}

int WriteWhileDiskFull(HANDLE file, const void* data, DWORD count, const wchar_t* root,
                       DWORD* written, DWORD* error) {
  DWORD ownError = 0;
  if (!error) error = &ownError;
  bool lastWriteWorked = false;
  for (int pass = 0; pass < kDiskFullPasses; ++pass) {
    uint64_t free = 0;
    if (!FreeSpace(root, free)) return lastWriteWorked ? 1 : 0;
    DWORD piece = static_cast<DWORD>(free);
    if (piece == 0) piece = kSmallestPiece;
    // The space is there, so a full disk is not what stops the write.
    if (piece >= count - *written) return 0;

    DWORD wrote = 0;
    if (WriteFile(file, Bytes(data) + *written, piece, &wrote, nullptr)) {
      *written += wrote;
      lastWriteWorked = true;
      continue;
    }
    lastWriteWorked = false;
    *error = GetLastError();
    if (*error != ERROR_DISK_FULL) return 0;
    if (!FreeSpace(root, free) || free == 0) return 1;
  }
  *error = ERROR_DISK_FULL;
  return 1;
}

int WriteVerifiedRetry(int retries, HANDLE file, const void* data, DWORD count, DWORD* written,
                       bool verify, DWORD* error) {
  DWORD ownWritten = 0;
  if (!written) written = &ownWritten;
  int result = WriteVerified(file, data, count, written, verify, error);
  for (int retry = 0; retry < retries && result == kReadBackDiffers; ++retry) {
    // Back over what the last try actually wrote, which on a full disk is less than the count.
    int64_t back = -static_cast<int64_t>(*written);
    if (!MoveFilePointer(file, &back, error)) return kWriteFailed;
    result = WriteVerified(file, data, count, written, true, error);
  }
  return result;
}

}  // namespace orvelline
