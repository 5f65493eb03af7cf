// Everything that Windows calls by name.

#include <windows.h>

#include <objbase.h>

#include "services/language/translator.h"
#include "services/system/app_context.h"
#include "shellext/server/boundary.h"
#include "shellext/server/class_factory.h"
#include "shellext/server/class_id.h"
#include "shellext/server/module.h"

namespace orvelline {

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_hInstance = instance;
    SetAppModule(g_appContext, instance, nullptr);
  }
  // An unload by FreeLibrary passes null; the end of the process does not.
  if (reason == DLL_PROCESS_DETACH && reserved) NoteProcessExit();
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID classId, REFIID interfaceId, void** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  if (classId != kShellExtClassId) return CLASS_E_CLASSNOTAVAILABLE;
  return CreateComObject<CShellExtClassFactory>(interfaceId, result);
}

STDAPI DllCanUnloadNow() {
  return ModuleReference::AnyAlive() ? S_FALSE : S_OK;
}

}  // namespace orvelline
