/*
 * Puts the calling thread into an activation context built from this module's own manifest for the
 * life of an object. Module() finds the module's handle, ModuleContext() turns it into one context
 * shared by all objects, and the constructor and destructor activate and deactivate that context
 * through the cookie each object keeps.
 */
#include "core/binding/activation_context.h"

#include "core/memory/owned.h"

namespace orvelline {
namespace {

using ActivationContextHolder = Owned<KernelKind<ReleaseActCtx>>;

// Made once, from the manifest resource that isolation-aware code looks for, and released at
// unload.
HANDLE ModuleContext() {
  static const ActivationContextHolder context = [] {
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(ModuleActivation::Module(), path, MAX_PATH);
    ACTCTXW request{};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID | ACTCTX_FLAG_HMODULE_VALID;
    request.lpSource = path;
    request.lpResourceName = ISOLATIONAWARE_MANIFEST_RESOURCE_ID;
    request.hModule = ModuleActivation::Module();
    LastErrorKeeper keeper;
    return ActivationContextHolder(CreateActCtxW(&request));
  }();
  return context ? context.Get() : nullptr;
}

}  // namespace

HMODULE ModuleActivation::Module() {
  static const HMODULE module = [] {
    // The address of a static lies inside the module this code is linked into, which is how the
    // look-up finds it.
    static const char anchor = 0;
    HMODULE found = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<const wchar_t*>(&anchor), &found);
    return found;
  }();
  return module;
}

ModuleActivation::ModuleActivation() {
  if (HANDLE context = ModuleContext()) {
    LastErrorKeeper keeper;
    active = ActivateActCtx(context, &cookie) != FALSE;
  }
}

ModuleActivation::~ModuleActivation() {
  if (active) {
    // LoadLibraryWithError reads the last error after its activation has ended, so deactivating
    // must not disturb it.
    LastErrorKeeper keeper;
    DeactivateActCtx(0, cookie);
  }
}

}  // namespace orvelline
