// The property pages of a container file and of a mounted virtual drive.
#pragma once

#include <windows.h>

namespace orvelline {

// What one page knows; it belongs to the page (see PageRecipe).
struct ContainerPageData {
  // The main program for the container page; the text "Empty" for the drive page.
  wchar_t program[MAX_PATH];
  wchar_t container[MAX_PATH];
  // Where the container is mounted; for the drive page, the drive's own path.
  wchar_t drive[MAX_PATH];
};

// The container page: shows the container, and lets the main program change its properties
// ("&Change...", waited for), after which the fields are read again.
INT_PTR CALLBACK ContainerPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The mounted-drive page: shows the container of the drive.
INT_PTR CALLBACK DrivePageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace orvelline
