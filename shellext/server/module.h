// The module's handle, and the count that keeps it loaded.
#pragma once

#include <windows.h>

#include <atomic>

namespace orvelline {

extern HINSTANCE g_hInstance;

// Live factories, extension objects and property pages. A plain integer because the common
// controls change it too, through a page's reference parent; always accessed atomically.
extern UINT g_cRefThisDll;

// Keeps the module loaded for as long as it lives.
class ModuleReference {
 public:
  ModuleReference() { ++Count(); }
  ModuleReference(const ModuleReference&) = delete;
  ModuleReference& operator=(const ModuleReference&) = delete;
  ~ModuleReference() { --Count(); }

  static bool AnyAlive() { return Count() != 0; }

 private:
  static std::atomic_ref<UINT> Count() { return std::atomic_ref<UINT>(g_cRefThisDll); }
};

// Asks Windows afresh at every call.
bool IsWinXPOrLater();

}  // namespace orvelline
