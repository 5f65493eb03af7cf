#include "services/ui/image_list.h"

#include <shlwapi.h>

#include <vector>

#include <gmock/gmock.h>

#include "core/memory/owned.h"
#include "services/ui/window_controls.h"
#include "tests/support/import_patch.h"

namespace orvelline {
namespace {

using CreateFunction = HIMAGELIST(int, int, UINT, int, int);

// Records the flags that image lists are created with, and creates them for real.
auto WatchCreation(std::vector<UINT>& flags) {
  return MakePatch<ExportSlot>(
      ThisProgram(), "ImageList_Create", static_cast<CreateFunction*>(nullptr),
      [&flags](int width, int height, UINT listFlags, int initial, int grow) {
        flags.push_back(listFlags);
        return ImageList_Create(width, height, listFlags, initial, grow);
      });
}

HICON SystemIcon() {
  return LoadIconW(nullptr, IDI_APPLICATION);
}

// Has the common controls report a major version of their own.
auto ReportVersion(DWORD major) {
  return MakePatch<ExportSlot>(ThisProgram(), "DllGetVersion",
                               static_cast<HRESULT (*)(DLLVERSIONINFO*)>(nullptr),
                               [major](DLLVERSIONINFO* version) {
                                 version->dwMajorVersion = major;
                                 return S_OK;
                               });
}

TEST(ImageLists, GetTwentyFourBitsFromOlderCommonControls) {
  const auto version5 = ReportVersion(5);
  std::vector<UINT> flags;
  const auto watch = WatchCreation(flags);
  CallImageListDestroy(CallImageListCreate(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1));
  CallImageListDestroy(CallImageListCreate(16, 16, ILC_COLOR8, 1, 1));
  EXPECT_THAT(flags, testing::ElementsAre(ILC_COLOR24 | ILC_MASK, ILC_COLOR8));
}

TEST(ImageLists, KeepThirtyTwoBitsFromVersion6) {
  const auto version6 = ReportVersion(6);
  std::vector<UINT> flags;
  const auto watch = WatchCreation(flags);
  HIMAGELIST list = CallImageListCreate(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(CallImageListDestroy(list));
  // In a right-to-left process every list is mirrored.
  ASSERT_TRUE(CallSetProcessDefaultLayout(1));
  CallImageListDestroy(CallImageListCreate(16, 16, ILC_COLOR32, 1, 1));
  CallSetProcessDefaultLayout(0);
  EXPECT_THAT(flags, testing::ElementsAre(ILC_COLOR32 | ILC_MASK,
                                          ILC_COLOR32 | ILC_MIRROR | ILC_PERITEMMIRROR));
}

TEST(ImageLists, AreDuplicatedIconByIcon) {
  HIMAGELIST list = CallImageListCreate(32, 32, ILC_COLOR32 | ILC_MASK, 3, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CallImageListReplaceIcon(list, -1, SystemIcon()), i);
  HIMAGELIST copy = DuplicateImageList(list);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(CallImageListGetImageCount(copy), 3);
  int width = 0;
  int height = 0;
  EXPECT_TRUE(CallImageListGetIconSize(copy, &width, &height));
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 32);
  const IconHolder icon(CallImageListGetIcon(copy, 2, ILD_NORMAL));
  EXPECT_TRUE(icon);
  CallImageListDestroy(copy);

  HIMAGELIST empty = CallImageListCreate(16, 16, ILC_COLOR32, 1, 1);
  EXPECT_EQ(DuplicateImageList(empty), nullptr);
  EXPECT_EQ(DuplicateImageList(nullptr), nullptr);
  CallImageListDestroy(empty);
  CallImageListDestroy(list);
}

TEST(ImageLists, FailWithoutTheCommonControls) {
  // A list of one icon, made by the common controls that this program links, which the module
  // cannot load for itself.
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
  ASSERT_EQ(ImageList_ReplaceIcon(list, -1, SystemIcon()), 0);
  {
    const auto missing =
        PATCH_IMPORT(ThisProgram(), LoadLibraryExW, [](const wchar_t*, HANDLE, DWORD) -> HMODULE {
          return FailWith(ERROR_MOD_NOT_FOUND, HMODULE{});
        });
    EXPECT_EQ(CallImageListCreate(16, 16, ILC_COLOR32, 1, 1), nullptr);
    EXPECT_EQ(CallImageListReplaceIcon(list, -1, SystemIcon()), -1);
    EXPECT_EQ(CallImageListGetImageCount(list), 0);
    int width = 0;
    EXPECT_FALSE(CallImageListGetIconSize(list, &width, &width));
    EXPECT_EQ(width, 0);
    EXPECT_EQ(CallImageListGetIcon(list, 0, ILD_NORMAL), nullptr);
    EXPECT_EQ(DuplicateImageList(list), nullptr);
    EXPECT_FALSE(CallImageListDestroy(list));
  }
  EXPECT_EQ(ImageList_GetImageCount(list), 1);
  EXPECT_TRUE(ImageList_Destroy(list));
}

TEST(Icons, AreExtractedThroughTheShellBinding) {
  wchar_t shell[MAX_PATH];
  GetSystemDirectoryW(shell, MAX_PATH);
  lstrcatW(shell, L"\\shell32.dll");
  EXPECT_GT(CallExtractIconEx(shell, -1, nullptr, nullptr, 0), 1u);
  HICON large = nullptr;
  EXPECT_EQ(CallExtractIconEx(shell, 0, &large, nullptr, 1), 1u);
  const IconHolder owned(large);
  EXPECT_TRUE(owned);
  const IconHolder extracted(CallExtractIcon(GetModuleHandleW(nullptr), shell, 0));
  EXPECT_TRUE(extracted);
}

}  // namespace
}  // namespace orvelline
