// Thin, stateless functions over windows, dialog items, menus and the common controls.
//
// Sizes count characters, and every buffer of a caller is left terminated. Results that Windows
// gives as LRESULT are cut to 32 bits. Nothing here shows a message.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstdint>

#include "core/text/wide_string.h"
#include "services/system/app_context.h"

namespace orvelline {

// Window and dialog-item texts.

int WindowGetText(HWND window, wchar_t* buffer, int size);
// Reads the whole title into the string and returns its length; 0, with an empty string, when
// there is none or no room could be had.
int ReadWindowText(cWCS& text, HWND window);
// The same after emptying the string; returns its text.
const wchar_t* GetWindowTextWCS(cWCS& text, HWND window);
const wchar_t* GetWindowTextPtr(cWCS& text, HWND window);
// A size of 0 reads nothing. Otherwise the buffer ends in a NUL whatever the item holds.
int GetDlgItemTextSafe(HWND dialog, int item, wchar_t* buffer, int size);
// An item whose present text holds a '%' is a template for the value: "Size: %s" shows the label
// with the value in place. The template gets the value as its one text argument and never sees
// anything else, whatever specifiers it holds. Other items show the value as it is.
BOOL SetDlgItemTextFmt(HWND dialog, int item, const wchar_t* text);
// The same for a char text of the text code page; null is the empty text.
BOOL SetDlgItemTextMbs(HWND dialog, int item, const char* text);
// False when the dialog has no such item.
bool CheckDlgItem(HWND dialog, int item, WPARAM state);
// Asks the item of the context's owner window.
bool IsDlgItemChecked(const AppContext& context, int item);

// Menus. `byPosition` says whether `item` is a position or a command id.

ULONG_PTR GetMenuItemData(HMENU menu, UINT item, bool byPosition);
BOOL GetMenuItemText(HMENU menu, UINT item, bool byPosition, wchar_t* buffer, UINT size);
// Turns the item into a string item with the new text; its state, id, data and submenu stay.
// False, with the menu unchanged, when there is no such item or it is a separator.
BOOL SetMenuItemText(HMENU menu, UINT item, bool byPosition, const wchar_t* text);

// Items of the extended combo box, the list view and the tree view.

int ComboExGetItemText(HWND combo, int index, wchar_t* buffer, int size);
int ComboExGetSelText(HWND combo, wchar_t* buffer, int size);
// An index of -1 appends. A non-zero indent is set as well. Returns the new item's index.
int ComboExInsertItem(HWND combo, int index, const wchar_t* text, int indent);
// An index at or past the end appends a new item instead.
int ComboExSetItem(HWND combo, int index, const wchar_t* text, int indent);
// 0 when the list has no such item.
LPARAM ListGetItemParam(HWND list, int item);
int ListGetItemText(HWND list, int item, int subitem, wchar_t* buffer, int size);
int ListSetItemParam(HWND list, int item, LPARAM parameter);
int ListSetItemText(HWND list, int item, int subitem, const wchar_t* text);
// 0 when the tree has no such item.
LPARAM TreeGetItemParam(HWND tree, HTREEITEM item);
// For TVI_ROOT the control is not asked: the buffer gets "TVI_ROOT", as much as fits.
int TreeGetItemText(HWND tree, HTREEITEM item, wchar_t* buffer, int size);
// An image of kKeepImage leaves that image as it is.
inline constexpr int kKeepImage = -1;
int TreeSetItemParam(HWND tree, HTREEITEM item, LPARAM parameter, int image, int selectedImage);
int TreeSetItemText(HWND tree, HTREEITEM item, const wchar_t* text);

// Messages and drawing.

int SendMessageInt(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The same; the second argument is not used.
int SendMessageInt2(HWND window, HWND unused, UINT message, WPARAM wParam, LPARAM lParam);
// A press or double click of the left or right button, in the client or the non-client area.
bool IsMouseClickMessage(UINT message);
// The width of the text in the window's device context with its default font, not the window's.
int GetTextWidth(HWND window, const wchar_t* text);
// Has the window paint itself into `target` at (x, y). Source 0, 0 with width and height -1 paints
// the whole window there directly; otherwise the part of width by height whose top left corner
// is (sourceX, sourceY) in the window is painted through a memory bitmap. A negative source, or a
// width or height below 1, paints nothing and gives false.
bool PrintWindowTo(HDC target, int x, int y, HWND window, int sourceX, int sourceY, int width,
                   int height);

// Remembers the cursor that a wait cursor replaced, and puts it back when it goes.
class WaitCursor {
 public:
  WaitCursor() = default;
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
  ~WaitCursor() { Restore(); }

  void Restore();

  HCURSOR previousCursor = nullptr;
  bool replaced = false;
};

// Makes the system cursor `cursorId` (IDC_WAIT and its kin) current and keeps the one it replaced.
void SetCursorKeepOld(WaitCursor& record, const wchar_t* cursorId);

// Called for each window found; false stops the walk.
using WindowCallback = bool (*)(HWND window, void* context);

// Walks the top-level windows of a class (all of them for a null class) whose title starts with
// the prefix, case-sensitively, and calls the callback for each. Returns how many there were, or
// -1 when the callback stopped the walk or memory ran out before it ended.
int ForEachWindowWithTitlePrefix(const wchar_t* prefix, WindowCallback callback, void* context,
                                 const char* className);

// The process's default layout, bound at run time. False when the function is missing or fails.
bool CallGetProcessDefaultLayout(DWORD* layout);
bool CallSetProcessDefaultLayout(uint8_t rightToLeft);
// True when the layout could be read and reads right to left.
bool IsRtlLayout();

}  // namespace orvelline
