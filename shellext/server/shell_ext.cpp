#include "shellext/server/shell_ext.h"

#include "shellext/product/discovery.h"
#include "shellext/product/product_link.h"

namespace orvelline {

CShellExt::CShellExt() : m_versionClass(g_productLink.GetVersionClass()) {
  FindProductExe(m_archiverExe, MAX_PATH, kArchiverName);
}

HRESULT CShellExt::Initialize(PCIDLIST_ABSOLUTE, IDataObject* dataObject, HKEY) {
  if (dataObject) dataObject->AddRef();
  m_dataObject.Reset(dataObject);
  return S_OK;
}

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

}  // namespace orvelline
