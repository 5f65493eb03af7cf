// A window of the calling thread that waits to be painted, as the window of a program that is
// waiting for another one does whenever something has covered it.
#pragma once

#include <windows.h>

#include <string>

namespace orvelline {

class UnpaintedWindow {
 public:
  UnpaintedWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"OrvellineUnpainted";
    RegisterClassW(&windowClass);
    window = CreateWindowW(windowClass.lpszClassName, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                           200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    InvalidateRect(window, nullptr, TRUE);
  }
  ~UnpaintedWindow() { DestroyWindow(window); }
  UnpaintedWindow(const UnpaintedWindow&) = delete;
  UnpaintedWindow& operator=(const UnpaintedWindow&) = delete;

  HWND Get() const { return window; }
  bool NeedsPainting() const { return GetUpdateRect(window, nullptr, FALSE) != FALSE; }
  int Paints() const { return paints; }
  // The characters that reached the window, as its Unicode procedure received them.
  const std::wstring& Typed() const { return typed; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<UnpaintedWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == WM_PAINT) ++self->paints;
    if (self && message == WM_CHAR) self->typed += static_cast<wchar_t>(wParam);
    return DefWindowProcW(window, message, wParam, lParam);
  }

  HWND window = nullptr;
  int paints = 0;
  std::wstring typed;
};

}  // namespace orvelline
