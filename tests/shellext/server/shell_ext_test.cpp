/*
 * Checks the pictures on the extension's menu items and the references it keeps to data objects.
 * ItemBitmap, IconBitmap and ModuleBitmap each reduce a picture to the short string that Pixels
 * returns, and the tests compare those strings. A missing bitmap and a missing item have texts of
 * their own, so absence can be expected like any picture. The picture tests install programs
 * through the fixture before they build a menu.
 */
#include "shellext/server/shell_ext.h"

#include <windows.h>

#include <shlobj.h>

#include <string>

#include <gmock/gmock.h>

#include "resources/ids.h"
#include "tests/shellext/installed_family.h"

namespace orvelline {
namespace {

// The pixels of a bitmap as 32-bit values.
std::string AllPixels(HBITMAP bitmap) {
  BITMAP description{};
  if (!bitmap || !GetObjectW(bitmap, sizeof description, &description)) return "(none)";
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = description.bmWidth;
  info.bmiHeader.biHeight = description.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  std::string pixels(static_cast<size_t>(description.bmWidth) * description.bmHeight * 4, '\0');
  const HDC screen = GetDC(nullptr);
  GetDIBits(screen, bitmap, 0, description.bmHeight, pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// What tells one picture from another: the colour at its centre. (An icon's edge is drawn a
// little differently into each bitmap.)
std::string Pixels(HBITMAP bitmap) {
  const std::string pixels = AllPixels(bitmap);
  // Lets "(none)" through unchanged.
  if (pixels.size() < 64) return pixels;
  // Half the pixel count is the start of the middle row, and 8 more is the centre of that row when
  // it is 16 pixels wide. A 16 by 16 bitmap has 1024 bytes, so this is pixel 128 + 8 = 136, at
  // byte 544. Taking three bytes leaves out the pixel's fourth, which is not colour.
  const size_t centre = (pixels.size() / 4 / 2 + 8) * 4;
  return pixels.substr(centre, 3);
}

class ExtensionObject : public InstalledFamily {
 protected:
  std::string ModuleBitmap(int id) {
    const BitmapHolder bitmap(LoadBitmapW(Module().Handle(), MAKEINTRESOURCEW(id)));
    return Pixels(bitmap.Get());
  }
  std::string IconBitmap(const FamilyProgram& program, int index) {
    HICON small = nullptr;
    ExtractIconExW(program.Path().c_str(), index, nullptr, &small, 1);
    const BitmapHolder bitmap(
        CreateBitmap(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 1, 32, nullptr));
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    const HGDIOBJ previous = SelectObject(dc, bitmap.Get());
    DrawIconEx(dc, 0, 0, small, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0,
               nullptr, DI_NORMAL);
    // The bitmap must leave the device context before Pixels reads it: GetDIBits requires one that
    // is not selected.
    SelectObject(dc, previous);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    DestroyIcon(small);
    return Pixels(bitmap.Get());
  }
  // The bitmap of the menu item with this text.
  std::string ItemBitmap(const BuiltMenu& built, const std::wstring& text) {
    for (const MenuEntry& entry : MenuEntries(built.menu.Get())) {
      if (entry.text == text) return Pixels(entry.bitmap);
    }
    // Differs from "(none)", which means an item that is there without a bitmap.
    return "(no item)";
  }
};

TEST_F(ExtensionObject, ShowsTheProgramsIconsWhenTheWipingProgramLendsThem) {
  Install();
  folderContainers.Create();
  const BuiltMenu built = Menu({scratch.Folder(L"docs")});
  EXPECT_TRUE(ItemBitmap(built, L"&Delete with wiping") == IconBitmap(*taskManager, 1));
  EXPECT_TRUE(ItemBitmap(built, L"&Add to docs.plq") == IconBitmap(*archiver, 0));
  EXPECT_TRUE(ItemBitmap(built, L"&Encrypt with Orvelline") == IconBitmap(*mainProgram, 0));
  const BuiltMenu root = Menu({L"C:\\"});
  EXPECT_TRUE(ItemBitmap(root, L"&Wipe free space with Tevrin") == IconBitmap(*taskManager, 2));
}

TEST_F(ExtensionObject, FallsBackToItsOwnBitmapsOrNone) {
  folderContainers.Create();
  // The strings wipe and encrypt hold either a key ("152" for the module's IDB_WIPE bitmap, "icon"
  // for the main program's first icon) or the very text that ItemBitmap should return.
  struct Case {
    const char* situation;
    Installed programs;
    std::string wipe;
    std::string encrypt;
  };
  for (const Case& c : {
           Case{"a wiping program older than its icons",
                {.wiper = L"Tevrin-1.90.exe"},
                "152",
                "icon"},
           Case{"no task manager", {.taskManager = false}, "152", "icon"},
           Case{"no wiping program", {.wiper = {}}, "(no item)", "(none)"},
       }) {
    Install(c.programs);
    const std::string wipe = c.wipe == "152" ? ModuleBitmap(IDB_WIPE) : c.wipe;
    // Resolved after Install, because the icon is read from the installed program's file.
    const std::string encrypt = c.encrypt == "icon" ? IconBitmap(*mainProgram, 0) : c.encrypt;
    {
      const BuiltMenu built = Menu({scratch.Folder(L"docs")});
      EXPECT_TRUE(ItemBitmap(built, L"&Delete with wiping") == wipe) << c.situation;
      EXPECT_TRUE(ItemBitmap(built, L"&Encrypt with Orvelline") == encrypt) << c.situation;
    }
    // The menu is already destroyed here, at the end of the inner scope. Clearing these keeps a
    // wiper or task manager of this case from lending its picture to the next.
    module.reset();
    wiper.reset();
    taskManager.reset();
    RemoveTree(scratch.Path(L"Quarne Apps"));
  }
}

TEST_F(ExtensionObject, HoldsOnlyTheLastDataObjectItWasGiven) {
  const auto first = FileDropObject({L"C:\\a"});
  const auto second = FileDropObject({L"C:\\b"});
  const auto init = Module().Create<IShellExtInit>();
  EXPECT_EQ(init->Initialize(nullptr, first.Get(), nullptr), S_OK);
  // AddRef returns the new count: the test's reference, the one init holds and the one just added
  // make 3. The Release that follows restores the count for the next check.
  EXPECT_EQ(first->AddRef(), 3u);
  first->Release();
  EXPECT_EQ(init->Initialize(nullptr, second.Get(), nullptr), S_OK);
  // Only the test's reference and the added one are left, so init let go of the first object when
  // it took the second.
  EXPECT_EQ(first->AddRef(), 2u);
  first->Release();
  // A null data object is accepted and still releases the one held.
  EXPECT_EQ(init->Initialize(nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(second->AddRef(), 2u);
  second->Release();
}

}  // namespace
}  // namespace orvelline
