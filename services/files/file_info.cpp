#include "services/files/file_info.h"

#include <psapi.h>
#include <winternl.h>

#include <cstdlib>
#include <cwchar>

#include "core/binding/bound_function.h"
#include "services/files/long_path.h"
#include "services/files/paths.h"
#include "services/files/volumes.h"

namespace orvelline {
namespace {

using FinalPathName = BoundFunction<kKernelLibrary, "GetFinalPathNameByHandleW",
                                    decltype(::GetFinalPathNameByHandleW)>;
using MappedFileName =
    BoundFunction<"Psapi.dll", "GetMappedFileNameW", decltype(::GetMappedFileNameW)>;
using QueryInformationFile =
    BoundFunction<"ntdll.dll", "NtQueryInformationFile", decltype(::NtQueryInformationFile)>;

using ViewHolder = Holder<void*, UnmapViewOfFile>;

constexpr FILE_INFORMATION_CLASS kFileStreamInformation = static_cast<FILE_INFORMATION_CLASS>(22);
constexpr NTSTATUS kStatusBufferOverflow = static_cast<NTSTATUS>(0x80000005);
constexpr ULONG kStreamListStep = 16384;

uint64_t SizeOf(DWORD high, DWORD low) {
  return (uint64_t{high} << 32) | low;
}

// The path of a file's first byte as the memory manager names it: a device path.
bool MappedName(HANDLE file, wchar_t* buffer, DWORD size) {
  if (MappedFileName::Binding().getLastError() != CDll::kBound) return false;
  const HandleHolder mapping(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 1, nullptr));
  if (!mapping) return false;
  const ViewHolder view(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 1));
  if (!view) return false;
  const DWORD length = MappedFileName::Call(GetCurrentProcess(), view.Get(), buffer, size);
  // A name that fills the buffer may have been cut.
  return length > 0 && length < size - 1;
}

}  // namespace

DWORD CallGetFinalPathNameByHandle(HANDLE file, wchar_t* buffer, DWORD size, DWORD flags) {
  return FinalPathName::Call(file, buffer, size, flags);
}

bool GetFileNameFromHandle(HANDLE file, wchar_t* buffer, DWORD size, bool noFallback) {
  if (!buffer || size == 0) return false;
  // A path that does not fit comes back as the room it needs, which is no success.
  const DWORD length = CallGetFinalPathNameByHandle(file, buffer, size, 0);
  if (length > 0 && length < size) return true;
  if (noFallback) return false;

  wchar_t devicePath[2 * MAX_PATH];
  if (!MappedName(file, devicePath, std::size(devicePath))) return false;
  if (DevicePathToDosPath(buffer, static_cast<int>(size), devicePath)) return true;
  const size_t deviceLength = std::wcslen(devicePath);
  if (deviceLength >= size) return false;
  std::wmemcpy(buffer, devicePath, deviceLength + 1);
  return true;
}

