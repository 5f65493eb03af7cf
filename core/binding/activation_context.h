// The activation context of this module's own manifest.
#pragma once

#include <windows.h>

namespace orvelline {

// While it lives, the calling thread runs in the context of the manifest that this module carries,
// so that the DLLs it loads and the windows it creates bind to the same side-by-side assemblies
// (the common controls of version 6) as the module itself. A module without a manifest changes
// nothing.
class ModuleActivation {
 public:
  ModuleActivation();
  ModuleActivation(const ModuleActivation&) = delete;
  ModuleActivation& operator=(const ModuleActivation&) = delete;
  ~ModuleActivation();

  // The module whose manifest this is: the one that this code is linked into.
  static HMODULE Module();

 private:
  ULONG_PTR cookie = 0;
  bool active = false;
};

}  // namespace orvelline
