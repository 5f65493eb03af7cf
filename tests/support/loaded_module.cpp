/*
 * Loads the selected DLL, resolves its two COM entry points and makes class factories through
 * them. A failed load or a missing export stops the constructor at Require, so the function
 * pointers are set in every finished object.
 */
#include "tests/support/loaded_module.h"

#include <utility>

#include "shellext/server/class_id.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

std::wstring g_selected = L"checked\\OVShExt.dll";

template <class Function>
Function Export(HMODULE module, const char* name) {
  void* address = reinterpret_cast<void*>(GetProcAddress(module, name));
  Require(address != nullptr, std::string("finding ") + name);
  return reinterpret_cast<Function>(address);
}

}  // namespace

// Affects only modules loaded afterwards: the constructor's default argument calls BuiltPath anew
// each time.
void LoadedModule::Select(std::wstring path) {
  g_selected = std::move(path);
}

std::wstring LoadedModule::BuiltPath() {
  return BuiltFile(L"..\\" + g_selected);
}

LoadedModule::LoadedModule(const std::wstring& path) : module(LoadLibraryW(path.c_str())) {
  Require(static_cast<bool>(module), "loading " + ToUtf8(path));
  getClassObject = Export<LPFNGETCLASSOBJECT>(module.Get(), "DllGetClassObject");
  canUnloadNow = Export<LPFNCANUNLOADNOW>(module.Get(), "DllCanUnloadNow");
}

ComHolder<IClassFactory> LoadedModule::Factory() const {
  ComHolder<IClassFactory> factory;
  getClassObject(kShellExtClassId, IID_PPV_ARGS(factory.Put()));
  return factory;
}

}  // namespace orvelline
