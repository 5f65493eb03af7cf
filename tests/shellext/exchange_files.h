// The files through which the pages talk with the family's programs, as a test writes and finds
// them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shellext/product/product_link.h"
#include "tests/shellext/installed_family.h"
#include "tests/support/import_patch.h"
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

// While the result lives, `module` has `folder` (which ends in a backslash) as its temporary
// folder, so that a test sees the temporary files of its own and no others.
[[nodiscard]] inline auto UseTempFolder(HMODULE module, std::wstring folder) {
  return PATCH_IMPORT(module, GetTempPathW, [folder](DWORD size, wchar_t* buffer) -> DWORD {
    if (!buffer || size <= folder.size()) return static_cast<DWORD>(folder.size() + 1);
    folder.copy(buffer, folder.size());
    buffer[folder.size()] = L'\0';
    return static_cast<DWORD>(folder.size());
  });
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
