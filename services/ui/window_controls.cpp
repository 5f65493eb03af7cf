#include "services/ui/window_controls.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <string_view>

#include "core/binding/dll.h"
#include "core/memory/array.h"
#include "core/memory/owned.h"
#include "core/text/bounded_text.h"
#include "core/text/format.h"

namespace orvelline {
namespace {

constexpr int kTemplateSize = 2048;
// The item types that a string item cannot have.
constexpr UINT kStringTypeMask = MFT_SEPARATOR | MFT_OWNERDRAW | MFT_BITMAP;
constexpr LPARAM kPrintEverything = PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND;
// A title is read into room for the prefix and this many characters more.
constexpr int kTitleRoom = 20;

int Cut(LRESULT result) {
  return static_cast<int>(result);
}

// Whether formatting the template takes the one text that SetDlgItemTextFmt has, and nothing else.
bool TakesOneText(const wchar_t* format) {
  FormatArgumentWalker walker(format);
  return walker.Next() == FormatArgument::kText && walker.Next() == FormatArgument::kNone;
}

COMBOBOXEXITEMW ComboItem(int index, const wchar_t* text, int indent) {
  COMBOBOXEXITEMW item{};
  item.mask = CBEIF_TEXT;
  item.iItem = index;
  item.pszText = const_cast<wchar_t*>(text);
  if (indent != 0) {
    item.mask |= CBEIF_INDENT;
    item.iIndent = indent;
  }
  return item;
}

// A binding of user32 for one call, silent and without the environment hooks.
template <class Function>
Function* BindUser32(CDll& user32, const char* exportName) {
  user32.SetCallEnvironment(false);
  if (!user32.Load(SearchOrder::kStandard, L"user32.dll", exportName, Report::kSilent)) {
    return nullptr;
  }
  return ProcAs<Function>(user32.getProc());
}

// The windows that a walk has met, kept sorted. It throws nothing: a window that cannot be
// recorded for want of memory is reported so.
class MetWindows {
 public:
  enum class Meeting { kNew, kKnown, kNoMemory };

  Meeting Meet(HWND window) {
    HWND* const first = windows.Items();
    HWND* const last = first + used;
    HWND* const at = std::lower_bound(first, last, window, std::less<>());
    if (at != last && *at == window) return Meeting::kKnown;
    const auto index = at - first;
    if (used == windows.Count() && !windows.Append(nullptr, std::max(used, kFirstRoom))) {
      return Meeting::kNoMemory;
    }
    HWND* const items = windows.Items();
    std::copy_backward(items + index, items + used, items + used + 1);
    items[index] = window;
    ++used;
    return Meeting::kNew;
  }

 private:
  static constexpr int kFirstRoom = 64;

