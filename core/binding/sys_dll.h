// CSysDll, the binding of a system DLL with its version record, and cAdvAPI.
#pragma once

#include <windows.h>

#include <cstddef>

#include "core/binding/dll.h"

namespace orvelline {

// The record that a DLL's DllGetVersion fills in, as the system lays it out. It is declared here
// so that the binding headers need not bring in the system header that declares it, whose macros
// would rename functions of the sources that include them.
struct DllVersionInfo {
  DWORD cbSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformID;
};
static_assert(sizeof(DllVersionInfo) == 20);
static_assert(offsetof(DllVersionInfo, dwMajorVersion) == 4);
static_assert(offsetof(DllVersionInfo, dwPlatformID) == 16);

// While false (as the library leaves it), the virtual Unload of a system DLL's binding keeps the
// DLL loaded; only destruction frees it.
extern bool g_sysDllUnloadGate;

// A system DLL: the environment switch is off, and a load also reads the DLL's version.
class CSysDll : public CDll {
 public:
  CSysDll() { callEnvironment = false; }
  // Loads `path` silently and looks up `exportName`; reads the version when both are there.
  CSysDll(const char* dllPath, const char* exportName);

  // Only with the gate open: frees the DLL without calling a hook, and leaves status kUnloaded.
  void Unload() override;
  // True at once when a module is bound. Otherwise loads without an export, and is true when the
  // DLL also answered DllGetVersion; without that export the DLL stays loaded with status kBound.
  virtual bool Load(SearchOrder searchOrder, const char* dllPath, Report report);
  using CDll::Load;

  // Size 20 and all else 0 unless the DLL reported its version.
  const DllVersionInfo& getVersion() const { return version; }

 protected:
  // Asks the bound module for its version, with neither the status nor the last pointer changed.
  bool ReadVersion();

  DllVersionInfo version{sizeof(DllVersionInfo), 0, 0, 0, 0};
};

// The advanced-services DLL, with a service manager that its user opens and closes.
class cAdvAPI : public CSysDll {
 public:
  SC_HANDLE scManager = nullptr;
};

}  // namespace orvelline
