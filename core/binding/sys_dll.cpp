#include "core/binding/sys_dll.h"

namespace orvelline {

bool g_sysDllUnloadGate = false;

CSysDll::CSysDll(const char* dllPath, const char* exportName) : CSysDll() {
  if (CDll::Load(SearchOrder::kStandard, dllPath, exportName, Report::kSilent)) ReadVersion();
}

void CSysDll::Unload() {
  if (!g_sysDllUnloadGate) return;
  const cOwnerLock::Guard guard(lock, L"CSysDll::Unload");
  if (!module) return;
  status = kUnloaded;
  FreeLibrary(module);
  module = nullptr;
}

bool CSysDll::Load(SearchOrder searchOrder, const char* dllPath, Report report) {
  const cOwnerLock::Guard guard(lock, L"CSysDll::Load");
  if (module) return true;
  if (!CDll::Load(searchOrder, dllPath, nullptr, report)) return false;
  return ReadVersion();
}

bool CSysDll::ReadVersion() {
  const auto getVersion = ProcAs<HRESULT CALLBACK(DllVersionInfo*)>(
      module ? ::GetProcAddress(module, "DllGetVersion") : nullptr);
  version = {sizeof(DllVersionInfo), 0, 0, 0, 0};
  if (!getVersion) return false;
  getVersion(&version);
  return true;
}

}  // namespace orvelline