  cADBlock<HWND> windows;
  int used = 0;
};

}  // namespace

int WindowGetText(HWND window, wchar_t* buffer, int size) {
  return GetWindowTextW(window, buffer, size);
}

int ReadWindowText(cWCS& text, HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (!text.SetLength(length + 1)) return 0;
  const int read = length > 0 ? GetWindowTextW(window, text.Data(), length + 1) : 0;
  text.SetLength(std::max(read, 0));
  return text.Length();
}

const wchar_t* GetWindowTextWCS(cWCS& text, HWND window) {
  text.SetLength(0);
  ReadWindowText(text, window);
  return text.Text();
}

const wchar_t* GetWindowTextPtr(cWCS& text, HWND window) {
  return GetWindowTextWCS(text, window);
}

int GetDlgItemTextSafe(HWND dialog, int item, wchar_t* buffer, int size) {
  if (size <= 0 || !buffer) return 0;
  const int count = static_cast<int>(GetDlgItemTextW(dialog, item, buffer, size));
  buffer[size - 1] = 0;
  return count;
}

BOOL SetDlgItemTextFmt(HWND dialog, int item, const wchar_t* text) {
  wchar_t present[kTemplateSize] = {};
  GetDlgItemTextSafe(dialog, item, present, kTemplateSize);
  // A template that would take anything more than the value, such as one that an earlier value
  // with a '%' left behind, is no template: the value replaces it.
  if (std::wstring_view(present).find(L'%') != std::wstring_view::npos && TakesOneText(present)) {
    cWCStr filled;
    return SetDlgItemTextW(dialog, item, filled.Format(present, text ? text : L""));
  }
  return SetDlgItemTextW(dialog, item, text);
}

BOOL SetDlgItemTextMbs(HWND dialog, int item, const char* text) {
  const cWCSFromMbs wide(text ? text : "");
  return SetDlgItemTextFmt(dialog, item, wide.Text());
}

bool CheckDlgItem(HWND dialog, int item, WPARAM state) {
  HWND control = GetDlgItem(dialog, item);
  if (!control) return false;
  SendMessageW(control, BM_SETCHECK, state, 0);
  return true;
}

bool IsDlgItemChecked(const AppContext& context, int item) {
  return SendDlgItemMessageW(context.ownerWindow, item, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

ULONG_PTR GetMenuItemData(HMENU menu, UINT item, bool byPosition) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_DATA;
  return GetMenuItemInfoW(menu, item, byPosition, &info) ? info.dwItemData : 0;
}

BOOL GetMenuItemText(HMENU menu, UINT item, bool byPosition, wchar_t* buffer, UINT size) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING;
  info.dwTypeData = buffer;
  info.cch = size;
  return GetMenuItemInfoW(menu, item, byPosition, &info);
}

BOOL SetMenuItemText(HMENU menu, UINT item, bool byPosition, const wchar_t* text) {
  // The item is addressed as the caller names it: a position turned into a command id would name
  // another item for a separator (id 0) and none for a submenu item (all ones).
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE;
  if (!GetMenuItemInfoW(menu, item, byPosition, &info)) return FALSE;
  if (info.fType & MFT_SEPARATOR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Only the type and the text change, so state, id, data and submenu stay as they were.
  info.fMask = MIIM_FTYPE | MIIM_STRING;
  info.fType &= ~kStringTypeMask;
  info.dwTypeData = const_cast<wchar_t*>(text);
  return SetMenuItemInfoW(menu, item, byPosition, &info);
}

int ComboExGetItemText(HWND combo, int index, wchar_t* buffer, int size) {
  COMBOBOXEXITEMW item{};
  item.mask = CBEIF_TEXT;
  item.iItem = index;
  item.pszText = buffer;
  item.cchTextMax = size;
  return Cut(SendMessageW(combo, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

int ComboExGetSelText(HWND combo, wchar_t* buffer, int size) {
  const int selected = Cut(SendMessageW(combo, CB_GETCURSEL, 0, 0));
  return ComboExGetItemText(combo, selected, buffer, size);
}

int ComboExInsertItem(HWND combo, int index, const wchar_t* text, int indent) {
  const COMBOBOXEXITEMW item = ComboItem(index, text, indent);
  return Cut(SendMessageW(combo, CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

int ComboExSetItem(HWND combo, int index, const wchar_t* text, int indent) {
  if (index >= Cut(SendMessageW(combo, CB_GETCOUNT, 0, 0))) {
    return ComboExInsertItem(combo, -1, text, indent);
  }
  const COMBOBOXEXITEMW item = ComboItem(index, text, indent);
  return Cut(SendMessageW(combo, CBEM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

LPARAM ListGetItemParam(HWND list, int item) {
  LVITEMW record{};
  record.mask = LVIF_PARAM;
  record.iItem = item;
  return SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&record)) ? record.lParam : 0;
}

int ListGetItemText(HWND list, int item, int subitem, wchar_t* buffer, int size) {
  LVITEMW record{};
  record.iSubItem = subitem;
  record.pszText = buffer;
  record.cchTextMax = size;
  return Cut(SendMessageW(list, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&record)));
}

int ListSetItemParam(HWND list, int item, LPARAM parameter) {
  LVITEMW record{};
  record.mask = LVIF_PARAM;
  record.iItem = item;
  record.lParam = parameter;
  return Cut(SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&record)));
}

int ListSetItemText(HWND list, int item, int subitem, const wchar_t* text) {
  LVITEMW record{};
  record.iSubItem = subitem;
  record.pszText = const_cast<wchar_t*>(text);
  return Cut(SendMessageW(list, LVM_SETITEMTEXTW, item, reinterpret_cast<LPARAM>(&record)));
}

LPARAM TreeGetItemParam(HWND tree, HTREEITEM item) {
  TVITEMA record{};
  record.mask = TVIF_PARAM;
  record.hItem = item;
  return SendMessageW(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&record)) ? record.lParam : 0;
}

int TreeGetItemText(HWND tree, HTREEITEM item, wchar_t* buffer, int size) {
  if (item == TVI_ROOT) {
    StrCopyW(buffer, L"TVI_ROOT", size, Terminator::kForce);
    return 1;
  }
  TVITEMW record{};
  record.mask = TVIF_TEXT;
  record.hItem = item;
  record.pszText = buffer;
  record.cchTextMax = size;
  return Cut(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&record)));
}

int TreeSetItemParam(HWND tree, HTREEITEM item, LPARAM parameter, int image, int selectedImage) {
  TVITEMA record{};
  record.mask = TVIF_PARAM;
  record.hItem = item;
  record.lParam = parameter;
  if (image != kKeepImage) {
    record.mask |= TVIF_IMAGE;
    record.iImage = image;
  }
  if (selectedImage != kKeepImage) {
    record.mask |= TVIF_SELECTEDIMAGE;
    record.iSelectedImage = selectedImage;
  }
  return Cut(SendMessageW(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&record)));
}

int TreeSetItemText(HWND tree, HTREEITEM item, const wchar_t* text) {
  TVITEMW record{};
  record.mask = TVIF_TEXT;
  record.hItem = item;
  record.pszText = const_cast<wchar_t*>(text);
  record.cchTextMax = StrLenW(text);
  return Cut(SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&record)));
}

