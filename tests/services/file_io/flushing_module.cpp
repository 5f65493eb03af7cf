// The flushing functions in a DLL of their own, as a host meets them: in a module that it may
// unload while their threads still run.
#include <windows.h>

#include "services/files/flushing.h"

extern "C" __declspec(dllexport) DWORD FlushInModule(HANDLE file, DWORD timeoutMs) {
  return orvelline::FlushFileWithTimeout(file, timeoutMs);
}

extern "C" __declspec(dllexport) int CloseLaterInModule(DWORD delayMs, HANDLE handle) {
  return orvelline::CloseHandleDelayed(delayMs, handle);
}
