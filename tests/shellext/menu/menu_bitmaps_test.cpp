/*
 * Checks how icons become menu bitmaps: from a program file by icon index, from an icon handle,
 * and from bare dimensions. The tests hold the results in BitmapHolder objects and ask GDI through
 * GetObjectW what kind of bitmap came back. Where GDI has to answer differently or fail, its
 * functions are rerouted with PATCH_IMPORT before the call that is to feel it.
 */
#include "shellext/menu/menu_bitmaps.h"

#include <windows.h>

#include <gmock/gmock.h>

#include "core/memory/owned.h"
#include "tests/support/import_patch.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

TEST(MenuBitmaps, TurnAProgramsSmallIconIntoABottomUpSectionOfItsSize) {
  const std::wstring program = BuiltFile(L"Orvelline.exe");
  // The built program must carry icons at indexes 0 to 2. Index 3 is the first past the end and
  // gives null, as a missing file does.
  for (int index = 0; index < 3; ++index) {
    const BitmapHolder bitmap(FileIconBitmap(program.c_str(), index));
    ASSERT_TRUE(bitmap) << index;
    DIBSECTION section{};
    // GetObjectW returns the size of a DIBSECTION only for a bitmap made as a section; a plain
    // bitmap gives the size of a BITMAP. The equality therefore proves the kind of bitmap too.
    ASSERT_EQ(GetObjectW(bitmap.Get(), sizeof section, &section), static_cast<int>(sizeof section));
    EXPECT_EQ(section.dsBm.bmWidth, GetSystemMetrics(SM_CXSMICON));
    EXPECT_EQ(section.dsBm.bmHeight, GetSystemMetrics(SM_CYSMICON));
    EXPECT_EQ(section.dsBmih.biBitCount, 32);
    EXPECT_GT(section.dsBmih.biHeight, 0);
    // The icon was drawn into it: not every pixel is left at zero.
    const auto* pixels = static_cast<const uint32_t*>(section.dsBm.bmBits);
    // At 32 bits a pixel fills one uint32_t and the rows need no padding, so width times height
    // values cover the whole section.
    EXPECT_TRUE(std::any_of(pixels, pixels + section.dsBm.bmWidth * section.dsBm.bmHeight,
                            [](uint32_t pixel) { return pixel != 0; }));
  }
  EXPECT_EQ(FileIconBitmap(program.c_str(), 3), nullptr);
  EXPECT_EQ(FileIconBitmap(L"C:\\missing.exe", 0), nullptr);
}

TEST(MenuBitmaps, GiveAnIconOfFewerColoursItsOwnBitmap) {
  // Wine keeps every icon at the screen's depth, so the icon is made to read as one of 8 bits.
  const auto patch =
      PATCH_IMPORT(ThisProgram(), GetObjectA, [](HANDLE object, int size, void* output) {
        // The real call runs first and only its answer is altered. A result below the size of a
        // BITMAP means that bmBitsPixel may not be in the output, which is then left alone.
        const int result = REAL(GetObjectA)(object, size, output);
        if (result >= static_cast<int>(sizeof(BITMAP)))
          static_cast<BITMAP*>(output)->bmBitsPixel = 8;
        return result;
      });
  const BitmapHolder colour(CreateBitmap(16, 16, 1, 32, nullptr));
  const BitmapHolder mask(CreateBitmap(16, 16, 1, 1, nullptr));
  // CreateIconIndirect copies both bitmaps, so the icon does not depend on colour and mask
  // afterwards.
  ICONINFO info{TRUE, 0, 0, mask.Get(), colour.Get()};
  const HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, nullptr);
  const BitmapHolder bitmap(IconToBitmap(icon, true));
  ASSERT_TRUE(bitmap);
  BITMAP description{};
  ASSERT_TRUE(GetObjectW(bitmap.Get(), sizeof description, &description));
  EXPECT_EQ(description.bmWidth, 16);
  // The icon's own bitmap, not a section drawn for it.
  DIBSECTION section{};
  EXPECT_EQ(GetObjectW(bitmap.Get(), sizeof section, &section), static_cast<int>(sizeof(BITMAP)));
  // The icon was destroyed with it.
  ICONINFO gone{};
  EXPECT_FALSE(GetIconInfo(icon, &gone));
}

TEST(MenuBitmaps, GiveNoSectionThatTheIconCouldNotBeDrawnInto) {
  bool noContext = false;
  bool noDrawing = false;
  HBITMAP made = nullptr;
  const auto context = PATCH_IMPORT(ThisProgram(), CreateCompatibleDC, [&](HDC dc) {
    return noContext ? nullptr : REAL(CreateCompatibleDC)(dc);
  });
  const auto draw = PATCH_IMPORT(ThisProgram(), DrawIconEx, [&](auto... arguments) {
    return noDrawing ? FALSE : REAL(DrawIconEx)(arguments...);
  });
  const auto section = PATCH_IMPORT(ThisProgram(), CreateDIBSection, [&](auto... arguments) {
    // Remembers the newest section, since a failing FileIconBitmap returns null and gives no
    // handle to ask about.
    return made = REAL(CreateDIBSection)(arguments...);
  });
  const std::wstring program = BuiltFile(L"Orvelline.exe");
  const struct {
    const char* failing;
    bool context;
    bool drawing;
  } rows[] = {{"the memory context", true, false}, {"the drawing", false, true}};
  for (const auto& row : rows) {
    noContext = row.context;
    noDrawing = row.drawing;
    // Cleared for each row, so that a handle from the row before cannot pass the check below.
    made = nullptr;
    EXPECT_EQ(FileIconBitmap(program.c_str(), 0), nullptr) << row.failing;
    // The section made for it is gone again.
    ASSERT_NE(made, nullptr) << row.failing;
    // GetObjectType gives 0 for a handle that is no longer a GDI object.
    EXPECT_EQ(GetObjectType(made), 0u) << row.failing;
  }
  // With both failures off the same call succeeds and returns the very section seen being made, so
  // the nulls above came from the patches.
  noContext = noDrawing = false;
  const BitmapHolder drawn(FileIconBitmap(program.c_str(), 0));
  EXPECT_TRUE(drawn);
  EXPECT_EQ(drawn.Get(), made);
}

TEST(MenuBitmaps, MakeA32BitSectionWithItsPixels) {
  void* pixels = nullptr;
  const BitmapHolder bitmap(CreateDib32(5, 3, &pixels));
  ASSERT_TRUE(bitmap);
  EXPECT_NE(pixels, nullptr);
  DIBSECTION section{};
  ASSERT_TRUE(GetObjectW(bitmap.Get(), sizeof section, &section));
  EXPECT_EQ(section.dsBmih.biWidth, 5);
  EXPECT_EQ(section.dsBmih.biHeight, 3);
  EXPECT_EQ(section.dsBmih.biBitCount, 32);
}

}  // namespace
}  // namespace orvelline
