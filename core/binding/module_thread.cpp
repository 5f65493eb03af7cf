#include "core/binding/module_thread.h"

namespace orvelline {
namespace module_thread {
namespace {

// Any address inside the module names it.
const char kAnchor = 0;

}  // namespace

HandleHolder Start(LPTHREAD_START_ROUTINE trampoline, void* argument) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<const wchar_t*>(&kAnchor), &module)) {
    return HandleHolder();
  }
  HandleHolder thread(CreateThread(nullptr, 0, trampoline, argument, 0, nullptr));
  if (!thread) {
    LastErrorKeeper keeper;
    FreeLibrary(module);
  }
  return thread;
}

void Exit(DWORD exitCode) {
  HMODULE module = nullptr;
  // The thread's own reference keeps the module, so the look-up cannot miss it.
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<const wchar_t*>(&kAnchor), &module);
  FreeLibraryAndExitThread(module, exitCode);
}

}  // namespace module_thread
}  // namespace orvelline
