#include "shellext/menu/context_menu.h"

#include <cstring>
#include <cwchar>
#include <string>

#include "core/text/bounded_text.h"
#include "services/files/long_path.h"
#include "services/system/windows_version.h"

namespace orvelline {
namespace {

constexpr wchar_t kFolderContainerExtension[] = L".ovf";
constexpr int kHostItemsSearched = 50;

bool ShowsItemBitmaps() {
  static const bool vista = IsWindowsVistaOrLater();
  return vista;
}

}  // namespace

bool DisableExplorerDelete(HMENU menu, HostItemState* greyed) {
  for (int position = 0; position < kHostItemsSearched; ++position) {
    char text[1024];
    MENUITEMINFOA item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STRING | MIIM_STATE;
    item.dwTypeData = text;
    item.cch = sizeof text;
    if (!GetMenuItemInfoA(menu, position, TRUE, &item)) return false;
    if (!item.dwTypeData || item.cch == 0) continue;
    if (strcmp(text, "&Delete") == 0 || strcmp(text, "Delete") == 0) {
      MENUITEMINFOA state{};
      state.cbSize = sizeof state;
      state.fMask = MIIM_STATE;
      state.fState = MFS_DISABLED | MFS_GRAYED;
      if (!SetMenuItemInfoA(menu, position, TRUE, &state)) return false;
      if (greyed) *greyed = {static_cast<UINT>(position), item.fState};
      return true;
    }
  }
  return false;
}

void SetMenuItemBitmap(MENUITEMINFOW& item, HBITMAP itemBitmap, HBITMAP checkBitmap) {
  if (ShowsItemBitmaps()) {
    item.hbmpItem = itemBitmap;
    item.fMask |= MIIM_BITMAP;
  } else {
    item.hbmpChecked = checkBitmap;
    item.hbmpUnchecked = checkBitmap;
    item.fMask |= MIIM_CHECKMARKS;
  }
}

bool EndsWithAny(const wchar_t* name, const wchar_t* first, const wchar_t* second,
                 const wchar_t* third) {
  if (!name) return false;
  const size_t length = wcslen(name);
  for (const wchar_t* extension : {first, second, third}) {
    if (!extension) break;
    const size_t count = wcslen(extension);
    if (count <= length && _wcsicmp(name + length - count, extension) == 0) return true;
  }
  return false;
}

bool ReplaceExtension(wchar_t* name, const wchar_t* extension, wchar_t* output, bool append) {
  std::wstring result(name, StrLenBounded(name, MAX_PATH));
  if (!append) {
    const size_t component = result.find_last_of(L"\\/");
    const size_t start = component == std::wstring::npos ? 0 : component + 1;
    const size_t from = result.size() > start + 4 ? result.size() - 4 : start;
    const size_t dot = result.find_last_of(L'.');
    if (dot != std::wstring::npos && dot >= from) result.resize(dot);
  }
  result += extension;
  if (result.size() >= MAX_PATH) return false;
  StrCopyW(output ? output : name, result.c_str(), MAX_PATH, Terminator::kForce);
  return true;
}

bool StripOvfExtension(const wchar_t* path, cWCS& output) {
  const int length = StrLen(path);
  if (length < 5 || !EndsWithAny(path, kFolderContainerExtension)) return false;
  output.Assign(path, length - 4);
  return true;
}

bool HasDirectoryAttribute(const wchar_t* path) {
  if (IsEmptyStrW(path)) return false;
  const DWORD attributes = GetFileAttributesLong(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsExistingDirectory(const wchar_t* path) {
  return IsDirectory(path);
}

}  // namespace orvelline
