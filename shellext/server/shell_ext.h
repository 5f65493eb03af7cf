// The extension object. The shell creates one for each menu, property sheet or drop. Its roles
// live in sources of their own: the selection and the menu (shellext/menu/menu_items.cpp),
// the commands (shellext/launch/commands.cpp), the drop (shellext/server/drop_target.cpp), the
// property pages (shellext/pages/add_pages.cpp).
#pragma once

#include <windows.h>

#include <shlobj.h>

#include <atomic>

#include "core/memory/owned.h"
#include "shellext/server/module.h"

namespace orvelline {

// A command slot that holds no item.
inline constexpr UINT kNoCommand = 0xFFFFFFFF;

class CShellExt final : public IContextMenu,
                        public IShellExtInit,
                        public IPersistFile,
                        public IShellPropSheetExt,
                        public IDropTarget {
 public:
  // Finds the installed family and makes the menu bitmaps; nothing here fails the object.
  CShellExt();

  STDMETHODIMP QueryInterface(REFIID interfaceId, void** result) noexcept override;
  STDMETHODIMP_(ULONG) AddRef() noexcept override;
  STDMETHODIMP_(ULONG) Release() noexcept override;

  // IContextMenu. The HRESULT of QueryContextMenu counts the command ids used; no id above
  // `idCmdLast` is ever used, and items that would need one are left out.
  STDMETHODIMP QueryContextMenu(HMENU menu, UINT position, UINT idCmdFirst, UINT idCmdLast,
                                UINT flags) noexcept override;
  // S_OK when the program was started, -1 (or -2 when elevation is impossible) otherwise.
  STDMETHODIMP InvokeCommand(CMINVOKECOMMANDINFO* info) noexcept override;
  // S_OK always. A help or verb request for an offset without a text gets an empty one.
  STDMETHODIMP GetCommandString(UINT_PTR offset, UINT type, UINT* reserved, char* output,
                                UINT capacity) noexcept override;

  // IShellExtInit: keeps the data object, and the target folder of a right-drag. S_OK always.
  STDMETHODIMP Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* dataObject,
                          HKEY programId) noexcept override;

  // IPersistFile: only Load does anything; it names the file that things are dropped onto.
  STDMETHODIMP GetClassID(CLSID* classId) noexcept override;
  STDMETHODIMP IsDirty() noexcept override;
  STDMETHODIMP Load(LPCOLESTR fileName, DWORD mode) noexcept override;
  STDMETHODIMP Save(LPCOLESTR fileName, BOOL remember) noexcept override;
  STDMETHODIMP SaveCompleted(LPCOLESTR fileName) noexcept override;
  STDMETHODIMP GetCurFile(LPOLESTR* fileName) noexcept override;

  // IShellPropSheetExt (shellext/pages/add_pages.cpp). AddPages adds one page for a single
  // archive file, mounted drive or container file while the main program is installed, and
  // nothing for anything else, a folder that only bears such a name among them; S_OK always.
  // ReplacePage replaces nothing: E_FAIL.
  STDMETHODIMP AddPages(LPFNSVADDPROPSHEETPAGE addPage, LPARAM lParam) noexcept override;
  STDMETHODIMP ReplacePage(EXPPS, LPFNSVADDPROPSHEETPAGE, LPARAM) noexcept override;
  // The page of the mounted drive or the container file m_pageFile, or none; the page of the
  // archive.
  void AddContainerPage(LPFNSVADDPROPSHEETPAGE addPage, LPARAM lParam);
  void AddArchivePage(LPFNSVADDPROPSHEETPAGE addPage, LPARAM lParam);

  // IDropTarget. The effect offered is a copy, whatever the source proposes: a source that reads
  // a move would delete its files before the program that receives them has read them.
  STDMETHODIMP DragEnter(IDataObject* dataObject, DWORD keyState, POINTL point,
                         DWORD* effect) noexcept override;
  STDMETHODIMP DragOver(DWORD keyState, POINTL point, DWORD* effect) noexcept override;
  STDMETHODIMP DragLeave() noexcept override;
  // Hands the dropped files to the program that adds them to the file that Load named: the main
  // program for a container, else the archive program. The data object's own failure when it
  // holds no file list, else S_OK; the effect is a copy only when a program was started.
  STDMETHODIMP Drop(IDataObject* dataObject, DWORD keyState, POINTL point,
                    DWORD* effect) noexcept override;

