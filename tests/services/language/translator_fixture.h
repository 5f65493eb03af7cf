// A translation folder in the registry, language files in it, and the stand-in DLL's log.
#pragma once

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "services/language/translator.h"
#include "tests/support/scratch.h"

namespace orvelline {

// An export of the loaded stand-in DLL.
template <class Function>
Function* StandInExport(const char* name) {
  HMODULE dll = GetModuleHandleW(L"vocaset2.dll");
  return dll ? ProcAs<Function>(GetProcAddress(dll, name)) : nullptr;
}

// What the stand-in DLL was asked since the last call, blank-separated.
inline std::string TakeDllLog() {
  const auto takeLog = StandInExport<void(char*, int)>("StandInTakeLog");
  if (!takeLog) return "(not loaded)";
  char log[4096] = "";
  takeLog(log, sizeof log);
  return log;
}

// The folder of the test program, where the build puts the stand-in DLL.
inline std::wstring DllFolder() {
  return BuiltFile(L".");
}

// The bytes of one of the language files that come with the stand-in DLL.
inline std::string LanguageFile(const wchar_t* name) {
  return FileBytes(BuiltFile(std::wstring(L"languages\\") + name));
}

// Sets the translation folder of a product for the user, and starts with a fresh translator.
class TranslatorTest : public testing::Test {
 protected:
  static constexpr wchar_t kProduct[] = L"Orvelline";

  // The product's folder holds `file` with these bytes; the translator is bound to it.
  bool InitWith(const std::wstring& fileName, const std::string& bytes,
                const wchar_t* product = kProduct) {
    folder.File(fileName, bytes);
    SetFolder(product, folder.Path() + L"\\");
    return translator.Init(DllFolder().c_str(), product,
                           fileName.substr(0, fileName.size() - 4).c_str(), true);
  }

  void SetFolder(const wchar_t* product, const std::wstring& path) const {
    users.SetText(product, L"TranslationFolder", path);
  }

  ScratchFolder folder;
  ScratchKey users{HKEY_CURRENT_USER, L"SOFTWARE\\Quarne"};
  cTranslateDll translator;
};

}  // namespace orvelline
