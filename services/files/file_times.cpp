#include "services/files/file_times.h"

#include "core/binding/bound_function.h"
#include "core/memory/owned.h"
#include "services/files/file_info.h"
#include "services/files/long_path.h"

namespace orvelline {
namespace {

using GetInformationEx = BoundFunction<kKernelLibrary, "GetFileInformationByHandleEx",
                                       decltype(::GetFileInformationByHandleEx)>;
using SetInformation = BoundFunction<kKernelLibrary, "SetFileInformationByHandle",
                                     decltype(::SetFileInformationByHandle)>;

uint64_t AsNumber(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

int GetFileInfoByNameEx(const wchar_t* path, FILE_INFO_BY_HANDLE_CLASS infoClass, void* buffer,
                        DWORD size) {
  const HandleHolder file(
      CreateFileLong(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return 0;
  return GetInformationEx::Call(file.Get(), infoClass, buffer, size) == 1 ? 1 : 0;
}

int SetFileInfoByName(const wchar_t* path, FILE_INFO_BY_HANDLE_CLASS infoClass, void* buffer,
                      DWORD size) {
  const HandleHolder file(CreateFileLong(path, GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
  if (!file) return 0;
  return SetInformation::Call(file.Get(), infoClass, buffer, size) == 1 ? 1 : 0;
}

BOOL SetFileTimesByName(const wchar_t* path, const FILETIME* creation, const FILETIME* lastAccess,
                        const FILETIME* lastWrite) {
  if (!path) return FALSE;
  // Backup semantics let a folder open too.
  const HandleHolder file(CreateFileLong(path, GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return FALSE;
  return SetFileTime(file.Get(), creation, lastAccess, lastWrite);
}

int SaveFileTimes(FileTimesSnapshot& snapshot, const wchar_t* path) {
  snapshot.basicInfoSaved = static_cast<uint8_t>(
      GetFileInfoByNameEx(path, FileBasicInfo, &snapshot.basicInfo, sizeof(snapshot.basicInfo)));
  const bool read = GetFileTimesByName(path, &snapshot.creation, &snapshot.lastAccess,
                                       &snapshot.lastWrite, &snapshot.attributes);
  snapshot.lastError = GetLastError();
  return read ? 1 : 0;
}

int RestoreFileTimes(const FileTimesSnapshot& snapshot, const wchar_t* path) {
  FILE_BASIC_INFO basicInfo = snapshot.basicInfo;
  if (snapshot.basicInfoSaved &&
      SetFileInfoByName(path, FileBasicInfo, &basicInfo, sizeof(basicInfo))) {
    return 1;
  }
  const BOOL timesSet =
      SetFileTimesByName(path, &snapshot.creation, &snapshot.lastAccess, &snapshot.lastWrite);
  SetFileAttributesLong(path, snapshot.attributes);
  return timesSet;
}

int CompareFileTimes(const FILETIME& first, const FILETIME& second) {
  const uint64_t a = AsNumber(first);
  const uint64_t b = AsNumber(second);
  return a > b ? 1 : a < b ? -1 : 0;
}

int CompareFileModTimes(const wchar_t* first, const wchar_t* second, bool* bothFound) {
  if (bothFound) *bothFound = false;
  WIN32_FIND_DATAW firstData{};
  WIN32_FIND_DATAW secondData{};
  if (!GetFileFindData(first, &firstData)) return -100;
  if (!GetFileFindData(second, &secondData)) return 100;
  if (bothFound) *bothFound = true;
  return CompareFileTimes(firstData.ftLastWriteTime, secondData.ftLastWriteTime);
}

}  // namespace orvelline
