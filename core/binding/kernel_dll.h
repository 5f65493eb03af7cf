// The kernel library's module handle, loaded once for the process.
#pragma once

#include <windows.h>

namespace orvelline {

class cKernelDll {
 public:
  // The address of the process's handle of "kernel32.dll", loaded on first use and freed and
  // cleared at unload. Users read the handle through it and look exports up themselves.
  static HMODULE* getStatic();
};

}  // namespace orvelline
