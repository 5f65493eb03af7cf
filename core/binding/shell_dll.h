// cShell32Dll, the process's binding of the shell's older exports.
#pragma once

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include "core/binding/dll.h"

namespace orvelline {

// Users test getLastError() for kBound and the field they want for non-null, then call through
// it. A missing export leaves its field null; most of them show an error box when missing.
class cShell32Dll : public CDll {
 public:
  // The process's binding, built on first use and destroyed at unload.
  static cShell32Dll& getStatic();

  // Frees the DLL as CDll's does, after forgetting every export: a binding loaded again holds no
  // pointer into the DLL that went, and its users find the fields null.
  void Unload() override;

  decltype(&::ExtractIconW) extractIconW = nullptr;
  decltype(&::ExtractIconA) extractIconA = nullptr;
  decltype(&::ExtractIconExW) extractIconExW = nullptr;
  decltype(&::ExtractIconExA) extractIconExA = nullptr;
  // The undecorated names are the char forms.
  decltype(&::SHBrowseForFolderA) browseForFolder = nullptr;
  decltype(&::SHGetPathFromIDListA) getPathFromIDList = nullptr;
  decltype(&::SHGetPathFromIDListW) getPathFromIDListW = nullptr;
  decltype(&::SHGetMalloc) getMalloc = nullptr;
  decltype(&::SHGetSpecialFolderLocation) getSpecialFolderLocation = nullptr;
  decltype(&::FindExecutableA) findExecutableA = nullptr;
  decltype(&::SHGetFileInfoA) getFileInfoA = nullptr;
  decltype(&::SHGetSpecialFolderPathA) getSpecialFolderPathA = nullptr;
  decltype(&::SHGetSpecialFolderPathW) getSpecialFolderPathW = nullptr;

 private:
  // Loads "shell32.dll" with an error box on failure and binds the exports. The status ends as
  // kBound unless the load failed or neither SHGetFileInfoA nor SHGetFileInfo is there.
  cShell32Dll();

  template <class Function>
  bool Bind(Function*& field, const char* exportName, Report report);
};

}  // namespace orvelline
