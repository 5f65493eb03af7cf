#include "core/binding/kernel_functions.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/import_patch.h"

namespace orvelline {
namespace {

TEST(KernelFunctions, CallTheSystemsFunction) {
  wchar_t volume[MAX_PATH] = L"";
  const HANDLE search = CallFindFirstVolume(volume, MAX_PATH);
  ASSERT_NE(search, nullptr);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::wstring(volume).rfind(L"\\\\?\\Volume{", 0), 0u) << volume;
  EXPECT_TRUE(CallFindVolumeClose(search));

  wchar_t target[MAX_PATH] = L"";
  EXPECT_GT(CallQueryDosDevice(L"C:", target, MAX_PATH), 0u);
  EXPECT_NE(target[0], L'\0');
}

TEST(KernelFunctions, ReportTheFreeSpaceWithoutTheTotals) {
  ULARGE_INTEGER available{};
  ASSERT_TRUE(CallGetDiskFreeSpaceEx(L"C:\\", &available, nullptr, nullptr));
  EXPECT_GT(available.QuadPart, 0u);

  ULARGE_INTEGER total{};
  ULARGE_INTEGER totalFree{};
  ASSERT_TRUE(CallGetDiskFreeSpaceEx(L"C:\\", nullptr, &total, &totalFree));
  EXPECT_GE(total.QuadPart, totalFree.QuadPart);
  EXPECT_GT(total.QuadPart, 0u);
}

// A binder whose export is missing answers 0 and calls nothing, and stays so; the one that looks
// its export up on every call finds it once it is there.
TEST(KernelFunctions, AnswerZeroForAMissingExport) {
  wchar_t volume[MAX_PATH] = L"untouched";
  wchar_t target[MAX_PATH] = L"untouched";
  {
    const HiddenExport noVolumes(ThisProgram(), "FindFirstVolumeW");
    const HiddenExport noDevices(ThisProgram(), "QueryDosDeviceW");
    EXPECT_EQ(CallFindFirstVolume(volume, MAX_PATH), nullptr);
    EXPECT_EQ(CallQueryDosDevice(L"C:", target, MAX_PATH), 0u);
  }
  EXPECT_EQ(CallFindFirstVolume(volume, MAX_PATH), nullptr);
  EXPECT_STREQ(volume, L"untouched");
  EXPECT_STREQ(target, L"untouched");
  EXPECT_GT(CallQueryDosDevice(L"C:", target, MAX_PATH), 0u);
}

}  // namespace
}  // namespace orvelline
