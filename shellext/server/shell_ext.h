#pragma once

#include <windows.h>

#include <shlobj.h>

#include <atomic>
#include <cstdint>

#include "core/memory/owned.h"
#include "shellext/server/module.h"

namespace orvelline {

// The extension object. The shell creates one for each menu, property sheet or drop.
class CShellExt final : public IContextMenu,
                        public IShellExtInit,
                        public IPersistFile,
                        public IShellPropSheetExt,
                        public IDropTarget {
 public:
  STDMETHODIMP QueryInterface(REFIID interfaceId, void** result) noexcept override;
  STDMETHODIMP_(ULONG) AddRef() noexcept override;
  STDMETHODIMP_(ULONG) Release() noexcept override;

  // The object takes no requests yet.
  STDMETHODIMP QueryContextMenu(HMENU, UINT, UINT, UINT, UINT) override { return E_NOTIMPL; }
  STDMETHODIMP InvokeCommand(CMINVOKECOMMANDINFO*) override { return E_NOTIMPL; }
  STDMETHODIMP GetCommandString(UINT_PTR, UINT, UINT*, char*, UINT) override { return E_NOTIMPL; }
  STDMETHODIMP Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* dataObject, HKEY) override;
  STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
  STDMETHODIMP IsDirty() override { return E_NOTIMPL; }
  STDMETHODIMP Load(LPCOLESTR, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP Save(LPCOLESTR, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP SaveCompleted(LPCOLESTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetCurFile(LPOLESTR*) override { return E_NOTIMPL; }
  // One page for a single archive, mounted drive or container, and only while the main program
  // is installed; nothing for anything else. Always S_OK.
  STDMETHODIMP AddPages(LPFNSVADDPROPSHEETPAGE addPage, LPARAM lParam) override;
  // Replaces nothing: E_FAIL.
  STDMETHODIMP ReplacePage(EXPPS, LPFNSVADDPROPSHEETPAGE, LPARAM) override;
  STDMETHODIMP DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP DragOver(DWORD, POINTL, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP DragLeave() override { return E_NOTIMPL; }
  STDMETHODIMP Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return E_NOTIMPL; }

  // Asks the driver where `container` (null: the page's file) is mounted, and keeps the answer
  // in m_pageDrive and m_pageReadOnly. Both stay as they were when it is not mounted.
  bool GetContainerMountInfo(const wchar_t* container);

  // What the property pages know of the file or drive they are about.
  wchar_t m_pageFile[MAX_PATH] = {};
  wchar_t m_pageDrive[MAX_PATH] = {};
  bool m_pageReadOnly = false;

  // The page of the mounted drive or of the container m_pageFile, or none.
  void AddContainerPage(LPFNSVADDPROPSHEETPAGE addPage, LPARAM lParam);
  // The page of the archive m_pageFile.
  void AddArchivePage(LPFNSVADDPROPSHEETPAGE addPage, LPARAM lParam);

  CShellExt();
  uint32_t m_versionClass = 0;
  wchar_t m_archiverExe[MAX_PATH] = {};
  wchar_t m_mountedContainer[MAX_PATH] = {};
  ComHolder<IDataObject> m_dataObject;

 private:
  ~CShellExt() = default;

  ModuleReference m_moduleReference;
  std::atomic<ULONG> m_cRef = 0;
};

}  // namespace orvelline
