#include "core/binding/shell_dll.h"

namespace orvelline {

template <class Function>
bool cShell32Dll::Bind(Function*& field, const char* exportName, Report report) {
  FARPROC proc = nullptr;
  const bool found = GetProcAddress(exportName, report, &proc);
  field = ProcAs<Function>(proc);
  return found;
}

cShell32Dll::cShell32Dll()
    : CDll(SearchOrder::kStandard, "shell32.dll", nullptr, Report::kShowBox) {
  if (getLastError() != kBound) return;
  Bind(getSpecialFolderPathA, "SHGetSpecialFolderPathA", Report::kSilent);
  Bind(getSpecialFolderPathW, "SHGetSpecialFolderPathW", Report::kSilent);
  Bind(getPathFromIDListW, "SHGetPathFromIDListW", Report::kSilent);
  status = kBound;

  Bind(getSpecialFolderLocation, "SHGetSpecialFolderLocation", Report::kShowBox);
  Bind(browseForFolder, "SHBrowseForFolder", Report::kShowBox);
  Bind(getPathFromIDList, "SHGetPathFromIDList", Report::kShowBox);
  Bind(getMalloc, "SHGetMalloc", Report::kShowBox);
  Bind(findExecutableA, "FindExecutableA", Report::kShowBox);
  // The icon exports that are missing on some systems do not count against the binding.
  if (!Bind(extractIconW, "ExtractIconW", Report::kShowBox)) status = kBound;
  Bind(extractIconA, "ExtractIconA", Report::kShowBox);
  if (!Bind(extractIconExW, "ExtractIconExW", Report::kShowBox)) status = kBound;
  if (!Bind(extractIconExA, "ExtractIconExA", Report::kShowBox)) status = kBound;

  if (!Bind(getFileInfoA, "SHGetFileInfoA", Report::kSilent)) {
    status = kBound;
    Bind(getFileInfoA, "SHGetFileInfo", Report::kShowBox);
  }
}

void cShell32Dll::Unload() {
  const cOwnerLock::Guard guard(lock, L"cShell32Dll::Unload");
  extractIconW = nullptr;
  extractIconA = nullptr;
  extractIconExW = nullptr;
  extractIconExA = nullptr;
  browseForFolder = nullptr;
  getPathFromIDList = nullptr;
  getPathFromIDListW = nullptr;
  getMalloc = nullptr;
  getSpecialFolderLocation = nullptr;
  findExecutableA = nullptr;
  getFileInfoA = nullptr;
  getSpecialFolderPathA = nullptr;
  getSpecialFolderPathW = nullptr;
  CDll::Unload();
}

cShell32Dll& cShell32Dll::getStatic() {
  static cOwnerLock lock;
  const cOwnerLock::Guard guard(lock, L"cShell32Dll::getStatic");
  static cShell32Dll instance;
  return instance;
}

}  // namespace orvelline
