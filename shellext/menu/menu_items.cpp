// The extension object's menu role: what the selection is, and which items it gets.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "core/text/bounded_text.h"
#include "core/text/numbers.h"
#include "resources/ids.h"
#include "services/files/file_info.h"
#include "services/files/long_path.h"
#include "services/files/paths.h"
#include "services/files/volumes.h"
#include "services/language/resource_strings.h"
#include "services/system/app_context.h"
#include "services/system/version_resource.h"
#include "shellext/launch/list_file.h"
#include "shellext/menu/context_menu.h"
#include "shellext/product/product_link.h"
#include "shellext/product/settings.h"
#include "shellext/server/boundary.h"
#include "shellext/server/shell_ext.h"

namespace orvelline {
namespace {

constexpr wchar_t kArchiveExtension[] = L".plq";
constexpr wchar_t kExecutableExtension[] = L".exe";
constexpr wchar_t kArchiverFlagsKey[] = L"SOFTWARE\\Quarne\\Pelloquin";
constexpr wchar_t kArchiverFlagsValue[] = L"shellMenuFlags";
constexpr DWORD kDefaultArchiverFlags = 5;
// Bits of the archive program's menu flags.
constexpr DWORD kArchiverAddItem = 1;
constexpr DWORD kArchiverExeItem = 2;
constexpr DWORD kArchiverSendItem = 4;
constexpr DWORD kArchiverSubmenu = 8;

// A file of the archive's name. A folder that bears it is archived like any other folder: the
// archive program can neither make a folder self-extracting nor decrypt it.
bool IsArchiveFile(const wchar_t* path) {
  return EndsWithAny(path, kArchiveExtension) && !IsDirectory(path);
}

// One menu item: the slot that records its offset, its text and its help text (0: none). The
// rows stand in the order in which a help request looks for its offset.
struct MenuItemRow {
  UINT CShellExt::* slot;
  UINT textId;
  UINT helpId;
};

constexpr MenuItemRow kAddTo{&CShellExt::m_idAddTo, IDS_ADD_TO, IDS_HELP_ADD_TO};
constexpr MenuItemRow kEncryptArchive{&CShellExt::m_idEncryptArchive, IDS_ENCRYPT_ARCHIVE,
                                      IDS_HELP_ENCRYPT_ARCHIVE};
constexpr MenuItemRow kAddToExe{&CShellExt::m_idAddToExe, IDS_ADD_TO, IDS_HELP_ADD_TO_EXE};
constexpr MenuItemRow kSend{&CShellExt::m_idSend, IDS_SEND, IDS_HELP_SEND};
constexpr MenuItemRow kWipeMove{&CShellExt::m_idWipeMove, IDS_WIPE_MOVE, IDS_HELP_WIPE_MOVE};
constexpr MenuItemRow kWipeDelete{&CShellExt::m_idWipeDelete, IDS_WIPE_DELETE,
                                  IDS_HELP_WIPE_DELETE};
constexpr MenuItemRow kWipeFreeSpace{&CShellExt::m_idWipeFreeSpace, IDS_WIPE_FREE_SPACE,
                                     IDS_HELP_WIPE_FREE_SPACE};
constexpr MenuItemRow kDismount{&CShellExt::m_idDismount, IDS_DISMOUNT, IDS_HELP_DISMOUNT};
constexpr MenuItemRow kDecryptFolder{&CShellExt::m_idDecryptFolder, IDS_DECRYPT_FOLDER,
                                     IDS_HELP_DECRYPT_FOLDER};
constexpr MenuItemRow kMakeSfx{&CShellExt::m_idMakeSfx, IDS_MAKE_SFX, 0};
constexpr MenuItemRow kDecryptHere{&CShellExt::m_idDecryptHere, IDS_DECRYPT_HERE, 0};
constexpr MenuItemRow kEncryptFolder{&CShellExt::m_idEncryptFolder, IDS_ENCRYPT_FOLDER, 0};

constexpr const MenuItemRow* kMenuItems[] = {
    &kAddTo,         &kEncryptArchive, &kAddToExe,      &kSend,    &kWipeMove,    &kWipeDelete,
    &kWipeFreeSpace, &kDismount,       &kDecryptFolder, &kMakeSfx, &kDecryptHere, &kEncryptFolder};

// The archive program's version, tested once for the process with the first path that asks.
struct ArchiverVersions {
  explicit ArchiverVersions(const wchar_t* archiver)
      : single(CompareFileVersions(archiver, L"2.05.4") >= 0),
        flags(CompareFileVersions(archiver, L"2.00") >= 0),
        selfExtracting(CompareFileVersions(archiver, L"1.08.4") >= 0) {}
  // Encrypts a single file, and names a one-file archive after the whole file name.
  bool single;
  // Reads its menu flags from the registry.
  bool flags;
  // Makes self-extracting archives and decrypts them in place.
  bool selfExtracting;
};

const ArchiverVersions& ArchiverVersionsOf(const wchar_t* archiver) {
  static const ArchiverVersions versions(archiver);
  return versions;
}

std::wstring MenuText(UINT id) {
  cWCS text;
  LoadResStringFrom(text, g_appContext.module, id, Translate::kYes, CheckPlaceholders::kYes);
  return std::wstring(text.View());
}

// "&Add to %s" with a name; an '&' of the name is doubled so that the menu shows it as it is.
std::wstring MenuTextNaming(UINT id, const wchar_t* name) {
  std::wstring text = MenuText(id);
  const size_t placeholder = text.find(L"%s");
  if (placeholder == std::wstring::npos) return text;
  std::wstring shown;
  for (const wchar_t* c = name; *c; ++c) {
    if (*c == L'&') shown += L'&';
    shown += *c;
  }
  return text.replace(placeholder, 2, shown);
}

// Whether the folder is the root of a volume or a mount point.
bool IsVolumeRoot(const wchar_t* folder) {
  wchar_t volume[MAX_PATH];
  return GetVolumeNameForPath(volume, MAX_PATH, folder);
}

// A share's path in its plain form: "\\?\UNC\server\share" becomes "\\server\share".
std::wstring WithoutLongSharePrefix(std::wstring path) {
  if (path.starts_with(LR"(\\?\UNC\)")) path.replace(0, 8, LR"(\\)");
  return path;
}

// Asked of the final path, so that a link's target decides. The final path of an item on a share
// is in long form; its share's root is asked in the form that the volume query is known to take.
bool IsOnNtfs(const wchar_t* path) {
  cWCS finalPath;
  cWCS root;
  const wchar_t* found = GetFinalPathByName(finalPath, path);
  return found && GetPathRootWCS(root, found) &&
         IsFileSystem(WithoutLongSharePrefix(root.Text()).c_str(), L"NTFS");
}

// A path's text as it is compared with another: without the long-path prefix and a trailing
// backslash.
std::wstring ComparableText(std::wstring path) {
  path = WithoutLongSharePrefix(std::move(path));
  if (path.starts_with(LR"(\\?\)")) path.erase(0, 4);
  while (path.size() > 1 && path.back() == L'\\') path.pop_back();
  return path;
}

// A path as it is compared with another: its final form where it can be resolved, else as
// written.
std::wstring ComparablePath(std::wstring_view path) {
  const std::wstring written(path);
  cWCS finalPath;
  const wchar_t* found = GetFinalPathByName(finalPath, written.c_str());
  return ComparableText(found ? found : written);
}

// The path made whole, as Windows would open it ("C:\a\..\b" is "C:\b"); as given when it
// cannot be.
std::wstring WholePath(std::wstring_view path) {
  const std::wstring given(path);
  cWCS whole;
  return GetFullPathWCS(given.c_str(), whole) ? std::wstring(whole.View()) : given;
}

// The two forms of a path that a move must keep apart from the selection: as written, and where
// it finally leads. They differ where a link, a junction or a mount point lies on the way.
struct PathForms {
  explicit PathForms(std::wstring_view path)
      : written(ComparableText(WholePath(path))), final(ComparablePath(path)) {}

