#include "services/files/raw_io.h"

#include <algorithm>
#include <cstring>

#include "core/memory/owned.h"
#include "core/memory/wipe.h"
#include "core/memory/zero_buffer.h"
#include "core/text/plain_text.h"
#include "core/text/wide_string.h"
#include "services/files/long_path.h"

namespace orvelline {
namespace {

constexpr DWORD kReadBlock = 1024;
constexpr int kReadWaits = 130;
constexpr DWORD kReadWaitMs = 100;
constexpr DWORD kCopyBlock = 65536;
// Names tried for the new file beside the one being replaced.
constexpr int kSiblingAttempts = 16;
// The longest name that a file system gives one file.
constexpr int kLongestName = 255;
// What the new file's name adds to the start of the old one's: ".", eight hex digits and ".new".
constexpr int kSiblingSuffix = 13;

void ReportLastError(DWORD* error) {
  SetError(error, GetLastError());
}

bool IsValid(HANDLE file) {
  return file && file != INVALID_HANDLE_VALUE;
}

// SetFilePointer gives its position in two halves, and a low half of all ones is a real position
// unless the call also left an error.
bool Seek(HANDLE file, int64_t distance, DWORD method, int64_t* position) {
  LONG high = static_cast<LONG>(static_cast<uint64_t>(distance) >> 32);
  SetLastError(NO_ERROR);
  const DWORD low = SetFilePointer(file, static_cast<LONG>(distance & 0xFFFFFFFF), &high, method);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
  if (position) {
    *position = static_cast<int64_t>((static_cast<uint64_t>(static_cast<DWORD>(high)) << 32) | low);
  }
  return true;
}

bool SeekFromStart(HANDLE file, int64_t offset, DWORD* error) {
  if (Seek(file, offset, FILE_BEGIN, nullptr)) return true;
  ReportLastError(error);
  return false;
}

HANDLE OpenForReading(const wchar_t* path) {
  return CreateFileLong(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE OpenForWriting(const wchar_t* path) {
  return CreateFileLong(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A new file in the same folder as `path`, so that moving it over `path` stays on one volume. Its
// name is the file's, cut where the suffix would make it longer than a name may be.
HandleHolder CreateSibling(const wchar_t* path, DWORD shareMode, cWCS& siblingPath) {
  const wchar_t* name = path;
  for (const wchar_t* c = path; *c; ++c) {
    if (*c == L'\\' || *c == L'/') name = c + 1;
  }
  const int kept = std::min(StrLenW(name), kLongestName - kSiblingSuffix);
  const int siblingStart = static_cast<int>(name - path) + kept;
  const DWORD seed = GetTickCount() ^ (GetCurrentThreadId() << 16);
  for (int attempt = 0; attempt < kSiblingAttempts; ++attempt) {
    siblingPath.Assign(path, siblingStart);
    siblingPath.AppendFormat(L".%08X.new", seed + attempt);
    HandleHolder file(CreateFileLong(siblingPath.Text(), GENERIC_WRITE, shareMode, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return HandleHolder();
}

DWORD ReplaceWhole(const wchar_t* path, const void* buffer, DWORD count, DWORD* error,
                   DWORD shareMode) {
  // Windows refuses to replace a read-only file, as creating it anew would; Wine would not.
  const DWORD attributes = GetFileAttributesLong(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    ReportLastError(error);
    return 0;
  }
  cWCS siblingPath;
  HandleHolder file = CreateSibling(path, shareMode, siblingPath);
  if (!file) {
    ReportLastError(error);
    return 0;
  }
  DWORD written = 0;
  // After a power cut the name must not lead to content that never reached the disk.
  const bool whole = WriteFile(file.Get(), buffer, count, &written, nullptr) && written == count &&
                     FlushFileBuffers(file.Get());
  DWORD failure = GetLastError();
  file.Close();
  if (whole && MoveFileExLong(siblingPath.Text(), path, MOVEFILE_REPLACE_EXISTING)) {
    return written;
  }
  if (whole) failure = GetLastError();
  DeleteFileLong(siblingPath.Text());
  SetError(error, failure);
  SetLastError(failure);
  return 0;
}

}  // namespace

int MoveFilePointer(HANDLE file, int64_t* amount, DWORD* error) {
  int64_t current = 0;
  if (!Seek(file, 0, FILE_CURRENT, &current) ||
      !Seek(file, current + *amount, FILE_BEGIN, amount)) {
    ReportLastError(error);
    return 0;
  }
  return 1;
}

int64_t SetFilePointer64(HANDLE file, int64_t distance, DWORD method) {
  int64_t position = -1;
  return Seek(file, distance, method, &position) ? position : -1;
}

int SetFileSizeHandle(HANDLE file, int64_t size, DWORD* error) {
  if (SetFilePointer64(file, size, FILE_BEGIN) == -1 || SetEndOfFile(file) != TRUE) {
    ReportLastError(error);
    return 0;
  }
  return 1;
}

int SetFileSizeByName(const wchar_t* path, int64_t size, bool flush, DWORD* error) {
  HandleHolder file(CreateFileLong(path, GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0,
                                   nullptr));
  if (!file) {
    ReportLastError(error);
    return 0;
  }
  const int result = SetFileSizeHandle(file.Get(), size, error);
  if (result && flush) FlushFileBuffers(file.Get());
  return result;
}

DWORD ReadFromFile(HANDLE file, void* buffer, DWORD count, DWORD* error) {
  if (!IsValid(file)) {
    SetLastError(ERROR_INVALID_HANDLE);
    ReportLastError(error);
    return 0;
  }
  DWORD read = 0;
  return ReadFile(file, buffer, count, &read, nullptr) ? read : 0;
}

DWORD ReadFileAt(HANDLE file, void* buffer, DWORD count, int64_t offset, DWORD* error) {
  if (!SeekFromStart(file, offset, error)) return 0;
  return ReadFromFile(file, buffer, count, error);
}

DWORD ReadFileAtPath(const wchar_t* path, void* buffer, DWORD count, int64_t offset, DWORD* error) {
  HandleHolder file(OpenForReading(path));
  if (!file) {
    ReportLastError(error);
    return kCannotOpen;
  }
  return ReadFileAt(file.Get(), buffer, count, offset, error);
}

int ReadBackLast(HANDLE file, void* buffer, DWORD count, DWORD* error) {
  FlushFileBuffers(file);
  int64_t back = -static_cast<int64_t>(count);
  if (!MoveFilePointer(file, &back, error)) return 0;
  DWORD read = 0;
  const bool whole = ReadFile(file, buffer, count, &read, nullptr) && read == count;
  ReportLastError(error);
  if (!whole) {
    // The caller's next write belongs after the bytes that were to come back.
    LastErrorKeeper keeper;
    Seek(file, back + count, FILE_BEGIN, nullptr);
  }
  return whole ? 1 : 0;
}

DWORD WriteToFile(HANDLE file, const void* buffer, DWORD count, bool append, DWORD* error) {
  if (!IsValid(file)) {
    SetLastError(ERROR_INVALID_HANDLE);
    ReportLastError(error);
    return 0;
  }
  if (append && !Seek(file, 0, FILE_END, nullptr)) {
    ReportLastError(error);
    return 0;
  }
  DWORD written = 0;
  if (!WriteFile(file, buffer, count, &written, nullptr)) {
    ReportLastError(error);
    return 0;
  }
  return written;
}

DWORD WriteFileAt(HANDLE file, const void* buffer, DWORD count, int64_t offset, DWORD* error) {
  if (!SeekFromStart(file, offset, error)) return 0;
  return WriteToFile(file, buffer, count, false, error);
}

DWORD WriteFileAtPath(const wchar_t* path, const void* buffer, DWORD count, int64_t offset,
                      DWORD* error) {
  HandleHolder file(OpenForWriting(path));
  if (!file) {
    ReportLastError(error);
    return kCannotOpen;
  }
  return WriteFileAt(file.Get(), buffer, count, offset, error);
}

DWORD WriteFileW(const wchar_t* path, const void* buffer, DWORD count, bool append, DWORD* error,
                 DWORD shareMode) {
  // An empty path would put the new file beside it into the current folder.
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    ReportLastError(error);
    return 0;
  }
  if (!append) return ReplaceWhole(path, buffer, count, error, shareMode);
  HandleHolder file(CreateFileLong(path, GENERIC_READ | GENERIC_WRITE, shareMode, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    ReportLastError(error);
    return 0;
  }
  return WriteToFile(file.Get(), buffer, count, true, error);
}

DWORD WriteFileA(const char* path, const void* buffer, DWORD count, bool append, DWORD* error,
                 DWORD shareMode) {
  const cWCSFromMbs widePath(path);
  return WriteFileW(widePath.Text(), buffer, count, append, error, shareMode);
}

int WriteLineToFile(HANDLE file, const wchar_t* text, DWORD count) {
  cWCS line(text);
  line.Append(L"\r\n");
  const DWORD characters = count < static_cast<DWORD>(line.Length()) ? count : line.Length();
  const DWORD bytes = characters * sizeof(wchar_t);
  DWORD written = 0;
  return WriteFile(file, line.Text(), bytes, &written, nullptr) && written == bytes ? 1 : 0;
}

int TruncateAndWriteBom(HANDLE file, UINT codePage) {
  static constexpr uint8_t kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
  static constexpr uint8_t kUtf16Mark[] = {0xFF, 0xFE};
  if (!Seek(file, 0, FILE_BEGIN, nullptr) || !SetEndOfFile(file)) return 0;
  if (codePage == 0) return 1;
  const bool utf8 = codePage == CP_UTF8;
  const DWORD size = utf8 ? sizeof(kUtf8Mark) : sizeof(kUtf16Mark);
  DWORD written = 0;
  return WriteFile(file, utf8 ? kUtf8Mark : kUtf16Mark, size, &written, nullptr) && written == size
             ? 1
             : 0;
}

int CreateFileWithBom(const wchar_t* path, HANDLE* file, UINT codePage) {
  HandleHolder opened(OpenForWriting(path));
  if (!opened) return 0;
  const int result = TruncateAndWriteBom(opened.Get(), codePage);
  if (file) *file = opened.Detach();
  return result;
}

int ReadAllFromHandle(HANDLE file, ByteArray& data) {
  uint8_t block[kReadBlock];
  bool dropped = false;
  int waits = 0;
  for (;;) {
    std::memset(block, 0, sizeof(block));
    DWORD read = 0;
    if (ReadFile(file, block, kReadBlock, &read, nullptr)) {
      if (read == 0) break;
      // Without memory for this block the data is incomplete; the rest is still read, so that a
      // writer on the other end of a pipe is not left blocked.
      if (!dropped && !data.Append(block, static_cast<int>(read))) dropped = true;
      continue;
    }
    const DWORD error = GetLastError();
    if (data.Count() > 0 || error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ||
        waits == kReadWaits) {
      break;
    }
    ++waits;
    Sleep(kReadWaitMs);
  }
  WipeMemory(block, sizeof(block));
  return data.Count() > 0 && !dropped ? 1 : 0;
}

int ReadWholeFile(const wchar_t* path, ByteArray& data) {
  HandleHolder file(OpenForReading(path));
  if (!file) return 0;
  return ReadAllFromHandle(file.Get(), data);
}

uint64_t CopyOpenFile(HANDLE file, const wchar_t* path) {
  int64_t position = 0;
  if (!Seek(file, 0, FILE_CURRENT, &position) || !Seek(file, 0, FILE_BEGIN, nullptr)) return 0;
  struct PositionKeeper {
    ~PositionKeeper() {
      LastErrorKeeper keeper;
      Seek(file, position, FILE_BEGIN, nullptr);
    }
    HANDLE file;
    int64_t position;
  } const keeper{file, position};

  HandleHolder copy(CreateFileLong(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  if (!copy) return 0;
  cZeroBuffer buffer;
  uint8_t* block = buffer.Reserve(kCopyBlock);
  if (!block) return 0;

  uint64_t copied = 0;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, block, kCopyBlock, &read, nullptr)) return 0;
    if (read == 0) return copied;
    DWORD written = 0;
    if (!WriteFile(copy.Get(), block, read, &written, nullptr) || written != read) return 0;
    copied += written;
  }
}

}  // namespace orvelline
