#pragma once

#include <windows.h>

#include <unknwn.h>

#include <atomic>

#include "shellext/server/module.h"

namespace orvelline {

// The class object. Every request for it gets a new one.
class CShellExtClassFactory final : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID interfaceId, void** result) noexcept override;
  STDMETHODIMP_(ULONG) AddRef() noexcept override;
  STDMETHODIMP_(ULONG) Release() noexcept override;

  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID interfaceId, void** result) noexcept override;
  // Does nothing: only live objects keep the module loaded.
  STDMETHODIMP LockServer(BOOL lock) noexcept override;

 private:
  ~CShellExtClassFactory() = default;

  ModuleReference m_moduleReference;
  std::atomic<ULONG> m_cRef = 0;
};

}  // namespace orvelline
