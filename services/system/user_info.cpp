#include "services/system/user_info.h"

#include <shlobj.h>

#include <atomic>
#include <mutex>

#include "core/binding/dll.h"
#include "core/binding/kernel_dll.h"
#include "core/binding/sys_dll.h"
#include "core/text/wide_string.h"
#include "services/files/volumes.h"
#include "services/system/registry.h"

namespace orvelline {
namespace {

using GetUserNameExWFn = BOOLEAN WINAPI(EXTENDED_NAME_FORMAT, LPWSTR, PULONG);
using IsWow64Process2Fn = BOOL WINAPI(HANDLE, USHORT*, USHORT*);
using IsWow64ProcessFn = BOOL WINAPI(HANDLE, PBOOL);

template <class Function, class... Arguments>
BOOL CallAdvapiExport(const char* name, Arguments... arguments) {
  CSysDll advapi;
  if (!advapi.Load(SearchOrder::kStandard, "advapi32.dll", name, Report::kShowBox)) return FALSE;
  return ProcAs<Function>(advapi.getProc())(arguments...);
}

// Whether the path begins with the cached folder, ignoring case. A folder not yet known, or
// empty, never matches.
bool StartsWithFolder(const wchar_t* path, const cWCS* folder) {
  if (!path || !folder || folder->Length() == 0) return false;
  return CompareStringOrdinal(path, static_cast<int>(wcsnlen(path, folder->Length())),
                              folder->Text(), folder->Length(), TRUE) == CSTR_EQUAL;
}

// A text asked of Windows once for all threads. While one thread fills it the others wait for
// it; a fill that fails, or gives an empty text, leaves it empty, and a later call asks again. A
// filled text never changes, so it is read without the lock.
class OnceText {
 public:
  // `fill` sets its string and answers whether it could. Returns the text, or null while it
  // cannot be had.
  template <class Fill>
  const cWCS* Get(Fill fill) {
    if (filled.load(std::memory_order_acquire)) return &text;
    const std::lock_guard guard(lock);
    if (!filled.load(std::memory_order_relaxed)) {
      cWCStr answer;
      if (!fill(answer) || answer.Length() == 0) return nullptr;
      text.Swap(answer);
      filled.store(true, std::memory_order_release);
    }
    return &text;
  }

 private:
  std::mutex lock;
  std::atomic<bool> filled{false};
  cWCStr text;
};

bool QueryWow64() {
  const HMODULE kernel = *cKernelDll::getStatic();
  if (!kernel) return false;
  if (auto* process2 = ProcAs<IsWow64Process2Fn>(::GetProcAddress(kernel, "IsWow64Process2"))) {
    USHORT processMachine = 0;
    USHORT nativeMachine = 0;
    if (process2(GetCurrentProcess(), &processMachine, &nativeMachine)) {
      return processMachine != IMAGE_FILE_MACHINE_UNKNOWN;
    }
  }
  if (auto* process = ProcAs<IsWow64ProcessFn>(::GetProcAddress(kernel, "IsWow64Process"))) {
    BOOL wow64 = FALSE;
    return process(GetCurrentProcess(), &wow64) && wow64;
  }
  return false;
}

}  // namespace

bool GetCurrentUserName(EXTENDED_NAME_FORMAT format, wchar_t* buffer, DWORD* size) {
  if (!size) return false;
  CSysDll secur32("secur32.dll", "GetUserNameExW");
  if (secur32.getLastError() == CDll::kBound) {
    ULONG localSize = *size;
    const EXTENDED_NAME_FORMAT used = static_cast<int>(format) <= 0 ? NameDnsDomain : format;
    if (ProcAs<GetUserNameExWFn>(secur32.getProc())(used, buffer, &localSize)) {
      *size = localSize;
      return true;
    }
    if (*size == 0) {
      *size = localSize;
      return false;
    }
  }
  return CallGetUserNameW(buffer, size) != FALSE;
}

BOOL CallGetUserNameW(wchar_t* buffer, DWORD* size) {
  return CallAdvapiExport<decltype(::GetUserNameW)>("GetUserNameW", buffer, size);
}

BOOL CallGetUserNameA(char* buffer, DWORD* size) {
  return CallAdvapiExport<decltype(::GetUserNameA)>("GetUserNameA", buffer, size);
}

bool IsWow64() {
  static const bool wow64 = QueryWow64();
  return wow64;
}

const wchar_t* GetSystemDriveRoot() {
  static OnceText root;
  bool rootless = false;
  const cWCS* filled = root.Get([&rootless](cWCS& answer) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    if (!GetPathRoot(folder)) {
      rootless = true;
      return false;
    }
    const wchar_t drive[] = {folder[0], L':', L'\\'};
    return answer.Append(drive, 3) != 0;
  });
  if (filled) return filled->Text();
  // Until Windows answers, the drive is unknown.
  return rootless ? nullptr : L"A:\\";
}

bool IsOnWindowsDrive(const wchar_t* path, int count) {
  static OnceText windowsRoot;
  if (!path) return false;
  const cWCS* root = windowsRoot.Get([](cWCS& answer) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    return answer.Append(folder, length < 3 ? static_cast<int>(length) : 3) != 0;
  });
  if (!root) return false;
  const int pathLength = static_cast<int>(wcslen(path));
  const int compared = count < 0 ? pathLength : count;
  // Like a bounded case-blind compare: both texts count only up to their ends.
  return CompareStringOrdinal(path, pathLength < compared ? pathLength : compared, root->Text(),
                              root->Length() < compared ? root->Length() : compared,
                              TRUE) == CSTR_EQUAL;
}

bool IsInProgramFiles(const wchar_t* path) {
  static OnceText programFiles;
  // Asked in UTF-16: the char form answers in the ANSI code page, which is not the text code
  // page, and cannot name every folder.
  return StartsWithFolder(path, programFiles.Get([](cWCS& answer) {
    wchar_t folder[MAX_PATH] = {};
    return SHGetSpecialFolderPathW(nullptr, folder, CSIDL_PROGRAM_FILES, FALSE) &&
           answer.Append(folder) != 0;
  }));
}

bool IsInProgramFilesDir(const wchar_t* path) {
  static OnceText programFiles;
  return StartsWithFolder(path, programFiles.Get([](cWCS& answer) {
    wchar_t folder[MAX_PATH];
    return GetProgramFilesDir(folder, true) && answer.Append(folder) != 0;
  }));
}

}  // namespace orvelline
