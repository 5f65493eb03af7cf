// The data-stream lists of a volume that keeps them, which Wine's file systems do not: tests
// hand these out from a patched NtQueryInformationFile.
#pragma once

#include <windows.h>

#include <winternl.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "services/files/file_info.h"

namespace orvelline {

struct Stream {
  std::wstring name;
  LONGLONG allocationSize;
};

// A list as the system lays it out: records on 8-byte boundaries. Each stream's size is half its
// allocation.
inline std::vector<std::byte> StreamList(const std::vector<Stream>& streams) {
  std::vector<std::byte> bytes;
  size_t previous = 0;
  for (const Stream& stream : streams) {
    const size_t at = bytes.size();
    const size_t nameBytes = stream.name.size() * sizeof(wchar_t);
    bytes.resize(at + ((offsetof(FileStreamRecord, name) + nameBytes + 7) & ~size_t{7}));
    auto* record = reinterpret_cast<FileStreamRecord*>(bytes.data() + at);
    record->nameBytes = static_cast<ULONG>(nameBytes);
    record->size.QuadPart = stream.allocationSize / 2;
    record->allocationSize.QuadPart = stream.allocationSize;
    std::memcpy(record->name, stream.name.data(), nameBytes);
    if (at > 0) {
      reinterpret_cast<FileStreamRecord*>(bytes.data() + previous)->nextOffset =
          static_cast<ULONG>(at - previous);
    }
    previous = at;
  }
  return bytes;
}

// What NtQueryInformationFile answers for a stream query of a file with this list.
inline NTSTATUS AnswerStreamQuery(const std::vector<std::byte>& list, IO_STATUS_BLOCK* status,
                                  void* buffer, ULONG size) {
  constexpr NTSTATUS kBufferOverflow = static_cast<NTSTATUS>(0x80000005);
  if (size < list.size()) return kBufferOverflow;
  std::memcpy(buffer, list.data(), list.size());
  status->Information = list.size();
  return 0;
}

}  // namespace orvelline