  // The selection: takes the file list out of the data object and classifies the first item.
  // False when it offers nothing to work on.
  bool AnalyzeSelection();
  // The archive items, at `position` with ids from `nextId`; both advance with what is added.
  void AddArchiverMenu(HMENU menu, UINT& position, UINT& nextId, UINT lastId);
  void AddArchiverItems(HMENU menu, UINT& position, UINT& nextId, UINT lastId);
  void AddArchiveFileItems(HMENU menu, UINT& position, UINT& nextId, UINT lastId);
  // The executable archive that the item "Add to NAME.exe" names: NAME in the first item's
  // folder. False when it would not fit MAX_PATH characters.
  bool ExecutableArchivePath(wchar_t* path) const;
  // The help text's string id for a command offset; 0 for none.
  UINT GetHelpStringId(UINT offset) const;

  // The launchers. Each answers 0 when the program was started and -1 when nothing was started;
  // RunArchiverFileCommand with `wait` answers the program's exit code, or -1 when it could not
  // start it.
  HRESULT RunProductCommand(const wchar_t* command, HDROP drop, const wchar_t* extra);
  HRESULT RunArchiverCommand(HDROP drop, int mode, const wchar_t* target);
  HRESULT RunArchiverFileCommand(bool wait, const wchar_t* command, const wchar_t* first,
                                 const wchar_t* second);
  HRESULT RunWiperCommand(bool freeSpace, HDROP drop, const wchar_t* moveTarget);

  // Asks the driver where `container` (null: the page's file) is mounted, and keeps the answer
  // in m_pageDrive and m_pageReadOnly. Both stay as they were when it is not mounted.
  bool GetContainerMountInfo(const wchar_t* container);

  // The archive launcher's modes.
  enum ArchiverMode : int { kArchiverAdd = 0, kArchiverSend = 1, kArchiverEncrypt = 2 };

 private:
  ~CShellExt();

  // The drop list held in m_medium; null before the selection was analysed.
  HDROP SelectionDrop() const;
  // Has the translator load the language file of the installed product.
  void LoadLanguage() const;
  // All twelve command slots back to kNoCommand.
  void ClearCommandSlots();

  ModuleReference m_moduleReference;

 public:
  // The fields are the object's state for its role sources and the pages; paths are at most
  // MAX_PATH - 1 characters. A path that would not fit is never cut: the item is refused.
  uint32_t m_versionClass = 0;
  bool m_pageReadOnly = false;
  wchar_t m_pageDrive[MAX_PATH] = {};
  wchar_t m_wiperExe[MAX_PATH] = {};
  wchar_t m_archiverExe[MAX_PATH] = {};
  wchar_t m_mountedContainer[MAX_PATH] = {};
  wchar_t m_pageFile[MAX_PATH] = {};
  wchar_t m_dropFolder[MAX_PATH] = {};
  wchar_t m_firstFile[MAX_PATH] = {};
  UINT m_fileCount = 0;
  bool m_greyHostDelete = false;
  MediumHolder m_medium;
  BOOL m_plainItem = FALSE;
  bool m_encryptable = false;
  BOOL m_mountedDrive = FALSE;
  std::atomic<ULONG> m_cRef = 0;
  ComHolder<IDataObject> m_dataObject;
  BOOL m_dragDrop = FALSE;
  BOOL m_wiperExists = FALSE;
  bool m_archiverFound = false;
  BitmapHolder m_bmpArchive;
  BitmapHolder m_bmpFreeSpace;
  BitmapHolder m_bmpWipe;
  BitmapHolder m_bmpArchiveCheck;
  BitmapHolder m_bmpFreeSpaceCheck;
  BitmapHolder m_bmpWipeCheck;
  BitmapHolder m_bmpProduct;
  BitmapHolder m_bmpProductCheck;
  UINT m_idWipeMove = kNoCommand;
  UINT m_idWipeDelete = kNoCommand;
  UINT m_idAddTo = kNoCommand;
  UINT m_idEncryptArchive = kNoCommand;
  UINT m_idAddToExe = kNoCommand;
  UINT m_idSend = kNoCommand;
  UINT m_idMakeSfx = kNoCommand;
  UINT m_idDecryptHere = kNoCommand;
  UINT m_idWipeFreeSpace = kNoCommand;
  UINT m_idDismount = kNoCommand;
  UINT m_idDecryptFolder = kNoCommand;
  UINT m_idEncryptFolder = kNoCommand;
  UINT m_idCmdFirst = 0;
  // Load was given a name that does not fit m_firstFile: a drop onto it starts nothing.
  bool m_dropTargetTooLong = false;
};

}  // namespace orvelline
