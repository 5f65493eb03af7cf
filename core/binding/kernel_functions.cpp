/*
 * Forwards each call to a kernel export found at run time, through a BoundFunction binding that
 * belongs to that export alone. Arguments pass through unchanged, except for the optional totals
 * of CallGetDiskFreeSpaceEx. A search handle from a volume or mount-point function goes on to the
 * matching next and close functions.
 */
#include "core/binding/kernel_functions.h"

#include "core/binding/bound_function.h"

namespace orvelline {
namespace {

// Each export name makes a separate type with its own static binding, so one missing export does
// not affect the others. The signature comes from the Windows header's declaration.
template <BoundName exportName, class Function, Lookup lookup = Lookup::kOnce>
using Kernel = BoundFunction<kKernelLibrary, exportName, Function, lookup>;

}  // namespace

HANDLE CallFindFirstFileName(LPCWSTR fileName, DWORD flags, LPDWORD length, PWSTR linkName) {
  return Kernel<"FindFirstFileNameW", decltype(::FindFirstFileNameW)>::Call(fileName, flags, length,
                                                                            linkName);
}

BOOL CallFindNextFileName(HANDLE search, LPDWORD length, PWSTR linkName) {
  return Kernel<"FindNextFileNameW", decltype(::FindNextFileNameW)>::Call(search, length, linkName);
}

HANDLE CallFindFirstVolume(LPWSTR volumeName, DWORD length) {
  return Kernel<"FindFirstVolumeW", decltype(::FindFirstVolumeW)>::Call(volumeName, length);
}

BOOL CallFindNextVolume(HANDLE search, LPWSTR volumeName, DWORD length) {
  return Kernel<"FindNextVolumeW", decltype(::FindNextVolumeW)>::Call(search, volumeName, length);
}

BOOL CallFindVolumeClose(HANDLE search) {
  // Closes handles from CallFindFirstVolume; mount-point searches have their own close function.
  return Kernel<"FindVolumeClose", decltype(::FindVolumeClose)>::Call(search);
}

HANDLE CallFindFirstVolumeMountPoint(LPCWSTR rootPath, LPWSTR mountPoint, DWORD length) {
  return Kernel<"FindFirstVolumeMountPointW", decltype(::FindFirstVolumeMountPointW)>::Call(
      rootPath, mountPoint, length);
}

BOOL CallFindNextVolumeMountPoint(HANDLE search, LPWSTR mountPoint, DWORD length) {
  return Kernel<"FindNextVolumeMountPointW", decltype(::FindNextVolumeMountPointW)>::Call(
      search, mountPoint, length);
}

BOOL CallFindVolumeMountPointClose(HANDLE search) {
  return Kernel<"FindVolumeMountPointClose", decltype(::FindVolumeMountPointClose)>::Call(search);
}

BOOL CallGetDiskFreeSpaceEx(LPCWSTR directory, PULARGE_INTEGER freeBytesAvailable,
                            PULARGE_INTEGER totalBytes, PULARGE_INTEGER totalFreeBytes) {
  // These receive the totals that the caller leaves null, so the export gets a valid address for
  // both. `freeBytesAvailable` is passed on as it is.
  ULARGE_INTEGER unwantedTotal{};
  ULARGE_INTEGER unwantedFree{};
  return Kernel<"GetDiskFreeSpaceExW", decltype(::GetDiskFreeSpaceExW)>::Call(
      directory, freeBytesAvailable, totalBytes ? totalBytes : &unwantedTotal,
      totalFreeBytes ? totalFreeBytes : &unwantedFree);
}

DWORD CallQueryDosDevice(LPCWSTR deviceName, LPWSTR targetPath, DWORD length) {
  // The first call loads the DLL and later ones search the loaded module again, so an earlier miss
  // is not final as it is with Lookup::kOnce.
  return Kernel<"QueryDosDeviceW", decltype(::QueryDosDeviceW), Lookup::kEveryCall>::Call(
      deviceName, targetPath, length);
}

}  // namespace orvelline
