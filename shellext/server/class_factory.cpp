#include "shellext/server/class_factory.h"

#include "shellext/server/boundary.h"
#include "shellext/server/shell_ext.h"

namespace orvelline {

HRESULT CShellExtClassFactory::QueryInterface(REFIID interfaceId, void** result) noexcept {
  if (!result) return E_POINTER;
  *result = nullptr;
  if (interfaceId != IID_IUnknown && interfaceId != IID_IClassFactory) return E_NOINTERFACE;
  *result = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

ULONG CShellExtClassFactory::AddRef() noexcept {
  return ++m_cRef;
}

ULONG CShellExtClassFactory::Release() noexcept {
  const ULONG count = --m_cRef;
  if (count == 0) delete this;
  return count;
}

HRESULT CShellExtClassFactory::CreateInstance(IUnknown* outer, REFIID interfaceId,
                                              void** result) noexcept {
  if (!result) return E_POINTER;
  *result = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  return CreateComObject<CShellExt>(interfaceId, result);
}

HRESULT CShellExtClassFactory::LockServer(BOOL /*lock*/) noexcept {
  return S_OK;
}

}  // namespace orvelline
