// The maker's switches that shape the menu, and the display names of the main program's
// algorithms and key generators. Reads only; a missing key or value gives the default.
#pragma once

#include <windows.h>

#include <cstdint>

namespace orvelline {

inline constexpr wchar_t kMakerKey[] = L"SOFTWARE\\Quarne";
inline constexpr wchar_t kMakerFlagsValue[] = L"Flags";
inline constexpr wchar_t kMenuFlagsValue[] = L"QCM_flags";
// Bits of kMakerFlagsValue and of kMenuFlagsValue.
inline constexpr DWORD kGreyHostDeleteFlag = 1;
inline constexpr DWORD kHideWiperMenuFlag = 1;
inline constexpr DWORD kAllowFolderEncryptionFlag = 2;

inline constexpr DWORD kNoDword = 0xFFFFFFFF;

// A 32-bit value of `subkey` below `root`, in the 32-bit view; kNoDword when the key does not
// open, the read fails, or the value is not 4 bytes long. A stored kNoDword reads as missing.
DWORD RegGetDword(HKEY root, const wchar_t* subkey, const wchar_t* name);

bool IsWiperMenuHidden();

// Allowed when the folder container class is registered, or when the maker's menu flags say so.
bool IsFolderEncryptionAllowed();

// The display name registered for the algorithm or key generator `id`, into `output`, which holds
// `outputBytes` bytes. True when a name was written; the output is then terminated, and is
// untouched otherwise. Key generator 4 has a built-in name for when none is registered. A table
// that is missing, or that cannot be walked to its end (a subkey without an identifier, a key
// deleted meanwhile), gives no name at all, the built-in one included.
bool GetAlgorithmName(uint32_t id, wchar_t* output, DWORD outputBytes);
bool GetKeyGeneratorName(uint32_t id, wchar_t* output, DWORD outputBytes);

}  // namespace orvelline
