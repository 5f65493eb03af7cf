// The shell's side of a context menu or a drop: a data object that holds a drop list, the menu
// that the extension fills, and the item-id list of a right-drag's target folder.
#pragma once

#include <windows.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include "core/memory/owned.h"

namespace orvelline {

enum class DropNames : bool { kWide, kChar };

// The block of a drop list (DROPFILES and the names) exactly as given: names may hold anything.
// The caller owns it (GlobalFree).
HGLOBAL MakeDropBlock(const std::vector<std::wstring>& names, DropNames form = DropNames::kWide);
// The DROPFILES header of a drop list whose names start `namesAt` bytes into the block.
std::string DropHeader(DWORD namesAt, DropNames form = DropNames::kWide);
// A block of exactly these bytes, whatever they hold; the caller owns it (GlobalFree).
HGLOBAL RawDropBlock(const std::string& bytes);

// A data object that answers CF_HDROP with a copy of the list, and nothing else. Without names
// it holds no file list at all.
ComHolder<IDataObject> FileDropObject(const std::vector<std::wstring>& names,
                                      DropNames form = DropNames::kWide);
ComHolder<IDataObject> EmptyDataObject();

enum class BlockOwner : bool { kObject, kCaller };
// A data object that lends `block` as its drop list, whatever it holds, answering the request
// with `success` (a success code); the object frees the block (GlobalFree) at its end unless the
// caller owns it. A lent medium holds a reference on the object until it is released.
ComHolder<IDataObject> BlockDropObject(HGLOBAL block, BlockOwner owner = BlockOwner::kObject,
                                       HRESULT success = S_OK);

// The absolute item-id list of a folder, freed at the end of the scope.
class FolderIdList {
 public:
  explicit FolderIdList(const std::wstring& path);
  PCIDLIST_ABSOLUTE Get() const { return list.Get(); }

 private:
  TaskMemoryHolder<ITEMIDLIST> list;
};

// One item of a real menu as the user would see it.
struct MenuEntry {
  bool separator = false;
  std::wstring text;
  UINT id = 0;
  bool grayed = false;
  HBITMAP bitmap = nullptr;
  std::vector<MenuEntry> submenu;
};

std::vector<MenuEntry> MenuEntries(HMENU menu);
// The texts, with "-" for a separator and "texts of a submenu" after "text >".
std::vector<std::wstring> MenuTexts(HMENU menu);

}  // namespace orvelline
