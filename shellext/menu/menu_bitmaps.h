// The bitmaps that the menu items carry: the small icons of the family's programs, turned into
// 32-bit sections that a menu item can show.
#pragma once

#include <windows.h>

namespace orvelline {

// The small icon of index `index` in the file, as a bitmap that the caller owns (DeleteObject).
// Null when the file has no icon of that index; no icon handle is left behind either way.
HBITMAP FileIconBitmap(const wchar_t* path, int index);

// The icon drawn into a new 32-bit section when its colour bitmap has 32 bits or more; otherwise
// the icon's own colour bitmap (null for an icon without one). The icon's other bitmaps are
// deleted, and the icon itself with `destroyIcon`. Null when the icon cannot be read, and when
// it cannot be drawn into the section: no undrawn section is handed out.
HBITMAP IconToBitmap(HICON icon, bool destroyIcon);

// A bottom-up 32-bit device-independent section of the screen; null on failure. `pixels`
// (may be null) receives the address of its bits.
HBITMAP CreateDib32(int width, int height, void** pixels);

}  // namespace orvelline
