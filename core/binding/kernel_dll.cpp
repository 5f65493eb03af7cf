/*
 * Loads kernel32.dll once, inside this module's activation context, and hands out the address of
 * the stored handle rather than a copy, so that readers see null when the load failed or the
 * handle has been cleared.
 */
#include "core/binding/kernel_dll.h"

#include "core/binding/activation_context.h"
#include "core/binding/owner_lock.h"

namespace orvelline {
namespace {

struct KernelHandle {
  KernelHandle() {
    const ModuleActivation activation;
    module = LoadLibraryA("kernel32.dll");
  }
  KernelHandle(const KernelHandle&) = delete;
  KernelHandle& operator=(const KernelHandle&) = delete;
  ~KernelHandle() {
    if (module) FreeLibrary(module);
    module = nullptr;
  }

  HMODULE module = nullptr;
};

}  // namespace

HMODULE* cKernelDll::getStatic() {
  static cOwnerLock lock;
  const cOwnerLock::Guard guard(lock, L"cKernelDll::getStatic");
  static KernelHandle kernel;
  return &kernel.module;
}

}  // namespace orvelline
