// The common controls' image lists and the shell's icon extraction, reached only through run-time
// bindings, so that the module loads where one of them is missing.
//
// Each wrapper gives what the function gives, or its failure value when the common controls or
// the export cannot be had.
#pragma once

#include <windows.h>

#include <commctrl.h>

namespace orvelline {

// Common controls older than version 6 get 24-bit colour for a 32-bit request, and a right-to-left
// process mirrored lists. Null when missing.
HIMAGELIST CallImageListCreate(int width, int height, UINT flags, int initial, int grow);
// 0 when missing; does not load the common controls for that.
BOOL CallImageListDestroy(HIMAGELIST list);
BOOL CallImageListGetIconSize(HIMAGELIST list, int* width, int* height);
HICON CallImageListGetIcon(HIMAGELIST list, int index, UINT flags);
int CallImageListGetImageCount(HIMAGELIST list);
// An index of -1 appends. -1 when missing.
int CallImageListReplaceIcon(HIMAGELIST list, int index, HICON icon);
// A new list holding copies of all the icons; null for an empty list or on any failure.
HIMAGELIST DuplicateImageList(HIMAGELIST list);

// 0 when the shell binding or the export is missing.
UINT CallExtractIconEx(const wchar_t* file, int index, HICON* largeIcons, HICON* smallIcons,
                       UINT count);
// Null when the shell binding or the export is missing.
HICON CallExtractIcon(HINSTANCE instance, const wchar_t* file, UINT index);

}  // namespace orvelline