const wchar_t* GetFinalPathByName(cWCS& out, const wchar_t* path, DWORD* error) {
  const HandleHolder file(CreateFileLong(path, READ_CONTROL, kShareAll, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  const DWORD needed = file ? CallGetFinalPathNameByHandle(file.Get(), nullptr, 0, 0) : 0;
  if (needed == 0) {
    if (error) *error = GetLastError();
    return nullptr;
  }
  const int start = out.Length();
  wchar_t* room = needed < INT_MAX - 1 ? out.AppendSpace(static_cast<int>(needed) + 1) : nullptr;
  const DWORD length = room ? CallGetFinalPathNameByHandle(file.Get(), room, needed + 1, 0) : 0;
  if (length == 0 || length > needed) {
    if (error) *error = length ? ERROR_INSUFFICIENT_BUFFER : GetLastError();
    out.SetLength(start);
    return nullptr;
  }
  out.SetLength(static_cast<int>(room - out.Data()) + static_cast<int>(length));
  return out.Text() + (room - out.Data());
}

uint64_t GetFileSize64(HANDLE file) {
  DWORD high = 0;
  // A size whose low part is all ones is told from a failure by the last error alone.
  SetLastError(NO_ERROR);
  const DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return kUnknownSize;
  return SizeOf(high, low);
}

uint64_t GetFileSizeByName(const wchar_t* path, DWORD* error) {
  if (error) *error = 0;
  if (!path) {
    if (error) *error = ERROR_INVALID_PARAMETER;
    return kUnknownSize;
  }
  WIN32_FIND_DATAW found;
  if (SearchHolder(FindFirstFileLong(path, &found))) {
    return SizeOf(found.nFileSizeHigh, found.nFileSizeLow);
  }
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExW(path, GetFileExInfoStandard, &data)) {
    return SizeOf(data.nFileSizeHigh, data.nFileSizeLow);
  }
  if (error) *error = GetLastError();
  return kUnknownSize;
}

void FileStreamList::MoveTo(size_t offset) {
  constexpr size_t kNameAt = offsetof(FileStreamRecord, name);
  cursor = nullptr;
  end = offset % alignof(FileStreamRecord) != 0 || offset > bytes || bytes - offset < kNameAt;
  if (end) return;
  const auto* record = reinterpret_cast<const FileStreamRecord*>(buffer.Get() + offset);
  end = bytes - offset - kNameAt < record->nameBytes;
  if (!end) cursor = record;
}

void FileStreamList::Next() {
  if (end) return;
  const ULONG step = cursor->nextOffset;
  if (step == 0) {
    end = true;
    cursor = nullptr;
    return;
  }
  MoveTo(reinterpret_cast<const std::byte*>(cursor) - buffer.Get() + step);
}

void QueryFileStreams(FileStreamList& list, const wchar_t* path) {
  list.buffer.Close();
  list.bytes = 0;
  list.cursor = nullptr;
  list.end = true;
  if (QueryInformationFile::Binding().getLastError() != CDll::kBound) return;
  const HandleHolder file(CreateFileLong(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                         nullptr));
  if (!file) return;

  IO_STATUS_BLOCK status{};
  NTSTATUS result = kStatusBufferOverflow;
  for (ULONG size = kStreamListStep; result == kStatusBufferOverflow; size += kStreamListStep) {
    list.buffer.Reset(nullptr);
    if (size > ULONG_MAX - kStreamListStep) return;
    list.buffer.Reset(static_cast<std::byte*>(std::malloc(size)));
    if (!list.buffer) return;
    status = {};
    result = QueryInformationFile::Call(file.Get(), &status, list.buffer.Get(), size,
                                        kFileStreamInformation);
    list.bytes = std::min<size_t>(status.Information, size);
  }
  if (!NT_SUCCESS(result) || list.bytes == 0) {
    list.buffer.Close();
    list.bytes = 0;
    return;
  }
  list.MoveTo(0);
}

uint64_t GetFileStreamsSize(const wchar_t* path) {
  FileStreamList streams;
  QueryFileStreams(streams, path);
  if (streams.AtEnd()) return GetFileSizeByName(path);
  uint64_t total = 0;
  for (; !streams.AtEnd(); streams.Next()) {
    const FileStreamRecord& stream = streams.Current();
    if (stream.nameBytes / sizeof(wchar_t) >= MAX_PATH) break;
    total += static_cast<uint64_t>(stream.allocationSize.QuadPart);
  }
  return total;
}

int GetFullPathWCS(const wchar_t* path, cWCS& out, wchar_t** filePart) {
  wchar_t* name = nullptr;
  const int length = AskTwice(out, [&](wchar_t* buffer, DWORD size) {
    return GetFullPathNameW(path, size, buffer, buffer ? &name : nullptr);
  });
  if (filePart) *filePart = length ? name : nullptr;
  return length;
}

int GetLongPathWCS(const wchar_t* path, cWCS& out) {
  return AskTwice(
      out, [&](wchar_t* buffer, DWORD size) { return GetLongPathNameW(path, buffer, size); });
}

int GetShortPathWCS(const wchar_t* path, cWCS& out) {
  return AskTwice(
      out, [&](wchar_t* buffer, DWORD size) { return GetShortPathLong(path, buffer, size); }, 1);
}

bool IsSparseFile(const wchar_t* path) {
  const HandleHolder file(CreateFileLong(path, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  BY_HANDLE_FILE_INFORMATION information;
  return file && GetFileInformationByHandle(file.Get(), &information) &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_SPARSE_FILE);
}

bool GetFileTimesByName(const wchar_t* path, FILETIME* creation, FILETIME* lastAccess,
                        FILETIME* lastWrite, DWORD* attributes, uint64_t* size) {
  WIN32_FIND_DATAW found;
  if (!SearchHolder(FindFirstFileLong(path, &found))) return false;
  if (creation) *creation = found.ftCreationTime;
  if (lastAccess) *lastAccess = found.ftLastAccessTime;
  if (lastWrite) *lastWrite = found.ftLastWriteTime;
  if (attributes) *attributes = found.dwFileAttributes;
  if (size) *size = SizeOf(found.nFileSizeHigh, found.nFileSizeLow);
  return true;
}

}  // namespace orvelline
