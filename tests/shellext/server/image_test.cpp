// What the shipped file looks like to the loader.

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "tests/support/loaded_module.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

using testing::AnyOf;
using testing::HasSubstr;
using testing::StartsWith;
using testing::StrCaseEq;

class ShippedImage : public testing::Test {
 protected:
  template <class T>
  const T* At(DWORD offset) const {
    // A module handle is the address at which the image is mapped, so an offset relative to the
    // image needs only to be added to it.
    return reinterpret_cast<const T*>(reinterpret_cast<const char*>(module.Handle()) + offset);
  }

  const IMAGE_NT_HEADERS& Headers() const {
    return *At<IMAGE_NT_HEADERS>(At<IMAGE_DOS_HEADER>(0)->e_lfanew);
  }

  template <class T>
  const T* Directory(int index) const {
    // The directories give addresses in the mapped image, not positions in the file, so they are
    // valid only because the module is really loaded.
    return At<T>(Headers().OptionalHeader.DataDirectory[index].VirtualAddress);
  }

  // Declared before `module`, which is constructed from it.
  const std::wstring path = BuiltFile(L"..\\OVShExt.dll");
  const LoadedModule module{path};
};

TEST_F(ShippedImage, ExportsTwoFunctionsAndImportsOnlyWindows) {
  const auto* exports = Directory<IMAGE_EXPORT_DIRECTORY>(IMAGE_DIRECTORY_ENTRY_EXPORT);
  std::vector<std::string> names;
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    // The table holds offsets of names, not the names, hence two steps. Export names are stored
    // sorted, so the comparison can rely on their order.
    names.emplace_back(At<char>(At<DWORD>(exports->AddressOfNames)[i]));
  }
  EXPECT_THAT(names, testing::ElementsAre("DllCanUnloadNow", "DllGetClassObject"));

  // The descriptors carry no count; an entry whose Name is 0 ends them. Delay-loaded DLLs have a
  // directory of their own and are not seen here.
  for (auto* dll = Directory<IMAGE_IMPORT_DESCRIPTOR>(IMAGE_DIRECTORY_ENTRY_IMPORT); dll->Name;
       ++dll) {
    EXPECT_THAT(At<char>(dll->Name),
                AnyOf(StartsWith("api-ms-win-crt-"), StrCaseEq("kernel32.dll"),
                      StrCaseEq("user32.dll"), StrCaseEq("gdi32.dll"), StrCaseEq("advapi32.dll"),
                      StrCaseEq("shell32.dll"), StrCaseEq("ole32.dll"), StrCaseEq("version.dll")));
  }
}

TEST_F(ShippedImage, IsSmallAndOptsInToTheMitigations) {
  constexpr WORD kMitigations =
      IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE | IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA |
      IMAGE_DLLCHARACTERISTICS_NX_COMPAT | IMAGE_DLLCHARACTERISTICS_GUARD_CF;
  // Masking and comparing with the whole set demands every flag; a plain test for non-zero would
  // pass with one.
  EXPECT_EQ(Headers().OptionalHeader.DllCharacteristics & kMitigations, kMitigations);
  // Control Flow Guard keeps its tables in the load configuration, so the flag alone would not be
  // enough.
  EXPECT_NE(Headers().OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG].Size, 0u);
  EXPECT_LE(std::filesystem::file_size(path), 400'000u);
}

TEST_F(ShippedImage, CarriesAVersionRecordAndAsksForCommonControlsSix) {
  EXPECT_GT(GetFileVersionInfoSizeW(path.c_str(), nullptr), 0u);
  HRSRC manifest = FindResourceW(module.Handle(), ISOLATIONAWARE_MANIFEST_RESOURCE_ID, RT_MANIFEST);
  ASSERT_NE(manifest, nullptr);
  // The resource has no terminator, so its size must bound the text.
  const std::string text(static_cast<const char*>(LoadResource(module.Handle(), manifest)),
                         SizeofResource(module.Handle(), manifest));
  EXPECT_THAT(text, HasSubstr(R"("Microsoft.Windows.Common-Controls" version="6.0.0.0")"));
}

}  // namespace
}  // namespace orvelline
