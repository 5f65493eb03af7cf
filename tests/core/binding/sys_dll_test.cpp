#include "core/binding/sys_dll.h"

// After the binding, as a source that uses both would have it.
#include <shlwapi.h>

#include <gtest/gtest.h>

#include "core/binding/kernel_dll.h"
#include "tests/support/import_patch.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

bool IsLoaded(const wchar_t* name) {
  return GetModuleHandleW(name) != nullptr;
}

std::string HookModule() {
  return ToUtf8(BuiltFile(L"hook_module.dll"));
}

TEST(SysDll, ReadsTheVersionOfADllThatReportsIt) {
  CSysDll dll;
  ASSERT_TRUE(dll.Load(SearchOrder::kStandard, "comctl32.dll", Report::kShowBox));
  EXPECT_EQ(dll.getLastError(), CDll::kBound);
  EXPECT_EQ(dll.getVersion().cbSize, sizeof(DllVersionInfo));
  EXPECT_GE(dll.getVersion().dwMajorVersion, 5u);
}

TEST(SysDll, LeavesTheSystemsShellHeaderAndItsMacrosToTheSourcesThatUseIt) {
  static_assert(sizeof(DllVersionInfo) == sizeof(DLLVERSIONINFO));
  static_assert(offsetof(DllVersionInfo, dwPlatformID) == offsetof(DLLVERSIONINFO, dwPlatformID));
  wchar_t* copy = ::StrDup(L"abc");
  EXPECT_STREQ(copy, L"abc");
  LocalFree(copy);
}

TEST(SysDll, KeepsADllWithoutAVersionLoadedButSaysSo) {
  CSysDll dll;
  EXPECT_FALSE(dll.Load(SearchOrder::kStandard, HookModule().c_str(), Report::kShowBox));
  EXPECT_EQ(dll.getLastError(), CDll::kBound);
  EXPECT_TRUE(IsLoaded(L"hook_module.dll"));
  const DllVersionInfo& version = dll.getVersion();
  EXPECT_EQ(version.cbSize, sizeof(DllVersionInfo));
  EXPECT_EQ(version.dwMajorVersion | version.dwMinorVersion | version.dwBuildNumber |
                version.dwPlatformID,
            0u);
  // Bound already: nothing is loaded again.
  EXPECT_TRUE(dll.Load(SearchOrder::kStandard, "comctl32.dll", Report::kShowBox));
  EXPECT_EQ(dll.getVersion().dwMajorVersion, 0u);
}

TEST(SysDll, StaysLoadedUntilDestroyedAndCallsNoHook) {
  SetEnvironmentVariableW(L"HOOK_CALLS", nullptr);
  {
    CSysDll dll;
    dll.Load(SearchOrder::kStandard, HookModule().c_str(), Report::kSilent);
    static_cast<CDll&>(dll).Unload();
    EXPECT_TRUE(IsLoaded(L"hook_module.dll"));
    EXPECT_EQ(dll.getLastError(), CDll::kBound);
  }
  EXPECT_FALSE(IsLoaded(L"hook_module.dll"));
  wchar_t calls[64] = L"";
  EXPECT_EQ(GetEnvironmentVariableW(L"HOOK_CALLS", calls, 64), 0u);
}

TEST(SysDll, UnloadsWhenTheGateIsOpen) {
  CSysDll dll;
  dll.Load(SearchOrder::kStandard, HookModule().c_str(), Report::kSilent);
  g_sysDllUnloadGate = true;
  static_cast<CDll&>(dll).Unload();
  g_sysDllUnloadGate = false;
  EXPECT_EQ(dll.getLastError(), CDll::kUnloaded);
  EXPECT_EQ(dll.getModule(), nullptr);
  EXPECT_FALSE(IsLoaded(L"hook_module.dll"));
}

TEST(SysDll, BindsAnExportOnConstruction) {
  const CSysDll present("KERNEL32.dll", "GetTickCount");
  const CSysDll missing("KERNEL32.dll", "NoSuchExport");
  const CSysDll absent("no-such.dll", "GetTickCount");
  EXPECT_EQ(present.getLastError(), CDll::kBound);
  EXPECT_EQ(missing.getLastError(), CDll::kExportMissing);
  EXPECT_EQ(absent.getLastError(), CDll::kNotLoaded);
}

TEST(KernelDll, HandsOutOneHandleOfTheKernel) {
  HMODULE* const kernel = cKernelDll::getStatic();
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(*kernel, GetModuleHandleW(L"kernel32.dll"));
  EXPECT_EQ(cKernelDll::getStatic(), kernel);
}

}  // namespace
}  // namespace orvelline
