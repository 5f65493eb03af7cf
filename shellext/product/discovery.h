// Where the family's programs are installed, and which generation of the main program it is.
// Everything is read afresh from the registry and the disk at every call; nothing is written.
// The maker's keys and the uninstall entries are read in the 32-bit view.
#pragma once

#include <windows.h>

#include <cstdint>

namespace orvelline {

inline constexpr REGSAM g_regViewFlags = KEY_WOW64_32KEY;

// The names under which the programs appear in key names and executable names.
inline constexpr wchar_t kMainProgramName[] = L"Orvelline";
inline constexpr wchar_t kWiperName[] = L"Tevrin";
inline constexpr wchar_t kArchiverName[] = L"Pelloquin";

inline constexpr wchar_t kProductKey[] = L"SOFTWARE\\Quarne\\Orvelline";

// The "UninstallString" of the program's uninstall entry, into `output` (MAX_PATH characters,
// always terminated on success). False when it cannot be read or does not fit.
bool GetUninstallString(const wchar_t* program, wchar_t* output);

// The install folder, with its trailing backslash, into `folder` (MAX_PATH characters). The
// uninstall command must be a quoted program path, one blank, and the full path of an existing
// file in the install folder; in any other form the answer is false and `folder` is untouched.
bool GetInstallDirFromUninstall(wchar_t* folder, const wchar_t* program);

// GetInstallDirFromUninstall of the main program (`mainProgram`) or of the wiping program.
bool GetProductInstallDir(wchar_t* folder, bool mainProgram);

// Looks for the executable of the family program `name` in the install folders and writes each
// candidate into `output` (`capacity` characters) until one exists. On failure `output` holds
// the last candidate tried, and is untouched when no install folder was found at all, so that a
// non-empty path tells that some of the family is installed. A candidate that does not fit, or
// is no full path (an install folder at a drive root has no parent), is never tried: a cut path
// would name another file, and a relative one a file in the host's current folder.
bool FindProductExe(wchar_t* output, int capacity, const wchar_t* name);

// The installed main program's version times 256: 0x800 or 0x700 for the two generations that
// have a key of their own, else the major number of the product key's default value, else 0.
uint32_t GetInstalledVersion();

}  // namespace orvelline
