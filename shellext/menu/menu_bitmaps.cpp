#include "shellext/menu/menu_bitmaps.h"

#include "core/memory/owned.h"
#include "services/ui/image_list.h"

namespace orvelline {
namespace {

using ScreenDc = Holder<HDC, [](HDC dc) { ReleaseDC(nullptr, dc); }>;

}  // namespace

HBITMAP FileIconBitmap(const wchar_t* path, int index) {
  IconHolder large;
  IconHolder small;
  if (CallExtractIconEx(path, index, large.Put(), small.Put(), 1) == 0 || !small) return nullptr;
  return IconToBitmap(small.Get(), false);
}

HBITMAP IconToBitmap(HICON icon, bool destroyIcon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return nullptr;
  BitmapHolder colour(info.hbmColor);
  const BitmapHolder mask(info.hbmMask);
  const IconHolder owned(destroyIcon ? icon : nullptr);

  BITMAP description{};
  if (!colour || !GetObjectA(colour.Get(), sizeof description, &description) ||
      description.bmBitsPixel < 32) {
    return colour.Detach();
  }
  const ScreenDc screen(GetDC(nullptr));
  const MemoryDcHolder dc(CreateCompatibleDC(screen.Get()));
  BitmapHolder bitmap(CreateDib32(description.bmWidth, description.bmHeight, nullptr));
  // A section that the icon could not be drawn into would show as a blank picture; without one,
  // the item gets the module's own bitmap.
  if (!dc || !bitmap) return nullptr;
  const HGDIOBJ previous = SelectObject(dc.Get(), bitmap.Get());
  if (!previous) return nullptr;
  const BOOL drawn = DrawIconEx(dc.Get(), 0, 0, icon, description.bmWidth, description.bmHeight, 0,
                                nullptr, DI_NORMAL);
  SelectObject(dc.Get(), previous);
  return drawn ? bitmap.Detach() : nullptr;
}

HBITMAP CreateDib32(int width, int height, void** pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const ScreenDc screen(GetDC(nullptr));
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (pixels) *pixels = bitmap ? bits : nullptr;
  return bitmap;
}

}  // namespace orvelline
