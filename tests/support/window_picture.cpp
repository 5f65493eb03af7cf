#include "tests/support/window_picture.h"

#include <cstdio>
#include <string>

#include "core/memory/owned.h"
#include "tests/support/scratch.h"

namespace orvelline {

void SaveWindowPicture(HWND window, const std::wstring& path) {
  // Without a window manager nothing draws the frame, so only the client area is taken.
  RECT client{};
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  const int width = client.right;
  const int height = client.bottom;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* pixels = nullptr;
  const HDC screen = GetDC(nullptr);
  const BitmapHolder picture(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &pixels, nullptr, 0));
  const HDC dc = CreateCompatibleDC(screen);
  const HGDIOBJ previous = SelectObject(dc, picture.Get());
  // Wine's PrintWindow leaves the children out, so the picture is taken from the screen.
  BitBlt(dc, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
  SelectObject(dc, previous);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);

  const DWORD imageBytes = static_cast<DWORD>(width) * height * 4;
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info.bmiHeader;
  file.bfSize = file.bfOffBits + imageBytes;
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  bytes.append(static_cast<const char*>(pixels), imageBytes);
  PutFile(path, bytes);
  std::printf("  saved %ls\n", path.c_str());
}

}  // namespace orvelline
