// String values of a file's version resource, and comparisons of version texts such as
// "2.05.4.0".
#pragma once

#include <windows.h>

#include "core/text/wide_string.h"

namespace orvelline {

// Any language of the resource's translation table.
inline constexpr WORD kAnyLanguage = 0;

// True when the path is not null and names an existing file or folder.
bool FileExistsW(const wchar_t* path);

// GetFileVersionInfoSizeW and GetFileVersionInfoW, answering 0 at once for a path that does not
// exist.
DWORD GetVersionInfoSizeChecked(const wchar_t* path, DWORD* handle);
BOOL GetVersionInfoChecked(const wchar_t* path, DWORD handle, DWORD size, void* block);

// Finds the value `name` in a version block of `blockSize` bytes under the first translation that
// has it, trying only those of `language` unless that is kAnyLanguage. Answers 1 when found and
// its `length` (in characters, as the block counts them) fits `capacity`; 0 otherwise, with
// `value` null unless the value was found. A block whose lengths point past its end counts as
// damaged: nothing is found in it, and nothing past its end is read.
int QueryVersionString(const void* block, DWORD blockSize, const wchar_t** value, UINT& length,
                       UINT capacity, const wchar_t* name, WORD language);

// Copies the value `name` from the version resource of the file into `output`, which is always
// terminated when given. `size` holds the output's capacity in characters and receives the
// value's length, also when it does not fit: a call with no output and a size of 0 asks for the
// room needed. Answers 1 when found and copied, else 0.
int GetVersionString(const wchar_t* path, wchar_t* output, UINT& size, const wchar_t* name,
                     WORD language = kAnyLanguage);
bool GetFileVersionString(const wchar_t* path, wchar_t* output, UINT& size, const wchar_t* name,
                          WORD language = kAnyLanguage);

// The char forms: lengths are in bytes, the output must be given, and every translation is tried.
int QueryVersionStringA(const void* block, DWORD blockSize, const char** value, UINT& length,
                        UINT capacity, const char* name);
int GetVersionStringA(const char* path, char* output, UINT& size, const char* name,
                      WORD language = kAnyLanguage);
bool GetFileVersionStringA(const char* path, char* output, UINT& size, const char* name,
                           WORD language = kAnyLanguage);

// Reads up to four numbers of "1.2.3.4", or of "1,2,3,4" when the dotted form gave only one,
// into `numbers`, which the caller zeroes. Returns how many were read; a null text reads none.
int ParseVersion(int numbers[4], const char* text);

// The first difference a - b of the four numbers, or 0. Missing numbers count as 0, so "3.04"
// equals "3.4.0.0". `count` receives the smaller number of numbers read.
int CompareVersionNumbers(const char* a, const char* b, int* count = nullptr);
// The same for wide texts, of which the first 127 characters count. A character that the C locale
// cannot convert ends the text, so the numbers before it still count.
int CompareVersionTexts(const wchar_t* a, const wchar_t* b, int* count = nullptr);

// The file's "FileVersion" compared with `version`: 0 or more when the file is at least that
// version, -1 when its version cannot be read, so a missing program counts as older.
int CompareFileVersions(const wchar_t* path, const wchar_t* version, int* count = nullptr);
// The "FileVersion" of a compared with that of b; -100 when a's cannot be read, 100 when b's.
int CompareFileVersionsOfFiles(const wchar_t* a, const wchar_t* b, int* count = nullptr);

// The value `name` of the module's own file. The string receives it; null when not found.
const wchar_t* GetModuleVersionString(cWCS& string, HMODULE module, const wchar_t* name);
bool GetModuleVersionValue(HMODULE module, wchar_t* output, UINT& size, const wchar_t* name);

// The "LegalCopyright" of the module that the process asks for first, read once and kept until
// unload, so that the text never changes under a thread that reads it; later calls return it
// whatever module they name. Empty when that module has none.
const wchar_t* GetLegalNotice(HMODULE module);

}  // namespace orvelline
