// Free functions over the registry: reading and writing values, and deleting keys.
//
// A subkey of null names the root key itself. `view` is 0 (the process's own view),
// KEY_WOW64_32KEY or KEY_WOW64_64KEY, and is ORed into the access asked for; writes and deletions
// always work in the process's own view. Status results are Windows error codes.
#pragma once

#include <windows.h>

#include "core/text/wide_string.h"

namespace orvelline {

// Reads a value of `subkey` below `root`; type and data may be null, `size` is in bytes, in and
// out. A value larger than the buffer fails with ERROR_MORE_DATA, and the buffer is then not to be
// used. Returns the status of the open, else of the query.
LSTATUS RegReadValue(HKEY root, const wchar_t* subkey, REGSAM view, const wchar_t* name,
                     DWORD openOptions, DWORD* type, void* data, DWORD* size);
// The same in the process's own view.
LSTATUS RegReadValueOpts(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD openOptions,
                         DWORD* type, void* data, DWORD* size);
// RegQueryValueExW on an open key, always asking for the type.
LSTATUS RegQueryValueThunk(HKEY key, const wchar_t* name, DWORD* reserved, DWORD* type, void* data,
                           DWORD* size);

// Reads the value `name` of `subkey` below `root` into `output`, which holds `outputBytes` bytes,
// whatever its type. True only when the read succeeds and the text ends inside the buffer: the
// output is then terminated, also when the value was stored without its terminator or with an odd
// last byte. On failure the output is untouched.
bool ReadTextValue(HKEY root, const wchar_t* subkey, REGSAM view, const wchar_t* name,
                   wchar_t* output, DWORD outputBytes, DWORD* type = nullptr);
// Reads a REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ value as stored: nothing is expanded, and a
// stored terminator counts in the length. The string stays as it was when the value is missing
// or of another type; after a value that grew between the two reads it keeps the first length.
bool RegReadString(cWCS& string, HKEY root, const wchar_t* subkey, REGSAM view,
                   const wchar_t* name);

// Writes `length` characters of `data` (kWholeText: up to its NUL, which is then not stored), or
// deletes the value when data is null. Creates the subkey unless it is null or empty.
bool RegWriteValue(HKEY root, const wchar_t* subkey, const wchar_t* name, const wchar_t* data,
                   int length, DWORD createOptions, DWORD type);
// Writes the string's whole length.
bool RegWriteString(const cWCS& data, HKEY root, const wchar_t* subkey, const wchar_t* name,
                    DWORD createOptions, DWORD type);

// Sets the value, or deletes it when data is null, in a key that must exist: nothing is created.
LSTATUS RegSetValueExisting(HKEY root, const wchar_t* subkey, REGSAM view, const wchar_t* name,
                            DWORD type, const void* data, DWORD size);

// Deletes the subkey with everything below it.
LSTATUS DeleteRegKeyTree(HKEY key, const wchar_t* subkey);
// Deletes everything below the subkey, leaving the subkey itself. 0 when it is empty afterwards,
// -1 when it cannot be opened or something is left, else the status of the last count.
LONG EmptyRegKey(HKEY key, const wchar_t* subkey);
// Deletes one value. Where Windows lacks RegDeleteKeyValueW, a missing subkey gets created on the
// way.
LSTATUS DeleteRegKeyValue(HKEY key, const wchar_t* subkey, const wchar_t* name);

// The program-files folder that Windows records, from the 64-bit view when asked. The buffer holds
// MAX_PATH characters; it is terminated whenever the answer is true, and empty otherwise.
bool GetProgramFilesDir(wchar_t* buffer, bool view64);

}  // namespace orvelline
