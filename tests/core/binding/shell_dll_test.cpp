#include "core/binding/shell_dll.h"

#include <memory>
#include <ostream>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/import_patch.h"
#include "tests/support/message_boxes.h"

namespace orvelline {
namespace {

using testing::ElementsAreArray;

struct ShellCase {
  const char* name;
  std::vector<const char*> hidden;  // exports that this system lacks
  DWORD status;
  std::vector<std::wstring> boxes;
};

void PrintTo(const ShellCase& row, std::ostream* out) {
  *out << row.name;
}

class ShellDll : public testing::TestWithParam<ShellCase> {};

// Each row needs a process of its own: the binding is made once.
TEST_P(ShellDll, BindsWhatTheShellHasAndReportsTheRest) {
  std::vector<std::unique_ptr<HiddenExport>> hidden;
  for (const char* name : GetParam().hidden)
    hidden.push_back(std::make_unique<HiddenExport>(ThisProgram(), name));
  const MessageBoxes boxes;
  const cShell32Dll& shell = cShell32Dll::getStatic();
  EXPECT_EQ(&cShell32Dll::getStatic(), &shell);
  EXPECT_EQ(shell.getLastError(), GetParam().status);
  EXPECT_THAT(boxes.Texts(), ElementsAreArray(GetParam().boxes));

  const HMODULE module = shell.getModule();
  ASSERT_NE(module, nullptr);
  const auto expect = [&](auto* field, const char* name) {
    bool isHidden = false;
    for (const char* hiddenName : GetParam().hidden) isHidden |= std::string(hiddenName) == name;
    if (isHidden) {
      EXPECT_EQ(field, nullptr) << name;
    } else {
      EXPECT_NE(field, nullptr) << name;
      EXPECT_EQ(reinterpret_cast<void*>(field),
                reinterpret_cast<void*>(::GetProcAddress(module, name)))
          << name;
    }
  };
  expect(shell.extractIconW, "ExtractIconW");
  expect(shell.extractIconA, "ExtractIconA");
  expect(shell.extractIconExW, "ExtractIconExW");
  expect(shell.extractIconExA, "ExtractIconExA");
  expect(shell.browseForFolder, "SHBrowseForFolder");
  expect(shell.getPathFromIDList, "SHGetPathFromIDList");
  expect(shell.getPathFromIDListW, "SHGetPathFromIDListW");
  expect(shell.getMalloc, "SHGetMalloc");
  expect(shell.getSpecialFolderLocation, "SHGetSpecialFolderLocation");
  expect(shell.findExecutableA, "FindExecutableA");
  expect(shell.getSpecialFolderPathA, "SHGetSpecialFolderPathA");
  expect(shell.getSpecialFolderPathW, "SHGetSpecialFolderPathW");
  if (GetParam().status == CDll::kBound) EXPECT_NE(shell.getFileInfoA, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    , ShellDll,
    testing::Values(ShellCase{"Complete", {}, CDll::kBound, {}},
                    ShellCase{"WithoutTheFolderBrowser",
                              {"SHBrowseForFolder"},
                              CDll::kBound,
                              {L"Can not get procedure address - 'SHBrowseForFolder'"}},
                    ShellCase{"WithoutTheIcons",
                              {"ExtractIconW", "ExtractIconExA", "SHGetSpecialFolderPathW"},
                              CDll::kBound,
                              {L"Can not get procedure address - 'ExtractIconW'",
                               L"Can not get procedure address - 'ExtractIconExA'"}},
                    ShellCase{"WithTheUndecoratedFileInfo", {"SHGetFileInfoA"}, CDll::kBound, {}},
                    ShellCase{"WithoutFileInfo",
                              {"SHGetFileInfoA", "SHGetFileInfo"},
                              CDll::kExportMissing,
                              {L"Can not get procedure address - 'SHGetFileInfo'"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Loaded again after an unload, the binding holds no pointer into the DLL that went.
TEST(ShellDllUnload, ForgetsEveryExport) {
  cShell32Dll& shell = cShell32Dll::getStatic();
  ASSERT_NE(shell.getFileInfoA, nullptr);
  static_cast<CDll&>(shell).Unload();
  ASSERT_TRUE(shell.Load(SearchOrder::kStandard, "shell32.dll", nullptr, Report::kSilent));
  EXPECT_EQ(shell.getLastError(), CDll::kBound);
  const bool cleared[] = {
      !shell.extractIconW,         !shell.extractIconA,    !shell.extractIconExW,
      !shell.extractIconExA,       !shell.browseForFolder, !shell.getPathFromIDList,
      !shell.getPathFromIDListW,   !shell.getMalloc,       !shell.getSpecialFolderLocation,
      !shell.findExecutableA,      !shell.getFileInfoA,    !shell.getSpecialFolderPathA,
      !shell.getSpecialFolderPathW};
  EXPECT_THAT(cleared, testing::Each(true));
}

TEST(ShellDllMissing, ReportsThatTheShellCannotBeLoaded) {
  const auto patch = PATCH_IMPORT(
      ThisProgram(), LoadLibraryExW, [](const wchar_t* name, HANDLE file, DWORD flags) {
        return lstrcmpiW(name, L"shell32.dll") == 0 ? FailWith(ERROR_MOD_NOT_FOUND, HMODULE{})
                                                    : REAL(LoadLibraryExW)(name, file, flags);
      });
  const MessageBoxes boxes;
  const cShell32Dll& shell = cShell32Dll::getStatic();
  EXPECT_EQ(shell.getLastError(), CDll::kNotLoaded);
  EXPECT_EQ(shell.extractIconW, nullptr);
  EXPECT_EQ(shell.getFileInfoA, nullptr);
  EXPECT_THAT(boxes.Texts(), ElementsAreArray({L"Can not load module shell32.dll\nerr - 126"}));
}

}  // namespace
}  // namespace orvelline
