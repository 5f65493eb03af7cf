#pragma once

#include <windows.h>

#include <string>

namespace orvelline {

// Saves the client area of `window`, as it is on the screen, into `path` as a 32-bit bitmap file,
// and prints the path.
void SaveWindowPicture(HWND window, const std::wstring& path);

}  // namespace orvelline
