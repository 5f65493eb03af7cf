// What the module's property pages share: how a page is made and handed to the shell, and how a
// page window reaches the data block that belongs to it.
#pragma once

#include <windows.h>

#include <prsht.h>
#include <shobjidl.h>

namespace orvelline {

struct PageRecipe {
  UINT dialogId;
  DLGPROC procedure;
  UINT titleId;  // a string of the module's table, translated
  // A heap block (malloc) that the page owns from here on, or null. The page frees it exactly
  // once, when the sheet releases the page: also when its tab is never opened, when the sheet
  // refuses the page, and when the page cannot be made.
  void* block;
};

// Makes the page and offers it to the sheet through `addPage`. The page keeps the module loaded
// while it lives, and its windows bind to the common controls of the module's manifest. True
// when the sheet took the page.
bool AddPropertyPage(LPFNSVADDPROPSHEETPAGE addPage, LPARAM lParam, const PageRecipe& recipe);

// On WM_INITDIALOG: the block of the page being made, kept in the window for PageBlock.
template <class Block>
Block* KeepPageBlock(HWND page, LPARAM initParam) {
  const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(initParam);
  auto* block = sheetPage ? reinterpret_cast<Block*>(sheetPage->lParam) : nullptr;
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(block));
  return block;
}

// The block of the page window; null before WM_INITDIALOG and after ForgetPageBlock.
template <class Block>
Block* PageBlock(HWND page) {
  return reinterpret_cast<Block*>(GetWindowLongPtrW(page, DWLP_USER));
}

// The window lets go of its block; the block itself stays until the sheet releases the page.
void ForgetPageBlock(HWND page);

// Tells the sheet that the page has something to apply, which enables its Apply button.
void MarkPageChanged(HWND page);

}  // namespace orvelline
