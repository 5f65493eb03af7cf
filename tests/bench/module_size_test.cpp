// The module that ships is loaded into every process that shows the shell's folders, so it stays
// small.
#include <windows.h>

#include <cstdio>
#include <string>

#include <gmock/gmock.h>

#include "tests/support/scratch.h"

namespace orvelline {
namespace {

TEST(ModuleSize, TheShippedModuleIsAtMost400KB) {
  const std::wstring path = BuiltFile(L"..\\OVShExt.dll");
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
  ASSERT_EQ(data.nFileSizeHigh, 0u);
  std::printf("shipped module: %lu bytes\n", data.nFileSizeLow);
  EXPECT_LE(data.nFileSizeLow, 400u * 1024);
}

}  // namespace
}  // namespace orvelline