int SendMessageInt(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Cut(SendMessageW(window, message, wParam, lParam));
}

int SendMessageInt2(HWND window, HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageInt(window, message, wParam, lParam);
}

bool IsMouseClickMessage(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
      return true;
    default:
      return false;
  }
}

int GetTextWidth(HWND window, const wchar_t* text) {
  HDC context = GetDC(window);
  RECT bounds{};
  DrawTextW(context, text, -1, &bounds, DT_CALCRECT);
  ReleaseDC(window, context);
  return bounds.right - bounds.left;
}

bool PrintWindowTo(HDC target, int x, int y, HWND window, int sourceX, int sourceY, int width,
                   int height) {
  if (sourceX == 0 && sourceY == 0 && width == -1 && height == -1) {
    return SendMessageW(window, WM_PRINT, reinterpret_cast<WPARAM>(target), kPrintEverything) == 0;
  }
  // The window paints itself from its own top left corner, so the bitmap reaches to the far
  // corner of the part that is copied out of it.
  if (sourceX < 0 || sourceY < 0 || width <= 0 || height <= 0 || width > INT_MAX - sourceX ||
      height > INT_MAX - sourceY) {
    return false;
  }
  const MemoryDcHolder memory(CreateCompatibleDC(target));
  if (!memory) return false;
  const BitmapHolder bitmap(CreateCompatibleBitmap(target, sourceX + width, sourceY + height));
  if (!bitmap) return false;
  HGDIOBJ previous = SelectObject(memory.Get(), bitmap.Get());
  SendMessageW(window, WM_PRINT, reinterpret_cast<WPARAM>(memory.Get()), kPrintEverything);
  const bool copied =
      BitBlt(target, x, y, width, height, memory.Get(), sourceX, sourceY, SRCCOPY) == 1;
  SelectObject(memory.Get(), previous);
  return copied;
}

void WaitCursor::Restore() {
  if (replaced) SetCursor(previousCursor);
  replaced = false;
}

void SetCursorKeepOld(WaitCursor& record, const wchar_t* cursorId) {
  const WORD id = LOWORD(reinterpret_cast<ULONG_PTR>(cursorId));
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(id)));
  if (!record.replaced) record.previousCursor = previous;
  record.replaced = true;
}

int ForEachWindowWithTitlePrefix(const wchar_t* prefix, WindowCallback callback, void* context,
                                 const char* className) {
  const std::wstring_view wanted = prefix ? prefix : L"";
  if (wanted.size() > INT_MAX - kTitleRoom) return -1;
  const int size = static_cast<int>(wanted.size()) + kTitleRoom;
  cWCS title(size);
  if (!title.Data()) return -1;
  int found = 0;
  // The next window is found from the one that the walk stands on. When that one goes away, or
  // moves to the bottom, while others open and close, the walk ends before windows that were
  // still to come. A pass that met a window new to it is therefore followed by another, which
  // passes over the windows met before. Programs that never stop opening windows cannot keep the
  // walk going for ever: it makes a few passes at most.
  constexpr int kMostPasses = 8;
  MetWindows met;
  bool metNew = true;
  for (int pass = 0; metNew && pass < kMostPasses; ++pass) {
    metNew = false;
    for (HWND window = FindWindowExA(nullptr, nullptr, className, nullptr); window;
         window = FindWindowExA(nullptr, window, className, nullptr)) {
      const MetWindows::Meeting meeting = met.Meet(window);
      if (meeting == MetWindows::Meeting::kNoMemory) return -1;
      if (meeting == MetWindows::Meeting::kKnown) continue;
      metNew = true;
      // Only what this read gave counts: a window that went away meanwhile leaves the buffer as
      // the one before it filled it.
      const int read = WindowGetText(window, title.Data(), size - 1);
      if (!std::wstring_view(title.Data(), std::max(read, 0)).starts_with(wanted)) continue;
      ++found;
      if (callback && !callback(window, context)) return -1;
    }
  }
  return found;
}

bool CallGetProcessDefaultLayout(DWORD* layout) {
  CDll user32;
  const auto get = BindUser32<BOOL WINAPI(DWORD*)>(user32, "GetProcessDefaultLayout");
  return get && get(layout) == 1;
}

bool CallSetProcessDefaultLayout(uint8_t rightToLeft) {
  CDll user32;
  const auto set = BindUser32<BOOL WINAPI(DWORD)>(user32, "SetProcessDefaultLayout");
  return set && set(rightToLeft ? LAYOUT_RTL : 0) != 0;
}

bool IsRtlLayout() {
  DWORD layout = 0;
  return CallGetProcessDefaultLayout(&layout) && (layout & LAYOUT_RTL) != 0;
}

}  // namespace orvelline
