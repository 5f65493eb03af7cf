// Tests of the Windows version that the system reports to this process.
//
// Windows 8.1 and later report 6.2 build 9200 to a process whose manifest does not declare them,
// so the tests for those two read the host program's manifest once and read the numbers in its
// light. Each test asks Windows afresh unless it says otherwise.
#pragma once

#include <windows.h>

namespace orvelline {

// Any platform: major 5 or more.
bool IsWindows2000OrLater();
// Any platform: 5.1 or later.
bool IsWindowsXPOrLaterAny();
// The NT family, 5.1 or later; read once.
bool IsWindowsXPOrLater();
bool IsWindowsVistaOrLater();
bool IsWindows7OrLater();
bool IsWindows7SP1OrLater();
// The NT family with major 7 or more; read once.
bool IsNtMajor7OrLater();
bool IsWindows98OrLater9x();
bool IsWindowsMe();
// XP or later on any platform, as a home edition.
bool IsHomeEdition();

// With `orLater`, a later version counts as well. Which versions count as later than the reported
// numbers can tell depends on the host's manifest; 6.2.9200 may be Windows 8 or a later system
// that the host does not declare, and counts as both.
bool IsWindows10OrLater(bool orLater);
bool IsWindows81OrLater(bool orLater);

// Whether the host program's manifest (a "<program>.manifest" beside it, else one embedded in the
// program's last MiB) declares the system `id`, given without braces, exactly as written.
bool ManifestSupportsOS(const char* id);

// "OS: PlatformId 2, Major 10, Minor 0, Build 19045 ", read once.
const wchar_t* GetOsVersionText();

}  // namespace orvelline
