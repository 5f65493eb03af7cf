/*
 * Builds what a shell extension is given, a data object with a drop list and a folder's item-id
 * list, and reads back the menu it fills. A list grows from DropHeader and the names in
 * MakeDropBlock, becomes global memory in RawDropBlock, and is wrapped by BlockDropObject, which
 * the other object makers call too. The block then belongs to the object unless BlockOwner says
 * otherwise, and must outlive each medium lent from it.
 */
#include "tests/support/shell_selection.h"

#include <shellapi.h>

#include <atomic>
#include <cstring>

#include "tests/support/scratch.h"

namespace orvelline {
namespace {

// Lives by its reference count alone: the private destructor leaves Release as the one way to
// delete it.
class DropDataObject final : public IDataObject {
 public:
  DropDataObject(HGLOBAL block, BlockOwner owner, HRESULT success)
      : block(block), owner(owner), success(success) {}

  STDMETHODIMP QueryInterface(REFIID id, void** result) override {
    if (id != IID_IUnknown && id != IID_IDataObject) {
      *result = nullptr;
      return E_NOINTERFACE;
    }
    *result = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++count; }
  STDMETHODIMP_(ULONG) Release() override {
    // Kept in a local because the member is gone after the delete; the atomic decrement lets just
    // one thread see zero.
    const ULONG left = --count;
    if (left == 0) delete this;
    return left;
  }

  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
    // A refused request leaves the medium untouched.
    if (const HRESULT answer = QueryGetData(format); answer != S_OK) return answer;
    // The list itself, lent as the shell lends its own: the object releases it, not the caller.
    *medium = {};
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    // With this set, ReleaseStgMedium releases the object instead of freeing the block. The AddRef
    // below pays for that release, and keeps the block alive while the medium is out.
    medium->pUnkForRelease = this;
    AddRef();
    return success;
  }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC* format) override {
    // The format is judged before the medium: CF_TEXT gets DV_E_FORMATETC, and CF_HDROP asked for
    // as a stream alone gets DV_E_TYMED. Aspect and index are not looked at.
    if (!block || format->cfFormat != CF_HDROP) return DV_E_FORMATETC;
    // `tymed` is a set of flags, so a caller that accepts a stream or global memory is served too.
    return (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_TYMED;
  }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    out->ptd = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  ~DropDataObject() {
    if (block && owner == BlockOwner::kObject) GlobalFree(block);
  }

  HGLOBAL block;
  BlockOwner owner;
  HRESULT success;
  // Starts at one, the reference of whoever creates the object.
  std::atomic<ULONG> count = 1;
};

}  // namespace

std::string DropHeader(DWORD namesAt, DropNames form) {
  DROPFILES header{};
  // Taken as given, so a test can point it outside the block.
  header.pFiles = namesAt;
  header.fWide = form == DropNames::kWide;
  return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

HGLOBAL RawDropBlock(const std::string& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  Require(block != nullptr, "GlobalAlloc");
  // A moveable block of no bytes has no memory to lock, so there is no pointer to copy to.
  if (!bytes.empty()) std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

// Each name ends with a zero and the list with one more, in units of the form's width. The single
// name "C:\a" takes 20 + 8 + 2 + 2 = 32 bytes wide, and 20 + 4 + 1 + 1 = 26 as chars.
HGLOBAL MakeDropBlock(const std::vector<std::wstring>& names, DropNames form) {
  std::string bytes = DropHeader(sizeof(DROPFILES), form);
  for (const std::wstring& name : names) {
    if (form == DropNames::kWide) {
      bytes += Utf16Bytes(name);
      bytes.append(2, '\0');
    } else {
      // Keeps the low byte of each character without a code page: U+0141 becomes 0x41.
      for (const wchar_t c : name) bytes += static_cast<char>(c);
      bytes += '\0';
    }
  }
  bytes.append(form == DropNames::kWide ? 2 : 1, '\0');
  return RawDropBlock(bytes);
}

ComHolder<IDataObject> FileDropObject(const std::vector<std::wstring>& names, DropNames form) {
  return BlockDropObject(MakeDropBlock(names, form));
}

ComHolder<IDataObject> BlockDropObject(HGLOBAL block, BlockOwner owner, HRESULT success) {
  return ComHolder<IDataObject>(new DropDataObject(block, owner, success));
}

ComHolder<IDataObject> EmptyDataObject() {
  // A null block makes the object refuse every format, whereas FileDropObject without names still
  // offers a list, an empty one.
  return BlockDropObject(nullptr);
}

FolderIdList::FolderIdList(const std::wstring& path) {
  list.Reset(ILCreateFromPathW(path.c_str()));
  Require(list.Get() != nullptr, "ILCreateFromPathW");
}

std::vector<MenuEntry> MenuEntries(HMENU menu) {
  std::vector<MenuEntry> entries;
  const int count = GetMenuItemCount(menu);
  // An invalid menu has a count of -1, which skips the loop and gives no entries.
  for (int position = 0; position < count; ++position) {
    wchar_t text[1024] = {};
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING | MIIM_SUBMENU | MIIM_BITMAP;
    item.dwTypeData = text;
    // The call overwrites `cch` with the text's length, so each item needs a fresh structure.
    // Longer texts are cut to 1023 characters.
    item.cch = static_cast<UINT>(std::size(text));
    Require(GetMenuItemInfoW(menu, position, TRUE, &item), "GetMenuItemInfoW");
    MenuEntry entry;
    entry.separator = (item.fType & MFT_SEPARATOR) != 0;
    entry.text = text;
    entry.id = item.wID;
    entry.grayed = (item.fState & MFS_GRAYED) != 0;
    entry.bitmap = item.hbmpItem;
    // Reads the submenu as it stands, without the messages that opening it would send.
    if (item.hSubMenu) entry.submenu = MenuEntries(item.hSubMenu);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<std::wstring> MenuTexts(HMENU menu) {
  std::vector<std::wstring> texts;
  for (const MenuEntry& entry : MenuEntries(menu)) {
    if (entry.separator) {
      texts.push_back(L"-");
      continue;
    }
    std::wstring text = entry.text;
    // "Open" over the items "A" and "B" gives "Open > [A] [B]". Deeper levels are left out, and an
    // empty submenu looks like a plain item.
    if (!entry.submenu.empty()) {
      text += L" >";
      for (const MenuEntry& inner : entry.submenu) text += L" [" + inner.text + L"]";
    }
    texts.push_back(text);
  }
  return texts;
}

}  // namespace orvelline
