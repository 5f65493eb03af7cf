#include "shellext/product/param_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "core/memory/owned.h"
#include "core/memory/wipe.h"
#include "core/memory/zero_buffer.h"
#include "core/text/bounded_text.h"
#include "services/files/long_path.h"
#include "services/files/temp_names.h"
#include "shellext/launch/command_line.h"
#include "shellext/launch/launchers.h"
#include "shellext/product/product_link.h"

namespace orvelline {
namespace {

constexpr wchar_t kAutoMountQuery[] = L"GetAutoMount";
constexpr wchar_t kAutoMountFilePrefix[] = L"shpr";

bool WriteWhole(HANDLE file, const void* bytes, DWORD size) {
  DWORD written = 0;
  return WriteFile(file, bytes, size, &written, nullptr) && written == size;
}

void Release(cParamRecord& record) {
  WipeMemory(record.data.Get(), static_cast<size_t>(record.length));
  record.data.Close();
  record.length = 0;
}

// The answer, opened once for reading it and for wiping it: a name opened a second time may by
// then belong to another file. The handle bypasses the cache, so that the zeros reach the disk
// instead of only the cache. A file that may be read but not written is read and left unwiped.
HandleHolder OpenAnswer(const wchar_t* path, bool& writable) {
  constexpr DWORD kAccess[] = {GENERIC_READ | GENERIC_WRITE, GENERIC_READ};
  for (const DWORD access : kAccess) {
    HandleHolder file(CreateFileLong(path, access, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_NO_BUFFERING, nullptr));
    writable = (access & GENERIC_WRITE) != 0;
    if (file) return file;
  }
  return {};
}

// The whole file at once, so that no length claimed inside it decides how much is allocated:
// the records are views into what is really there. An unbuffered read needs a page-aligned
// buffer of whole blocks; the file's own size is what it returns.
std::span<const uint8_t> ReadWhole(HANDLE file, DWORD size, cZeroBuffer& bytes) {
  if (size == INVALID_FILE_SIZE || size > INT32_MAX - kParamWipeBlock) return {};
  bytes.useVirtualAlloc = 1;
  const DWORD blocks = (size + kParamWipeBlock - 1) / kParamWipeBlock * kParamWipeBlock;
  uint8_t* data = bytes.Reserve(static_cast<int>(blocks));
  DWORD read = 0;
  if (!data || !ReadFile(file, data, blocks, &read, nullptr)) return {};
  return {data, std::min(read, size)};
}

// Overwrites `size` bytes from the start of the file with zero blocks. What the writes report
// does not matter, since the file is deleted next.
void WipeFile(HANDLE file, DWORD size) {
  if (size == INVALID_FILE_SIZE || size == 0) return;
  // Whole pages of virtual memory meet any sector alignment up to the page size.
  cZeroBuffer zeros;
  zeros.useVirtualAlloc = 1;
  const uint8_t* block = zeros.Reserve(kParamWipeBlock);
  if (!block || SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return;
  for (uint64_t covered = 0; covered < size; covered += kParamWipeBlock) {
    DWORD written = 0;
    WriteFile(file, block, kParamWipeBlock, &written, nullptr);
  }
}

}  // namespace

cParamFile::~cParamFile() {
  Destroy();
}

bool cParamFile::UseTempFile(const wchar_t* prefix) {
  wchar_t made[MAX_PATH] = {};
  if (!CreateTempFileName(made, prefix)) return false;
  StrCopyW(path, made, MAX_PATH, Terminator::kForce);
  isTemp = true;
  return true;
}

bool cParamFile::Append(const void* bytes, int32_t length) {
  if (count >= kMaxParamRecords) return false;
  cParamRecord& record = items[count++];
  Release(record);
  if (length < 0) return false;
  auto* copy = static_cast<uint8_t*>(std::malloc(length > 0 ? static_cast<size_t>(length) : 1));
  if (!copy) return false;
  if (length > 0) std::memcpy(copy, bytes, static_cast<size_t>(length));
  record.data.Reset(copy);
  record.length = length;
  return true;
}

bool cParamFile::AppendText(const wchar_t* text) {
  const size_t units = std::wcslen(text) + 1;
  if (units > INT32_MAX / sizeof(wchar_t)) return false;
  return Append(text, static_cast<int32_t>(units * sizeof(wchar_t)));
}

std::span<const uint8_t> cParamFile::Record(uint32_t index) const {
  if (index >= count || !items[index].data) return {};
  return {items[index].data.Get(), static_cast<size_t>(items[index].length)};
}

bool cParamFile::Write() {
  if (!path[0]) return false;
  const HandleHolder file(CreateFileLong(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const ParamRecordPrefix prefix{items[i].length};
    if (!WriteWhole(file.Get(), &prefix, sizeof prefix)) return false;
    if (items[i].length > 0 &&
        !WriteWhole(file.Get(), items[i].data.Get(), static_cast<DWORD>(items[i].length)))
      return false;
  }
  return true;
}

bool cParamFile::ReadAndWipe() {
  ReleaseRecords();
  {
    bool writable = false;
    const HandleHolder file = OpenAnswer(path, writable);
    if (!file) return false;
    const DWORD size = GetFileSize(file.Get(), nullptr);
    cZeroBuffer bytes;
    const ParamRecords records = SplitParamRecords(ReadWhole(file.Get(), size, bytes));
    for (int i = 0; i < records.count; ++i) {
      const auto& record = records.items[i];
      if (!Append(record.data(), static_cast<int32_t>(record.size()))) {
        // The slot of a copy that could not be made ends the reading, as a failed read would.
        --count;
        break;
      }
    }
    if (writable) WipeFile(file.Get(), size);
  }
  DWORD error = 0;
  // Once deleted, the name is free for another file, which the end of this object must leave
  // alone. A name that could not be deleted is still this object's to delete at its end.
  if (DeleteFileLong(path, &error) || error == ERROR_FILE_NOT_FOUND ||
      error == ERROR_PATH_NOT_FOUND) {
    isTemp = false;
    path[0] = L'\0';
  }
  return true;
}

void cParamFile::ReleaseRecords() {
  for (cParamRecord& record : items) Release(record);
  count = 0;
}

void cParamFile::Destroy() {
  if (!isTemp) Write();
  ReleaseRecords();
  if (isTemp) {
    DWORD error = 0;
    // A file that is already gone needs no deletion at the next restart.
    if (!DeleteFileLong(path, &error) && error != ERROR_FILE_NOT_FOUND &&
        error != ERROR_PATH_NOT_FOUND)
      MoveFileExLong(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
  isTemp = false;
  path[0] = L'\0';
}

bool cProductLink::ExchangeParams(cParamFile& params, int* state) const {
  if (!params.Write()) return false;
  if (RunCommand(true, kFileParamsCommand, params.path) == kNotStarted) return false;
  if (!params.ReadAndWipe()) return false;
  const std::span<const uint8_t> first = params.Record(0);
  if (first.empty()) return false;
  int value = 0;
  if (!ParseParamNumber(first, value)) return false;
  if (state) *state = value;
  return true;
}

bool cProductLink::GetAutoMount(const wchar_t* container, wchar_t* drive) const {
  cParamFile params;
  params.UseTempFile(kAutoMountFilePrefix);
  params.AppendText(kAutoMountQuery);
  params.AppendText(container);
  int state = 0;
  if (!ExchangeParams(params, &state)) return false;
  if (drive && !CopyParamText(params.Record(1), drive, MAX_PATH)) return false;
  return state == 1;
}

bool cProductLink::SetAutoMount(const wchar_t* container, const wchar_t* drive, bool on) const {
  return RunCommand(false, kSetAutoMountCommand, container, drive,
                    on ? kAutoMountOn : kAutoMountOff) == 0;
}

}  // namespace orvelline
