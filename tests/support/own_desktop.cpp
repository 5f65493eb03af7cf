#include "tests/support/own_desktop.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

namespace orvelline {

bool OnADesktopOfItsOwn(const std::function<void()>& action) {
  static std::atomic<unsigned> serial = 0;
  const std::wstring name =
      L"Own desktop " + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(++serial);
  const HDESK desktop = CreateDesktopW(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  if (!desktop) return false;
  bool taken = false;
  // A thread can change its desktop only while it has no windows, so the action gets a new one.
  std::thread([&] {
    taken = SetThreadDesktop(desktop) != FALSE;
    if (taken) action();
  }).join();
  CloseDesktop(desktop);
  return taken;
}

}  // namespace orvelline
