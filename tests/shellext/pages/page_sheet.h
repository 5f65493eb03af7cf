// A property sheet of the test's own, shown modeless as the shell shows one, holding the pages
// that an extension adds.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>
#include <shobjidl.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/binding/common_controls.h"
#include "tests/support/empty_page.h"
#include "tests/support/message_boxes.h"
#include "tests/support/scratch.h"

namespace orvelline {

enum class SheetTakes : bool { kPages, kNothing };

class PageSheet {
 public:
  // Asks `extension` for its pages. With `leadPage` the sheet opens on a page of the test's own,
  // so that the extension's page is made only when selected.
  explicit PageSheet(IShellPropSheetExt* extension, SheetTakes takes = SheetTakes::kPages,
                     bool leadPage = false)
      : PageSheet([extension](LPFNSVADDPROPSHEETPAGE take,
                              LPARAM self) { return extension->AddPages(take, self); },
                  takes, leadPage) {}

  // The pages that `offer` hands to the add-page callback that it is given.
  explicit PageSheet(const std::function<HRESULT(LPFNSVADDPROPSHEETPAGE, LPARAM)>& offer,
                     SheetTakes takes = SheetTakes::kPages, bool leadPage = false)
      : refuse(takes == SheetTakes::kNothing) {
    if (leadPage) pages.push_back(LeadPage());
    const size_t before = pages.size();
    result = offer(Take, reinterpret_cast<LPARAM>(this));
    added = pages.size() - before;
    if (pages.empty()) return;
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_MODELESS;
    header.pszCaption = L"Properties";
    header.nPages = static_cast<UINT>(pages.size());
    header.phpage = pages.data();
    sheet = reinterpret_cast<HWND>(PropertySheetAW(&header));
  }
  PageSheet(const PageSheet&) = delete;
  PageSheet& operator=(const PageSheet&) = delete;
  ~PageSheet() { Close(); }

  HRESULT Result() const { return result; }
  // The pages that the extension offered (and the sheet took, unless it takes nothing).
  size_t Offered() const { return offered; }
  size_t Added() const { return added; }
  HWND Sheet() const { return sheet; }

  // The window of the extension's first page, made when it is selected; null without one.
  HWND Page() {
    const int index = static_cast<int>(pages.size() - added);
    if (!sheet || added == 0) return nullptr;
    SendMessageW(sheet, PSM_SETCURSEL, index, 0);
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_INDEXTOHWND, index, 0));
  }
  std::wstring Text(int control) { return TextOf(GetDlgItem(Page(), control)); }
  // The first two columns of each row of the page's list view `control`.
  std::vector<std::pair<std::wstring, std::wstring>> Rows(int control) {
    const HWND list = GetDlgItem(Page(), control);
    std::vector<std::pair<std::wstring, std::wstring>> rows;
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      std::pair<std::wstring, std::wstring> row;
      for (int column = 0; column < 2; ++column) {
        wchar_t text[600] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 600;
        SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
        (column ? row.second : row.first) = text;
      }
      rows.push_back(row);
    }
    return rows;
  }
  std::wstring Title() {
    TCITEMW item{};
    wchar_t text[100] = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 100;
    SendMessageW(PropSheet_GetTabControl(sheet), TCM_GETITEMW, pages.size() - added,
                 reinterpret_cast<LPARAM>(&item));
    return text;
  }
  bool CanApply() const { return IsWindowEnabled(GetDlgItem(sheet, 0x3021)); }
  void Apply() const { SendMessageW(sheet, PSM_APPLY, 0, 0); }

  // Destroys the sheet and with it every page.
  void Close() {
    if (sheet) DestroyWindow(std::exchange(sheet, nullptr));
  }

 private:
  static BOOL CALLBACK Take(HPROPSHEETPAGE page, LPARAM self) {
    auto* sheet = reinterpret_cast<PageSheet*>(self);
    ++sheet->offered;
    if (sheet->refuse) return FALSE;
    sheet->pages.push_back(page);
    return TRUE;
  }

  // An empty page from a template in memory.
  HPROPSHEETPAGE LeadPage() {
    return CreateEmptyPage(leadTemplate,
                           reinterpret_cast<CreatePage>(reinterpret_cast<void*>(GetProcAddress(
                               LoadLibraryW(L"comctl32.dll"), "CreatePropertySheetPageW"))));
  }

  bool refuse;
  std::vector<HPROPSHEETPAGE> pages;
  std::vector<DWORD> leadTemplate;
  size_t offered = 0;
  size_t added = 0;
  HRESULT result = E_FAIL;
  HWND sheet = nullptr;
};

}  // namespace orvelline
