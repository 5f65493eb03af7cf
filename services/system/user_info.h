// Small questions about the signed-in user and the system: the user's name, WOW64, the Windows
// drive and the program-files folder. Answers that cannot change while the process lives are
// looked up once for all threads: a thread that comes while another looks one up waits for it.
#pragma once

#include <windows.h>

#define SECURITY_WIN32
#include <secext.h>

namespace orvelline {

// The user's name in `format` (0 or less: NameDnsDomain) through secur32's GetUserNameExW, falling
// back to the plain account name when that export is missing or cannot map the name. `size` is
// in characters: on success it gets the length written. When the extended call fails for a size
// of 0, `size` gets the size needed and the answer is false.
bool GetCurrentUserName(EXTENDED_NAME_FORMAT format, wchar_t* buffer, DWORD* size);

// advapi32's GetUserNameW and GetUserNameA, bound for the call. A missing export shows the
// binding's error box and gives 0.
BOOL CallGetUserNameW(wchar_t* buffer, DWORD* size);
BOOL CallGetUserNameA(char* buffer, DWORD* size);

// Whether this process runs under WOW64, asked once.
bool IsWow64();

// "X:\" for the drive of the Windows folder. The text is the process's own and is filled once;
// null when the Windows folder has no root.
const wchar_t* GetSystemDriveRoot();

// Whether the first `count` characters (-1: all) of the path equal the Windows folder's root
// ("C:\"), ignoring case. The comparison stops at the end of either text, so a count of 3 tests
// the drive and the whole of a longer path never matches.
bool IsOnWindowsDrive(const wchar_t* path, int count = -1);

// Whether the path starts with the shell's program-files folder, ignoring case. Only the prefix
// is compared, so "C:\Program Files (x86)" counts as inside "C:\Program Files". False while the
// folder cannot be had; it is asked again on later calls until it can.
bool IsInProgramFiles(const wchar_t* path);
// The same for the program-files folder in the 64-bit registry view.
bool IsInProgramFilesDir(const wchar_t* path);

}  // namespace orvelline
