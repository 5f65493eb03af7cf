// Each hook appends its name to the process's environment variable HOOK_CALLS, which outlives
// the module: "StartupHook(own);" when it was given this module's handle, "StartupHook(other);"
// otherwise, then "ShutdownHook;" and "RelabelHook;".
#include <windows.h>

#include <string>

namespace {

constexpr wchar_t kLog[] = L"HOOK_CALLS";

void Record(const wchar_t* call) {
  std::wstring calls(1024, L'\0');
  calls.resize(GetEnvironmentVariableW(kLog, calls.data(), static_cast<DWORD>(calls.size())));
  SetEnvironmentVariableW(kLog, (calls + call + L";").c_str());
}

HMODULE Self() {
  HMODULE self = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<const wchar_t*>(&Record), &self);
  return self;
}

}  // namespace

extern "C" __declspec(dllexport) BOOL WINAPI StartupHook(HMODULE module) {
  Record(module == Self() ? L"StartupHook(own)" : L"StartupHook(other)");
  return TRUE;
}

extern "C" __declspec(dllexport) void WINAPI ShutdownHook() {
  Record(L"ShutdownHook");
}

extern "C" __declspec(dllexport) BOOL WINAPI RelabelHook() {
  Record(L"RelabelHook");
  return TRUE;
}
