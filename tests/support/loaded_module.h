#pragma once

#include <windows.h>

#include <objbase.h>

#include <string>

#include "core/memory/owned.h"

namespace orvelline {

// The built DLL, reached as COM reaches it: through its two exports.
class LoadedModule {
 public:
  // The DLL under test, by its path below the build folder. It is the checked copy by default.
  static void Select(std::wstring path);
  static std::wstring BuiltPath();

  explicit LoadedModule(const std::wstring& path = BuiltPath());

  HMODULE Handle() const { return module.Get(); }
  bool CanUnload() const { return canUnloadNow() == S_OK; }
  HRESULT GetClassObject(REFCLSID classId, REFIID interfaceId, void** result) const {
    return getClassObject(classId, interfaceId, result);
  }
  // Null when that fails.
  ComHolder<IClassFactory> Factory() const;

  // A new extension object; null when that fails.
  template <class Interface>
  ComHolder<Interface> Create() const {
    ComHolder<Interface> object;
    if (const auto factory = Factory())
      factory->CreateInstance(nullptr, IID_PPV_ARGS(object.Put()));
    return object;
  }

 private:
  ModuleHolder module;
  LPFNGETCLASSOBJECT getClassObject;
  LPFNCANUNLOADNOW canUnloadNow;
};

// Another interface of an object; null when it has none.
template <class Interface>
ComHolder<Interface> As(IUnknown* object) {
  ComHolder<Interface> result;
  object->QueryInterface(IID_PPV_ARGS(result.Put()));
  return result;
}

}  // namespace orvelline
