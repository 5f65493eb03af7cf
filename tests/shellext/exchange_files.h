// The files through which the pages talk with the family's programs, as a test writes and finds
// them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "shellext/product/product_link.h"
#include "tests/shellext/installed_family.h"
#include "tests/support/scratch.h"

namespace orvelline {

// A parameter file: each record's 32-bit length, then its bytes.
inline std::string ParamRecordBytes(const std::vector<std::string>& records) {
  std::string bytes;
  for (const std::string& record : records) {
    const auto length = static_cast<int32_t>(record.size());
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes += record;
  }
  return bytes;
}

// A text as the parameter file carries it: UTF-16LE with its terminator.
inline std::string ParamText(const std::wstring& text) {
  return Utf16Bytes(text + L'\0');
}

// The names in the temporary folder that begin with one of the prefixes.
inline std::vector<std::wstring> TempFilesStartingWith(
    std::initializer_list<std::wstring> prefixes) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  std::vector<std::wstring> found;
  for (const std::wstring& name : NamesIn(folder)) {
    for (const std::wstring& prefix : prefixes) {
      if (name.starts_with(prefix)) found.push_back(name);
    }
  }
  return found;
}

// The main program installed alone, and this process's own product link made anew, as the module
// makes it when it loads, so that it finds the program of the test that runs now: a link keeps
// the first main program that it finds.
class MainProgramInstalled : public InstalledFamily {
 protected:
  void SetUp() override {
    Install({.wiper = L"", .archiver = L""});
    std::destroy_at(&g_productLink);
    std::construct_at(&g_productLink);
    ASSERT_EQ(g_productLink.GetVersionClass(), 8u);
  }
};

}  // namespace orvelline
