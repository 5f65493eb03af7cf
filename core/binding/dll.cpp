/*
 * Loads a DLL, looks up its exports and keeps the outcome in a status word. The locking methods
 * hand over to LoadCore, BindProc and FreeModule, which change the shared state without locking
 * themselves. A load runs through LoadLibraryWithError, then the module's StartupHook, then the
 * look-up of the requested export; an unload calls ShutdownHook while the module is still mapped.
 * Failures can be shown in a box, whose MessageBoxA is itself bound through a CDll.
 */
#include "core/binding/dll.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "core/binding/activation_context.h"

namespace orvelline {
namespace {

// The fixed buffers in which the error boxes' texts are built.
constexpr int kMessageCapacity = 1024;

constexpr char kErrorCaption[] = "Error";
constexpr UINT kErrorStyle = MB_OK | MB_ICONERROR;

bool IsOn(SearchOrder searchOrder) {
  return searchOrder != SearchOrder::kStandard;
}
bool IsOn(Report report) {
  return report != Report::kSilent;
}

// The path as Latin-1 bytes for a box, cut like `path`; empty when a character does not fit.
void NarrowForMessage(const wchar_t* wide, char (&narrow)[CDll::kPathCapacity]) {
  if (!wide) wide = L"";
  int length = 0;
  for (; length < CDll::kPathCapacity - 1 && wide[length]; ++length) {
    // A character above 0xFF has no Latin-1 byte. Going back to length 0 lets the terminator below
    // empty the whole text instead of leaving half a path.
    if (wide[length] > 0xFF) {
      length = 0;
      break;
    }
    narrow[length] = static_cast<char>(wide[length]);
  }
  narrow[length] = 0;
}

// Whether the whole path fitted; a longer one is cut like `path`.
bool WidenByteForByte(const char* narrow, wchar_t (&wide)[CDll::kPathCapacity]) {
  if (!narrow) narrow = "";
  int length = 0;
  for (; length < CDll::kPathCapacity - 1 && narrow[length]; ++length) {
    // The cast keeps bytes from 0x80 up from being sign-extended where char is signed: 0xE9
    // becomes U+00E9, not 0xFFE9.
    wide[length] = static_cast<unsigned char>(narrow[length]);
  }
  wide[length] = 0;
  // With 259 characters the loop stops at the terminator and the path fits; with 260, narrow[259]
  // is still a character and the answer is false.
  return narrow[length] == 0;
}

}  // namespace

CDll::CDll() {
  const cOwnerLock::Guard guard(lock, L"CDll::CDll");
  Reset(kNotLoaded);
}

CDll::CDll(SearchOrder searchOrder, const char* dllPath, const char* exportName, Report report) {
  const cOwnerLock::Guard guard(lock, L"CDll::CDll");
  Reset(kLoading);
  LoadCoreA(searchOrder, dllPath, exportName, report);
}

CDll::CDll(SearchOrder searchOrder, const wchar_t* dllPath, const char* exportName, Report report) {
  const cOwnerLock::Guard guard(lock, L"CDll::CDll");
  Reset(kLoading);
  LoadCore(searchOrder, dllPath, exportName, report);
}

CDll::~CDll() {
  CDll::Unload();
}

void CDll::Unload() {
  const cOwnerLock::Guard guard(lock, L"CDll::Unload");
  FreeModule();
}

bool CDll::Load(SearchOrder searchOrder, const char* dllPath, const char* exportName,
                Report report) {
  const cOwnerLock::Guard guard(lock, L"CDll::Load");
  return LoadCoreA(searchOrder, dllPath, exportName, report);
}

bool CDll::Load(SearchOrder searchOrder, const wchar_t* dllPath, const char* exportName,
                Report report) {
  const cOwnerLock::Guard guard(lock, L"CDll::Load");
  return LoadCore(searchOrder, dllPath, exportName, report);
}

bool CDll::GetProcAddress(const char* exportName, Report report, FARPROC* proc) {
  const cOwnerLock::Guard guard(lock, L"CDll::GetProcAddress");
  return BindProc(exportName, report, proc);
}

DWORD CDll::getLastError() const {
  // Taking the lock makes the caller wait for a load that is running on another thread.
  const cOwnerLock::Guard guard(lock, L"CDll::getLastError");
  return status;
}

FARPROC CDll::getProc() const {
  const cOwnerLock::Guard guard(lock, L"CDll::getProc");
  return lastProc;
}

bool CDll::LoadIfNeeded(SearchOrder searchOrder, const char* dllPath, Report report) {
  return module || Load(searchOrder, dllPath, nullptr, report);
}

bool CDll::GetProcOrLoad(SearchOrder searchOrder, const char* dllPath, const char* exportName,
                         Report report) {
  // A bound module is used even when `dllPath` names another DLL; the path counts only when
  // nothing is loaded.
  return module ? GetProcAddress(exportName, report)
                : Load(searchOrder, dllPath, exportName, report);
}

bool CDll::GetProcOrLoad(SearchOrder searchOrder, const wchar_t* dllPath, const char* exportName,
                         Report report) {
  return module ? GetProcAddress(exportName, report)
                : Load(searchOrder, dllPath, exportName, report);
}

FARPROC CDll::FindProc(const char* exportName, Report report) {
  FARPROC proc = nullptr;
  GetProcAddress(exportName, report, &proc);
  return proc;
}

bool CDll::CallUpdateModuleTranslation() {
  const HMODULE bound = module;
  if (!bound) return false;
  // Calls the system function directly, because BindProc would overwrite the status and the last
  // pointer.
  const auto relabel = ProcAs<RelabelHook>(::GetProcAddress(bound, "RelabelHook"));
  return relabel && relabel();
}

void CDll::Reset(DWORD newStatus) {
  status = newStatus;
  lastProc = nullptr;
  module = nullptr;
  std::fill(std::begin(path), std::end(path), L'\0');
}

bool CDll::LoadCore(SearchOrder searchOrder, const wchar_t* dllPath, const char* exportName,
                    Report report) {
  // The old module goes before the new path is tried, so after a failed load nothing is bound.
  FreeModule();
  status = kLoading;
  DWORD error = 0;
  module =
      LoadLibraryWithError(dllPath, IsOn(searchOrder) ? LOAD_WITH_ALTERED_SEARCH_PATH : 0, &error);
  if (!module) return FailLoad(dllPath, error, report);

  // Looking up the hook also writes the status and the last pointer, so it must come before the
  // requested export is bound. A module without the hook leaves kExportMissing here, which the
  // steps below replace.
  if (callEnvironment) CallInitInstance(module);
  // With _TRUNCATE a longer path is cut; without it the call would treat the overflow as an
  // invalid parameter.
  wcsncpy_s(path, dllPath ? dllPath : L"", _TRUNCATE);
  if (!exportName) {
    status = kBound;
    return true;
  }
  return BindProc(exportName, report, nullptr);
}

bool CDll::LoadCoreA(SearchOrder searchOrder, const char* dllPath, const char* exportName,
                     Report report) {
  wchar_t widePath[kPathCapacity];
  bool loaded = false;
  if (WidenByteForByte(dllPath, widePath)) {
    loaded = LoadCore(searchOrder, widePath, exportName, report);
  } else {
    // The cut path would name another file, so the load fails as the system's would.
    FreeModule();
    loaded = FailLoad(widePath, ERROR_FILENAME_EXCED_RANGE, report);
  }
  // Records the path after a failed load too, where LoadCore has not stored it.
  std::memcpy(path, widePath, sizeof path);
  return loaded;
}

bool CDll::FailLoad(const wchar_t* dllPath, DWORD error, Report report) {
  if (IsOn(report)) {
    char narrowPath[kPathCapacity];
    NarrowForMessage(dllPath, narrowPath);
    char message[kMessageCapacity];
    std::snprintf(message, sizeof message, "Can not load module %s\nerr - %lu", narrowPath, error);
    ShowErrorMessageBox(nullptr, message, kErrorCaption, kErrorStyle);
  }
  status = kNotLoaded;
  return false;
}

bool CDll::BindProc(const char* exportName, Report report, FARPROC* proc) {
  // Cleared first, so that the caller gets null even when no module is bound.
  if (proc) *proc = nullptr;
  if (!module) return false;
  lastProc = ::GetProcAddress(module, exportName);
  if (!lastProc && IsOn(report)) {
    ShowProcErrorMessage("Can not get procedure address -", exportName, kErrorCaption, kErrorStyle);
  }
  if (proc) *proc = lastProc;
  // A missing export leaves the module loaded, so another name can be tried afterwards.
  status = lastProc ? kBound : kExportMissing;
  return lastProc != nullptr;
}

void CDll::FreeModule() {
  if (!module) return;
  // The hook is looked up in the module, so this must precede FreeLibrary. That look-up sets the
  // status as well, which is why kUnloaded is written after it.
  if (callEnvironment) CallUnloadEnvironment();
  status = kUnloaded;
  FreeLibrary(module);
  // A second Unload, or the destructor, then finds nothing to free.
  module = nullptr;
}

void CDll::CallInitInstance(HMODULE loaded) {
  FARPROC startup = nullptr;
  BindProc("StartupHook", Report::kSilent, &startup);
  if (startup) ProcAs<StartupHook>(startup)(loaded);
}

void CDll::CallUnloadEnvironment() {
  FARPROC shutdown = nullptr;
  BindProc("ShutdownHook", Report::kSilent, &shutdown);
  if (shutdown) ProcAs<ShutdownHook>(shutdown)();
}

HMODULE LoadLibraryWithError(const wchar_t* path, DWORD flags, DWORD* error) {
  HMODULE loaded = nullptr;
  {
    // Ends with this block, so the thread is back in its former context when the function returns.
    const ModuleActivation activation;
    loaded = LoadLibraryExW(path, nullptr, flags);
  }
  if (error) *error = GetLastError();
  return loaded;
}

int ShowErrorMessageBox(HWND owner, const char* text, const char* caption, UINT style) {
  // Silent, because showing a box for this failure would re-enter the function while its own
  // static is still being initialised.
  static CDll user32(SearchOrder::kStandard, L"user32.dll", "MessageBoxA", Report::kSilent);
  if (user32.getLastError() != CDll::kBound) return -1;
  return ProcAs<decltype(MessageBoxA)>(user32.getProc())(owner, text, caption, style);
}

void ShowProcErrorMessage(const char* text, const char* exportName, const char* caption,
                          UINT style) {
  char message[kMessageCapacity];
  // An export asked for by ordinal has no text to show.
  if (IS_INTRESOURCE(exportName)) {
    // The ordinal is the pointer's numeric value, so 17 shows as '#17'.
    std::snprintf(message, sizeof message, "%s '#%u'", text,
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(exportName)));
  } else {
    // An export name may be of any length; snprintf cuts the text to 1023 characters and still
    // terminates it.
    std::snprintf(message, sizeof message, "%s '%s'", text, exportName);
  }
  ShowErrorMessageBox(nullptr, message, caption, style);
}

}  // namespace orvelline
