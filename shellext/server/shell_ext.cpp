#include "shellext/server/shell_ext.h"

#include <string>

#include "core/text/bounded_text.h"
#include "resources/ids.h"
#include "services/files/long_path.h"
#include "services/files/paths.h"
#include "services/language/translator.h"
#include "services/system/version_resource.h"
#include "shellext/menu/menu_bitmaps.h"
#include "shellext/product/discovery.h"
#include "shellext/product/product_link.h"
#include "shellext/product/settings.h"

namespace orvelline {
namespace {

// The first wiping program whose task-manager program lends the menu its own icons.
constexpr wchar_t kWiperIconsVersion[] = L"2.00";
constexpr int kVersionTextCapacity = 200;

HBITMAP ModuleBitmap(int id) {
  return LoadBitmapA(g_hInstance, MAKEINTRESOURCEA(id));
}

// The wiping program's task manager: its ".exe" becomes "TM.exe". False when the wiping
// program's path is too short for that, or the result would not fit.
bool TaskManagerPath(const wchar_t* wiper, wchar_t (&output)[MAX_PATH]) {
  const int length = StrLen(wiper);
  if (length < 4) return false;
  std::wstring path(wiper, length - 4);
  path += L"TM.exe";
  return StrCopyWhole(output, path.c_str(), MAX_PATH);
}

// The process's translator, fetched by the first extension object.
std::atomic<cTranslateDll*> g_translatorSingleton;

}  // namespace

void CShellExt::LoadLanguage() const {
  wchar_t module[MAX_PATH];
  const DWORD length = GetModuleFileNameW(g_hInstance, module, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  wchar_t folder[MAX_PATH];
  wchar_t name[MAX_PATH];
  SplitPathAt(module, folder, name);
  const wchar_t* product = m_versionClass != 0 ? kMainProgramName
                           : m_archiverFound   ? kArchiverName
                                               : kWiperName;
  // Without a language file the texts stay as the string table has them.
  g_translatorSingleton.load()->Init(folder, product, name, true);
}

CShellExt::CShellExt() {
  const DWORD makerFlags = RegGetDword(HKEY_LOCAL_MACHINE, kMakerKey, kMakerFlagsValue);
  m_greyHostDelete = makerFlags != kNoDword && (makerFlags & kGreyHostDeleteFlag) != 0;
  // The class and the path of one search, so that the bitmaps below are of the program found.
  wchar_t mainProgram[MAX_PATH];
  m_versionClass = g_productLink.GetVersionClass(mainProgram);
  FindProductExe(m_wiperExe, MAX_PATH, kWiperName);
  m_archiverFound = FindProductExe(m_archiverExe, MAX_PATH, kArchiverName);
  // A path left in either buffer tells that some of the family is installed.
  if (!g_translatorSingleton.load()) g_translatorSingleton.store(&cTranslateDll::getStatic());
  if (m_versionClass != 0 || m_wiperExe[0] || m_archiverExe[0]) LoadLanguage();

  if (PathExists(m_archiverExe)) m_bmpArchive.Reset(FileIconBitmap(m_archiverExe, 0));
  m_bmpArchiveCheck.Reset(ModuleBitmap(IDB_ARCHIVE));
  if (!m_bmpArchive) m_bmpArchive.Reset(ModuleBitmap(IDB_ARCHIVE));

  m_wiperExists = PathExists(m_wiperExe);
  wchar_t taskManager[MAX_PATH];
  if (m_wiperExists && TaskManagerPath(m_wiperExe, taskManager)) {
    wchar_t version[kVersionTextCapacity] = {};
    UINT size = kVersionTextCapacity;
    if (PathExists(taskManager) &&
        GetFileVersionString(m_wiperExe, version, size, L"FileVersion") &&
        CompareVersionTexts(version, kWiperIconsVersion) >= 0) {
      m_bmpWipe.Reset(FileIconBitmap(taskManager, 1));
      m_bmpFreeSpace.Reset(FileIconBitmap(taskManager, 2));
    }
    m_bmpFreeSpaceCheck.Reset(ModuleBitmap(IDB_WIPE));
    if (!m_bmpFreeSpace) m_bmpFreeSpace.Reset(ModuleBitmap(IDB_WIPE));
    m_bmpWipeCheck.Reset(ModuleBitmap(IDB_WIPE));
    if (!m_bmpWipe) m_bmpWipe.Reset(ModuleBitmap(IDB_WIPE));
    if (PathExists(mainProgram)) {
      m_bmpProduct.Reset(FileIconBitmap(mainProgram, 0));
      m_bmpProductCheck.Reset(ModuleBitmap(IDB_PRODUCT));
    }
  }
}

CShellExt::~CShellExt() = default;

HRESULT CShellExt::QueryInterface(REFIID interfaceId, void** result) noexcept {
  if (!result) return E_POINTER;
  if (interfaceId == IID_IUnknown || interfaceId == IID_IShellExtInit) {
    *result = static_cast<IShellExtInit*>(this);
  } else if (interfaceId == IID_IContextMenu) {
    *result = static_cast<IContextMenu*>(this);
  } else if (interfaceId == IID_IPersistFile) {
    *result = static_cast<IPersistFile*>(this);
  } else if (interfaceId == IID_IShellPropSheetExt) {
    *result = static_cast<IShellPropSheetExt*>(this);
  } else if (interfaceId == IID_IDropTarget) {
    *result = static_cast<IDropTarget*>(this);
  } else {
    *result = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG CShellExt::AddRef() noexcept {
  return ++m_cRef;
}

ULONG CShellExt::Release() noexcept {
  const ULONG count = --m_cRef;
  if (count == 0) delete this;
  return count;
}

HRESULT CShellExt::Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* dataObject,
                              HKEY /*programId*/) noexcept {
  if (dataObject) dataObject->AddRef();
  m_dataObject.Reset(dataObject);
  m_dragDrop = folder != nullptr;
  // A target folder that does not fit stays empty, and a right-drag onto it offers nothing.
  m_dropFolder[0] = L'\0';
  if (folder && !SHGetPathFromIDListW(folder, m_dropFolder)) {
    m_dropFolder[0] = L'\0';
  }
  return S_OK;
}

bool CShellExt::GetContainerMountInfo(const wchar_t* container) {
  return g_productLink.GetMountInfo(m_pageDrive, container ? container : m_pageFile,
                                    &m_pageReadOnly);
}

HDROP CShellExt::SelectionDrop() const {
  return m_medium && m_medium.Get().tymed == TYMED_HGLOBAL
             ? static_cast<HDROP>(m_medium.Get().hGlobal)
             : nullptr;
}

void CShellExt::ClearCommandSlots() {
  for (UINT* slot : {&m_idWipeMove, &m_idWipeDelete, &m_idAddTo, &m_idEncryptArchive, &m_idAddToExe,
                     &m_idSend, &m_idMakeSfx, &m_idDecryptHere, &m_idWipeFreeSpace, &m_idDismount,
                     &m_idDecryptFolder, &m_idEncryptFolder}) {
    *slot = kNoCommand;
  }
}

}  // namespace orvelline
