// A property page with nothing on it, for a sheet that needs a page of the test's own.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <vector>

namespace orvelline {

using CreatePage = HPROPSHEETPAGE(WINAPI*)(const PROPSHEETPAGEW*);

// Made by `create` from a dialog template in `storage`, which must live as long as the page.
inline HPROPSHEETPAGE CreateEmptyPage(std::vector<DWORD>& storage, CreatePage create) {
  storage.assign(32, 0);
  auto* dialog = reinterpret_cast<DLGTEMPLATE*>(storage.data());
  dialog->style = WS_CHILD;
  dialog->cx = 200;
  dialog->cy = 150;
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof page;
  page.dwFlags = PSP_DLGINDIRECT;
  page.pResource = dialog;
  page.pfnDlgProc = [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; };
  return create(&page);
}

}  // namespace orvelline
