// Text values read from the registry into callers' buffers.
#pragma once

#include <windows.h>

namespace orvelline {

// Reads the value `name` of `subkey` below `root` (in `view`) into `output`, which holds
// `outputBytes` bytes, whatever its type. True only when the read succeeds and the text ends
// inside the buffer: the output is then terminated. On failure the output is untouched.
bool ReadTextValue(HKEY root, const wchar_t* subkey, REGSAM view, const wchar_t* name,
                   wchar_t* output, DWORD outputBytes, DWORD* type = nullptr);

}  // namespace orvelline