  std::wstring written;
  std::wstring final;
};

bool SamePathText(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether `inner` is `outer` or lies inside it; both as ComparableText gives them.
bool IsWithin(std::wstring_view inner, std::wstring_view outer) {
  return inner.size() >= outer.size() && SamePathText(inner.substr(0, outer.size()), outer) &&
         (inner.size() == outer.size() || inner[outer.size()] == L'\\');
}

// Whether the folder is the item, lies inside it, or holds it.
bool MeetsItem(std::wstring_view folder, std::wstring_view item) {
  const size_t separator = item.rfind(L'\\');
  return IsWithin(folder, item) ||
         (separator != std::wstring_view::npos && SamePathText(item.substr(0, separator), folder));
}

// Whether a move of the selection into the right-drag's target folder would move an item onto
// itself or a folder into itself: the target is a selected item, lies inside one, or holds one.
// Each form of the target is held against each form of every item: a link inside a selected
// folder lies inside it as written, wherever it leads, and would be moved and wiped with the
// folder that is moved into it. A list that cannot be read counts as such a move.
bool MovesOntoTheSelection(HDROP drop, const wchar_t* target) {
  const PathForms folder(target);
  bool onto = false;
  const bool walked = cFileList(drop).ForEachFile([&](std::wstring_view name) {
    const PathForms item(name);
    for (const std::wstring* folderForm : {&folder.written, &folder.final}) {
      for (const std::wstring* itemForm : {&item.written, &item.final}) {
        onto = onto || MeetsItem(*folderForm, *itemForm);
      }
    }
    return !onto;
  });
  return onto || !walked;
}

// Whether `path`, whose last part is `fileName`, is one of the selected items. Only items of that
// name are resolved. A list that cannot be read counts as holding it.
bool IsSelected(HDROP drop, const wchar_t* path, std::wstring_view fileName) {
  std::wstring wanted;
  bool selected = false;
  const bool walked = cFileList(drop).ForEachFile([&](std::wstring_view name) {
    const size_t separator = name.rfind(L'\\');
    const std::wstring_view last =
        separator == std::wstring_view::npos ? name : name.substr(separator + 1);
    if (!SamePathText(last, fileName)) return true;
    if (wanted.empty()) wanted = ComparablePath(path);
    selected = SamePathText(ComparablePath(name), wanted);
    return !selected;
  });
  return selected || !walked;
}

// The names that the archive items show: the archive's, and the executable archive's (empty
// when it would not fit), with the folder of the first item that both go into.
struct ArchiveNames {
  explicit ArchiveNames(const CShellExt& object) {
    const bool single = ArchiverVersionsOf(object.m_archiverExe).single && object.m_fileCount == 1;
    SplitPathAt(object.m_firstFile, folder, archive);
    // A name without room for its new extension goes without one rather than cut.
    ReplaceExtension(archive, kArchiveExtension, nullptr, single);
    if (!ReplaceExtension(archive, kExecutableExtension, executable, false)) executable[0] = L'\0';
  }

  // The executable archive's whole path; false when there is no name or the path does not fit.
  bool ExecutablePath(wchar_t* path) const {
    if (!executable[0]) return false;
    cWCS joined(folder);
    joined.Append(L"\\");
    joined.Append(executable);
    if (joined.Length() >= MAX_PATH) return false;
    StrCopyW(path, joined.Text(), MAX_PATH, Terminator::kForce);
    return true;
  }

  wchar_t folder[MAX_PATH] = {};
  wchar_t archive[MAX_PATH] = {};
  wchar_t executable[MAX_PATH] = {};
};

// What one right-click changes in the host's menu: the block of items and separators that it
// inserts from one position on, and the host's Delete item that it may grey. Unless kept, all of
// it is undone: a failed call counts no ids, so the host may give them to the next handler, whose
// commands the items left behind would then start.
class MenuChanges {
 public:
  MenuChanges(HMENU menu, UINT position) : menu(menu), before(GetMenuItemCount(menu)) {
    // A position beyond the end appends.
    start = before < 0 ? 0 : std::min(position, static_cast<UINT>(before));
  }
  MenuChanges(const MenuChanges&) = delete;
  MenuChanges& operator=(const MenuChanges&) = delete;
  ~MenuChanges() {
    if (kept || before < 0) return;
    for (int count = GetMenuItemCount(menu); count > before; --count) {
      // Takes a submenu with it.
      if (!DeleteMenu(menu, start, MF_BYPOSITION)) break;
    }
    if (greyed) {
      MENUITEMINFOW item{};
      item.cbSize = sizeof item;
      item.fMask = MIIM_STATE;
      item.fState = greyed->state;
      SetMenuItemInfoW(menu, greyed->position, TRUE, &item);
    }
  }

  void GreyHostDelete() {
    HostItemState state{};
    if (!DisableExplorerDelete(menu, &state)) return;
    // Kept as the host's position, which the block inserted so far may have moved on.
    const int inserted = GetMenuItemCount(menu) - before;
    if (inserted > 0 && state.position >= start) state.position -= inserted;
    greyed = state;
  }
  void Keep() { kept = true; }

 private:
  HMENU menu;
  int before;
  UINT start;
  std::optional<HostItemState> greyed;
  bool kept = false;
};

// Where the next item goes, and which command ids are still granted.
struct MenuCursor {
  HMENU menu;
  UINT position;
  UINT nextId;
  UINT lastId;
};

MENUITEMINFOW ItemRecord(HBITMAP itemBitmap, HBITMAP checkBitmap) {
  MENUITEMINFOW item{};
  item.cbSize = sizeof item;
  item.fMask = MIIM_ID | MIIM_STRING;
  if (itemBitmap || checkBitmap) SetMenuItemBitmap(item, itemBitmap, checkBitmap);
  return item;
}

// Inserts the item at the cursor with the next id, unless no id is left. Its text names `name`
// when given. The slot records the id's offset once it is used, also when the insertion fails;
// the position moves only past an item that is there.
bool InsertItem(CShellExt& object, MenuCursor& cursor, const MenuItemRow& row, HBITMAP itemBitmap,
                HBITMAP checkBitmap, const wchar_t* name = nullptr) {
  if (cursor.nextId > cursor.lastId) return false;
  const std::wstring text = name ? MenuTextNaming(row.textId, name) : MenuText(row.textId);
  MENUITEMINFOW item = ItemRecord(itemBitmap, checkBitmap);
  item.wID = cursor.nextId;
  item.dwTypeData = const_cast<wchar_t*>(text.c_str());
  object.*row.slot = cursor.nextId++ - object.m_idCmdFirst;
  if (!InsertMenuItemW(cursor.menu, cursor.position, TRUE, &item)) return false;
  ++cursor.position;
  return true;
}

// The archive program's choice of items: its user's, else its machine's, else the default. A
// program too old to read them gets the default.
DWORD ArchiverMenuFlags(bool readsFlags) {
  if (!readsFlags) return kDefaultArchiverFlags;
  DWORD flags = RegGetDword(HKEY_CURRENT_USER, kArchiverFlagsKey, kArchiverFlagsValue);
  if (flags == kNoDword)
    flags = RegGetDword(HKEY_LOCAL_MACHINE, kArchiverFlagsKey, kArchiverFlagsValue);
  return flags == kNoDword ? kDefaultArchiverFlags : flags;
}

// The item that opens the archive submenu, at `position`; the menu takes the popup when it is
// there.
bool InsertSubmenu(HMENU menu, UINT position, HMENU popup, HBITMAP item, HBITMAP check) {
  const std::wstring text = MenuText(IDS_ARCHIVE_SUBMENU);
  MENUITEMINFOW record = ItemRecord(item, check);
  record.fMask = (record.fMask & ~MIIM_ID) | MIIM_SUBMENU;
  record.hSubMenu = popup;
  record.dwTypeData = const_cast<wchar_t*>(text.c_str());
  return InsertMenuItemW(menu, position, TRUE, &record) != FALSE;
}

}  // namespace

bool CShellExt::AnalyzeSelection() {
  m_medium.Close();
  if (!m_dataObject) return false;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (FAILED(m_dataObject->GetData(&format, &medium))) return false;
  m_medium.Reset(medium);
  const HDROP drop = SelectionDrop();
  if (!drop) return false;
  const cFileList list(drop);
  const UINT count = list.GetCount();
  // A first item that does not fit is not cut to another path: it gets no items at all.
  if (count == 0 || !list.GetFile(0, m_firstFile, MAX_PATH) || !PathExists(m_firstFile)) {
    return false;
  }
  const bool folder = IsDirectory(m_firstFile);
  m_plainItem = StrLen(m_firstFile) >= 4;
  m_mountedContainer[0] = L'\0';
  m_mountedDrive = folder && g_productLink.GetDriveContainer(m_mountedContainer, m_firstFile);
  if (m_mountedDrive) m_plainItem = FALSE;
  m_fileCount = count;
  m_encryptable = false;
  // Whether a folder may be encrypted is asked of the registry before the disk: that answer is
  // the cheaper one, and often no.
  if (m_plainItem) {
    if (folder && IsVolumeRoot(m_firstFile)) {
      m_plainItem = FALSE;
    } else if (folder && IsFolderEncryptionAllowed() && IsOnNtfs(m_firstFile)) {
      m_encryptable = true;
    }
  }
  return true;
}

namespace {

// The items for what the selection is: a right-drag, a mounted drive, ordinary items, or a drive
// or volume root.
void AddItems(CShellExt& object, HDROP drop, MenuCursor& cursor, MenuChanges& changes,
              bool wiping) {
  if (object.m_dragDrop) {
    if (wiping && !MovesOntoTheSelection(drop, object.m_dropFolder)) {
      InsertItem(object, cursor, kWipeMove, object.m_bmpWipe.Get(), object.m_bmpWipeCheck.Get());
    }
  } else if (object.m_mountedDrive) {
    InsertItem(object, cursor, kDismount, nullptr, nullptr);
    cWCS folder;
    if (StripOvfExtension(object.m_mountedContainer, folder)) {
      InsertItem(object, cursor, kDecryptFolder, nullptr, nullptr);
    }
  } else if (object.m_plainItem) {
    // The host's Delete is greyed only once the wiping item stands in its place: refused, it
    // would leave the user no way to delete at all.
    if (wiping &&
        InsertItem(object, cursor, kWipeDelete, object.m_bmpWipe.Get(),
                   object.m_bmpWipeCheck.Get()) &&
        object.m_greyHostDelete) {
      changes.GreyHostDelete();
    }
    if (object.m_archiverFound) {
      object.AddArchiverMenu(cursor.menu, cursor.position, cursor.nextId, cursor.lastId);
    }
    if (object.m_fileCount == 1 && object.m_encryptable) {
      InsertItem(object, cursor, kEncryptFolder, object.m_bmpProduct.Get(),
                 object.m_bmpProductCheck.Get());
    }
  } else if (wiping) {
    InsertItem(object, cursor, kWipeFreeSpace, object.m_bmpFreeSpace.Get(),
               object.m_bmpFreeSpaceCheck.Get());
  }
}

}  // namespace

HRESULT CShellExt::QueryContextMenu(HMENU menu, UINT position, UINT idCmdFirst, UINT idCmdLast,
                                    UINT flags) noexcept {
  const HRESULT result = Guarded([&]() -> HRESULT {
    ClearCommandSlots();
    m_idCmdFirst = idCmdFirst;
    if (!AnalyzeSelection()) return MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_NULL, 0);
    const bool wanted = m_dragDrop ? HasDirectoryAttribute(m_dropFolder)
                                   : (flags & 0x0F) == CMF_NORMAL ||
                                         ((flags & CMF_EXPLORE) && !(flags & CMF_VERBSONLY));
    const bool wiping = m_wiperExists && !IsWiperMenuHidden();
    if (!wanted) return MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_NULL, 0);

    MenuChanges changes(menu, position);
    MenuCursor cursor{menu, position, idCmdFirst, idCmdLast};
    if (!m_dragDrop && (wiping || m_mountedDrive || m_archiverFound)) {
      InsertMenuA(menu, cursor.position++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    }
    AddItems(*this, SelectionDrop(), cursor, changes, wiping);
    const UINT used = cursor.nextId - idCmdFirst;
    if (!m_dragDrop && used > 0) {
      InsertMenuA(menu, cursor.position, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    }
    changes.Keep();
    return MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_NULL, used);
  });
  // The host gives the ids of a failed call to others: none of them may still run a command here.
  if (FAILED(result)) ClearCommandSlots();
  return result;
}

void CShellExt::AddArchiverMenu(HMENU menu, UINT& position, UINT& nextId, UINT lastId) {
  if (m_fileCount == 1 && IsArchiveFile(m_firstFile)) {
    AddArchiveFileItems(menu, position, nextId, lastId);
  } else {
    AddArchiverItems(menu, position, nextId, lastId);
  }
}

void CShellExt::AddArchiveFileItems(HMENU menu, UINT& position, UINT& nextId, UINT lastId) {
  if (!m_archiverFound || !IsArchiveFile(m_firstFile) ||
      !ArchiverVersionsOf(m_archiverExe).selfExtracting) {
    return;
  }
  MenuCursor cursor{menu, position, nextId, lastId};
  InsertItem(*this, cursor, kMakeSfx, m_bmpArchive.Get(), m_bmpArchiveCheck.Get());
  InsertItem(*this, cursor, kDecryptHere, m_bmpArchive.Get(), m_bmpArchiveCheck.Get());
  position = cursor.position;
  nextId = cursor.nextId;
}

void CShellExt::AddArchiverItems(HMENU menu, UINT& position, UINT& nextId, UINT lastId) {
  for (UINT* slot : {&m_idAddTo, &m_idEncryptArchive, &m_idAddToExe, &m_idSend, &m_idMakeSfx,
                     &m_idDecryptHere}) {
    *slot = kNoCommand;
  }
  const ArchiverVersions& versions = ArchiverVersionsOf(m_archiverExe);
  const bool single = versions.single && m_fileCount == 1;
  const ArchiveNames names(*this);

  const DWORD flags = ArchiverMenuFlags(versions.flags);
  const bool submenu = (flags & kArchiverSubmenu) && CountBits(flags) > 1;
  MenuHolder popup(submenu ? CreatePopupMenu() : nullptr);
  if (submenu && !popup) return;
  MenuCursor cursor{submenu ? popup.Get() : menu, submenu ? 0u : position, nextId, lastId};

  const HBITMAP item = m_bmpArchive.Get();
  const HBITMAP check = m_bmpArchiveCheck.Get();
  if (flags & kArchiverAddItem) {
    if (InsertItem(*this, cursor, kAddTo, item, check, names.archive) && single) {
      InsertItem(*this, cursor, kEncryptArchive, item, check);
    }
  }
  // An archive that would take the place of a selected item is not offered; one whose path does
  // not fit is, and its command says why it cannot start.
  if ((flags & kArchiverExeItem) && names.executable[0]) {
    wchar_t target[MAX_PATH];
    if (!names.ExecutablePath(target) || !IsSelected(SelectionDrop(), target, names.executable)) {
      InsertItem(*this, cursor, kAddToExe, item, check, names.executable);
    }
  }
  if (flags & kArchiverSendItem) InsertItem(*this, cursor, kSend, item, check);
  nextId = cursor.nextId;
  if (!submenu) {
    position = cursor.position;
    return;
  }
  if (cursor.position > 0 && InsertSubmenu(menu, position, popup.Get(), item, check)) {
    static_cast<void>(popup.Detach());
    ++position;
  }
}

bool CShellExt::ExecutableArchivePath(wchar_t* path) const {
  return ArchiveNames(*this).ExecutablePath(path);
}

UINT CShellExt::GetHelpStringId(UINT offset) const {
  for (const MenuItemRow* row : kMenuItems) {
    if (this->*row->slot == offset) return row->helpId;
  }
  return 0;
}

HRESULT CShellExt::GetCommandString(UINT_PTR offset, UINT type, UINT* /*reserved*/, char* output,
                                    UINT capacity) noexcept {
  return Guarded([&] {
    if (!output || capacity == 0) return S_OK;
    const UINT id = offset < kNoCommand ? GetHelpStringId(static_cast<UINT>(offset)) : 0;
    switch (type) {
      case GCS_HELPTEXTW: {
        auto* wide = reinterpret_cast<wchar_t*>(output);
        wide[0] = L'\0';
        if (id) {
          LoadResString(g_hInstance, id, wide, static_cast<int>(capacity), Translate::kYes,
                        CheckPlaceholders::kYes);
        }
        break;
      }
      case GCS_HELPTEXTA:
        output[0] = '\0';
        if (id) LoadStringA(g_hInstance, id, output, static_cast<int>(capacity));
        break;
      case GCS_VERBW:
        reinterpret_cast<wchar_t*>(output)[0] = L'\0';
        break;
      case GCS_VERBA:
        output[0] = '\0';
        break;
      default:
        break;
    }
    return S_OK;
  });
}

}  // namespace orvelline
