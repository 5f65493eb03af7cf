#include "shellext/product/driver.h"

#include <cstring>
#include <cwchar>

#include "core/memory/owned.h"
#include "core/text/bounded_text.h"
#include "core/text/wide_string.h"
#include "services/files/file_info.h"
#include "services/files/long_path.h"
#include "shellext/product/product_link.h"

namespace orvelline {
namespace {

constexpr char kRequestSignature[8] = {'V', 'A', 'R', 'N', 'E', '9', '7', ' '};
constexpr char kAnswerSignature[8] = {'V', 'N', '0', '6', 'C', 'X', 'X', ' '};
constexpr uint32_t kRequestLevel = 2;
constexpr wchar_t kNtPrefix[] = L"\\??\\";
constexpr int kNtPrefixChars = 4;
// A final path in DOS form starts with \\?\ before the drive.
constexpr int kLongPrefixChars = 4;

// The signature and status lead both records.
constexpr DWORD kSignedHeaderSize = 9;

// Runs before any other code of the module.
struct DevicePathInitializer {
  DevicePathInitializer() { InitDriverDevicePath(); }
} g_devicePathInitializer;

DrvRequestRecord NewRequest(uint32_t function, uint32_t level = kRequestLevel) {
  DrvRequestRecord request{};
  request.size = sizeof request;
  request.function = function;
  request.level = level;
  return request;
}

bool Send(DrvRequestRecord& request) {
  return DrvIoControl(&request, sizeof request, kDriverRequestCode) && request.status == 0;
}

// A text of the answer counts only when it ends inside its field.
bool IsTerminated(const wchar_t (&field)[kDriverTextChars]) {
  return StrLenBounded(field, kDriverTextChars) < kDriverTextChars;
}

// The container of a folder's answer: a path in NT form, ended inside its field. Whatever else
// stood there, cut behind its fourth character, would name another file.
bool IsNtContainerPath(const wchar_t (&field)[kDriverTextChars]) {
  return IsTerminated(field) && std::wmemcmp(field, kNtPrefix, kNtPrefixChars) == 0 &&
         field[kNtPrefixChars] != L'\0';
}

}  // namespace

const wchar_t* g_driverDevicePath = nullptr;

const wchar_t* SelectDriverDevicePath() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  static_assert(sizeof version == 148);
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExA(&version);
#pragma clang diagnostic pop
  if (version.dwMajorVersion >= 5) return L"\\\\.\\OVBUS";
  if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) return L"\\\\.\\OVDISK";
  return L"\\\\.\\ovline.vxd";
}

void InitDriverDevicePath() {
  g_driverDevicePath = SelectDriverDevicePath();
}

bool DrvIoControl(void* record, DWORD size, DWORD code) {
  if (!record || size < kSignedHeaderSize) return false;
  // The device takes one client at a time, and only for the one request.
  const HandleHolder device(CreateFileLong(g_driverDevicePath, GENERIC_READ | GENERIC_WRITE, 0,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!device) return false;
  auto* bytes = static_cast<unsigned char*>(record);
  std::memcpy(bytes, kRequestSignature, sizeof kRequestSignature);
  bytes[8] = 0;
  DWORD returned = 0;
  const BOOL sent =
      DeviceIoControl(device.Get(), code, record, size, record, size, &returned, nullptr);
  return sent && std::memcmp(bytes, kAnswerSignature, sizeof kAnswerSignature) == 0 &&
         bytes[8] == 0;
}

bool DrvQueryFolder(wchar_t* container, const wchar_t* folder) {
  WIN32_FIND_DATAW found;
  if (!folder || !GetFileFindData(folder, &found) ||
      !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;

  // A junction or a volume mounted in a folder is known to the driver by where it leads.
  const wchar_t* path = folder;
  cWCS finalPath;
  if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    const wchar_t* leads = GetFinalPathByName(finalPath, folder);
    if (leads && StrLen(leads) > kLongPrefixChars) path = leads + kLongPrefixChars;
  }

  DrvRequestRecord request = NewRequest(kDriverFunctionFolder);
  // A cut path would name another folder, and the answer another drive.
  if (!StrCopyWhole(request.mountPoint, path, kDriverTextChars)) return false;
  const int length = StrLenBounded(request.mountPoint, kDriverTextChars);
  // A bare drive and a drive root go as they are; a folder goes with its trailing backslash.
  if (length > 2 && length < kDriverTextChars - 1 && request.mountPoint[length - 1] != L'\\')
    request.mountPoint[length] = L'\\';

  if (!Send(request) || !IsNtContainerPath(request.containerPath)) return false;
  if (container) {
    StrCopyW(container, request.containerPath + kNtPrefixChars, kDriverTextChars,
             Terminator::kForce);
  }
  return true;
}

bool DrvQueryMountPoint(wchar_t* mountPoint, const wchar_t* container, bool* readOnly) {
  DrvRequestRecord request = NewRequest(kDriverFunctionMountPoint);
  if (!PrefixNtPath(request.containerPath, container, kDriverTextChars)) return false;
  if (!Send(request) || !IsTerminated(request.mountPoint)) return false;
  if (mountPoint) StrCopyW(mountPoint, request.mountPoint, kDriverTextChars, Terminator::kForce);
  if (readOnly) *readOnly = request.readOnly != 0;
  return true;
}

bool DrvQueryValue(uint32_t* value) {
  if (value) *value = 0;
  DrvValueRecord record{};
  if (!DrvIoControl(&record, sizeof record, kDriverValueCode) || record.status != 0) return false;
  if (value) *value = record.value;
  return true;
}

uint32_t DrvRequest0() {
  DrvRequestRecord request = NewRequest(kDriverFunctionQuery, 0);
  return Send(request) ? request.param1 : 0;
}

bool DrvRequest1(uint32_t value, DrvRequestRecord* record) {
  if (!record) return false;
  *record = NewRequest(kDriverFunctionSet);
  record->param1 = value;
  return Send(*record);
}

bool DrvRequest8(uint32_t value, DrvRequestRecord* record) {
  if (!record) return false;
  *record = NewRequest(kDriverFunctionOption);
  record->param2 = value;
  return Send(*record);
}

bool PrefixNtPath(wchar_t* destination, const wchar_t* source, int size) {
  if (!destination || !source || size <= kNtPrefixChars) return false;
  const int length = StrLenBounded(source, size - kNtPrefixChars);
  if (length >= size - kNtPrefixChars) return false;
  std::memcpy(destination, kNtPrefix, kNtPrefixChars * sizeof(wchar_t));
  std::memcpy(destination + kNtPrefixChars, source, length * sizeof(wchar_t));
  destination[kNtPrefixChars + length] = L'\0';
  return true;
}

bool cProductLink::GetDriveContainer(wchar_t* container, const wchar_t* folder) const {
  return DrvQueryFolder(container, folder);
}

bool cProductLink::GetMountInfo(wchar_t* mountPoint, const wchar_t* container,
                                bool* readOnly) const {
  return DrvQueryMountPoint(mountPoint, container, readOnly);
}

uint32_t cProductLink::QueryDriverValue() {
  uint32_t value = 0;
  const bool answered = DrvQueryValue(&value);
  driverValue.store(answered ? value : 0, std::memory_order_relaxed);
  return answered ? value : 0;
}

}  // namespace orvelline
