#include "services/system/user_info.h"

#include <shlobj.h>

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

// Whether the path begins with the cached folder, ignoring case. An empty folder never matches.
bool StartsWithFolder(const wchar_t* path, const cWCS& folder) {
  if (!path || folder.Length() == 0) return false;
  return CompareStringOrdinal(path, static_cast<int>(wcsnlen(path, folder.Length())), folder.Text(),
                              folder.Length(), TRUE) == CSTR_EQUAL;
}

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
  static wchar_t root[4] = L"A:\\";
  if (root[0] == L'A') {
    wchar_t folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return root;
    if (!GetPathRoot(folder)) return nullptr;
    root[0] = folder[0];
  }
  return root;
}

bool IsOnWindowsDrive(const wchar_t* path, int count) {
  static cWCStr windowsRoot;
  if (!path) return false;
  if (windowsRoot.Length() == 0) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    windowsRoot.Assign(folder, length < 3 ? static_cast<int>(length) : 3);
  }
  const int pathLength = static_cast<int>(wcslen(path));
  const int compared = count < 0 ? pathLength : count;
  // Like a bounded case-blind compare: both texts count only up to their ends.
  return CompareStringOrdinal(
             path, pathLength < compared ? pathLength : compared, windowsRoot.Text(),
             windowsRoot.Length() < compared ? windowsRoot.Length() : compared, TRUE) == CSTR_EQUAL;
}

bool IsInProgramFiles(const wchar_t* path) {
  static cWCStr programFiles;
  if (programFiles.Length() == 0) {
    char folder[MAX_PATH] = {};
    if (SHGetSpecialFolderPathA(nullptr, folder, CSIDL_PROGRAM_FILES, FALSE)) {
      programFiles.AssignMultiByte(folder);
    }
  }
  return StartsWithFolder(path, programFiles);
}

bool IsInProgramFilesDir(const wchar_t* path) {
  static cWCStr programFiles;
  if (programFiles.Length() == 0) {
    wchar_t folder[MAX_PATH];
    if (!GetProgramFilesDir(folder, true)) return false;
    programFiles.Assign(folder);
  }
  return StartsWithFolder(path, programFiles);
}

}  // namespace orvelline
