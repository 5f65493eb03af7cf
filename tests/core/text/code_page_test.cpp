#include "core/text/code_page.h"

#include <gtest/gtest.h>

#include "tests/support/import_patch.h"

namespace orvelline {
namespace {

TEST(CodePage, IsUtf8ExceptOnWindows95And98) {
  EXPECT_EQ(GetTextCodePage(), UINT{CP_UTF8});
  const struct {
    DWORD platform, major, minor;
    UINT codePage;
    bool isXPOrLater;
  } cases[] = {
      {VER_PLATFORM_WIN32_WINDOWS, 4, 0, CP_ACP, false},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 10, CP_ACP, false},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 90, CP_UTF8, false},
      {VER_PLATFORM_WIN32_NT, 4, 0, CP_UTF8, false},
      {VER_PLATFORM_WIN32_NT, 5, 0, CP_UTF8, false},
      {VER_PLATFORM_WIN32_NT, 5, 1, CP_UTF8, true},
  };
  for (const auto& row : cases) {
    const auto patch = PATCH_IMPORT(ThisProgram(), GetVersionExA, [&](OSVERSIONINFOA* version) {
      version->dwPlatformId = row.platform;
      version->dwMajorVersion = row.major;
      version->dwMinorVersion = row.minor;
      return TRUE;
    });
    EXPECT_EQ(OsVersionInfo().TextCodePage(), row.codePage);
    EXPECT_EQ(OsVersionInfo().isXPOrLater, row.isXPOrLater);
  }
}

}  // namespace
}  // namespace orvelline
