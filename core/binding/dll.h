// CDll, a DLL and its exports bound at run time, with a status word that callers test first.
#pragma once

#include <windows.h>

#include <bit>
#include <cstdint>

#include "core/binding/owner_lock.h"

// Win16's alias of FreeLibrary would turn CDll::FreeModule into a call.
#undef FreeModule

namespace orvelline {

// Whether a load uses LOAD_WITH_ALTERED_SEARCH_PATH.
enum class SearchOrder : uint32_t { kStandard = 0, kAltered = 1 };
// Whether a failure is shown in one of the fixed English error boxes.
enum class Report : uint32_t { kSilent = 0, kShowBox = 1 };

// An export as a pointer of the type it is called through.
template <class Function>
Function* ProcAs(FARPROC proc) {
  return std::bit_cast<Function*>(proc);
}

// Binds one DLL at run time. Callers test getLastError() for kBound before they call through
// getProc(). Every public method holds the object's lock for its whole work, so one object may be
// shared by threads, and a hook or an error box that calls back into it re-enters.
//
// While the environment switch is on, a module that exports them is told of its load
// (StartupHook, given its own handle) and of its unload (ShutdownHook). Bindings of system DLLs
// switch it off.
class CDll {
 public:
  // The status word.
  static constexpr DWORD kBound = 0;  // also when no export was asked for
  static constexpr DWORD kNotLoaded = 1;
  static constexpr DWORD kExportMissing = 2;  // the module stays loaded
  static constexpr DWORD kUnloaded = 3;
  static constexpr DWORD kLoading = 4;  // never seen once a load has returned

  static constexpr int kPathCapacity = MAX_PATH;

  // The exports of a loaded module that are called when the switch is on, and for relabelling.
  using StartupHook = BOOL WINAPI(HMODULE module);
  using ShutdownHook = void WINAPI();
  using RelabelHook = BOOL WINAPI();

  // Unbound, with status kNotLoaded.
  CDll();
  // These load at once, and look up `exportName` too unless it is null.
  CDll(SearchOrder searchOrder, const char* path, const char* exportName, Report report);
  CDll(SearchOrder searchOrder, const wchar_t* path, const char* exportName, Report report);
  CDll(const CDll&) = delete;
  CDll& operator=(const CDll&) = delete;
  // Frees a module that is still bound, through this class's own Unload whatever a derived class
  // does in its own.
  virtual ~CDll();

  // Frees the module, after its ShutdownHook when the switch is on, and leaves status kUnloaded.
  // getProc() still returns the last pointer. Does nothing when no module is bound.
  virtual void Unload();

  // Unloads what is bound, then loads. A char path is taken byte for byte as Latin-1, and one
  // longer than 259 characters fails, for cut it would name another file.
  bool Load(SearchOrder searchOrder, const char* path, const char* exportName, Report report);
  bool Load(SearchOrder searchOrder, const wchar_t* path, const char* exportName, Report report);
  // Looks up an export and stores it through `proc` (null when missing) unless that is null.
  // Without a module, false, with the status and the last pointer unchanged.
  bool GetProcAddress(const char* exportName, Report report, FARPROC* proc = nullptr);

  DWORD getLastError() const;
  FARPROC getProc() const;
  HMODULE getModule() const { return module; }
  // The path of the last load, cut to 259 characters.
  const wchar_t* getPath() const { return path; }
  void SetCallEnvironment(bool on) { callEnvironment = on; }

  // These take no lock of their own: they read the module unlocked and call the methods above.
  // True when a module is bound, else a load of `path` without an export.
  bool LoadIfNeeded(SearchOrder searchOrder, const char* path, Report report);
  // Looks the export up in the bound module, or loads `path` with it.
  bool GetProcOrLoad(SearchOrder searchOrder, const char* path, const char* exportName,
                     Report report);
  bool GetProcOrLoad(SearchOrder searchOrder, const wchar_t* path, const char* exportName,
                     Report report);
  // The export or null.
  FARPROC FindProc(const char* exportName, Report report);
  // Tells the bound module that the language changed, through its RelabelHook, and returns the
  // hook's answer. False without a module or a hook. The status and last pointer stay as they are.
  bool CallUpdateModuleTranslation();

 protected:
  // These run under the lock of the public method that calls them.
  void Reset(DWORD newStatus);
  bool LoadCore(SearchOrder searchOrder, const wchar_t* path, const char* exportName,
                Report report);
  // A char path that does not fit the 259 characters of `path` is not loaded at all.
  bool LoadCoreA(SearchOrder searchOrder, const char* path, const char* exportName, Report report);
  // Shows the failed load when asked and leaves status kNotLoaded. Returns false.
  bool FailLoad(const wchar_t* dllPath, DWORD error, Report report);
  bool BindProc(const char* exportName, Report report, FARPROC* proc);
  void FreeModule();
  void CallInitInstance(HMODULE loaded);
  void CallUnloadEnvironment();

  // Taken by the const queries too.
  mutable cOwnerLock lock;
  bool callEnvironment = true;
  DWORD status = kNotLoaded;
  FARPROC lastProc = nullptr;
  HMODULE module = nullptr;
  wchar_t path[kPathCapacity] = {};
};

// LoadLibraryExW in this module's activation context. The thread's last error after the load goes
// to `error`, unless that is null, on success as well as on failure.
HMODULE LoadLibraryWithError(const wchar_t* path, DWORD flags, DWORD* error);

// A char-text message box through a MessageBoxA bound at run time. Its result, or -1 when
// MessageBoxA cannot be bound.
int ShowErrorMessageBox(HWND owner, const char* text, const char* caption, UINT style);

// Shows "<text> '<exportName>'" in a box without an owner; an ordinal shows as "#<number>".
void ShowProcErrorMessage(const char* text, const char* exportName, const char* caption,
                          UINT style);

}  // namespace orvelline
