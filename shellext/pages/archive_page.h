// The property page of an archive: its path, and the properties that the archive program reports.
#pragma once

#include <windows.h>

namespace orvelline {

// What the page needs until it has filled its list; it belongs to the page (see PageRecipe).
struct ArchivePageData {
  wchar_t program[MAX_PATH];  // the archive program
  wchar_t archive[MAX_PATH];
};

INT_PTR CALLBACK ArchivePageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// Inserts the columns "Field" and "Value". True.
bool InitPropertyColumns(HWND list);

// Asks the archive program ("Properties", waited for) to write the archive's properties into a
// new hidden temporary file, and shows them in the page's list. The file is gone when this
// returns. False when the program could not be started, answered 0, or left nothing readable.
bool FillArchiveProperties(HWND page, const ArchivePageData& block);

// Fill the page's list from a properties file, of either form or of the string form alone.
// False when the file cannot be read or the page has no list.
bool LoadPropertiesText(HWND page, const wchar_t* file);
bool LoadPropertiesAnsi(HWND page, const wchar_t* file);

}  // namespace orvelline
