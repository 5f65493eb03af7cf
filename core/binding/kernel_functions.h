// Functions of the kernel library that older systems lack. Each gives 0 when this system does
// not have it, also where the function itself would answer INVALID_HANDLE_VALUE: callers of the
// Find functions treat both as failure.
#pragma once

#include <windows.h>

namespace orvelline {

HANDLE CallFindFirstFileName(LPCWSTR fileName, DWORD flags, LPDWORD length, PWSTR linkName);
BOOL CallFindNextFileName(HANDLE search, LPDWORD length, PWSTR linkName);

HANDLE CallFindFirstVolume(LPWSTR volumeName, DWORD length);
BOOL CallFindNextVolume(HANDLE search, LPWSTR volumeName, DWORD length);
BOOL CallFindVolumeClose(HANDLE search);

HANDLE CallFindFirstVolumeMountPoint(LPCWSTR rootPath, LPWSTR mountPoint, DWORD length);
BOOL CallFindNextVolumeMountPoint(HANDLE search, LPWSTR mountPoint, DWORD length);
BOOL CallFindVolumeMountPointClose(HANDLE search);

// Either total may be null; the free bytes available to the caller may be null too.
BOOL CallGetDiskFreeSpaceEx(LPCWSTR directory, PULARGE_INTEGER freeBytesAvailable,
                            PULARGE_INTEGER totalBytes, PULARGE_INTEGER totalFreeBytes);

// Looks the export up again on every call.
DWORD CallQueryDosDevice(LPCWSTR deviceName, LPWSTR targetPath, DWORD length);

}  // namespace orvelline
