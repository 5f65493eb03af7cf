// One thread walks the top-level windows with FindWindowExW, each step from the window before,
// while another thread makes top-level windows and destroys them, with nothing of the product in
// the process.
//
//   walk_while_destroying [--walk-on-own-desktop] [WINDOWS]
//
// The second thread makes and destroys WINDOWS windows (3,000 by default) and then the program
// ends with 0. With --walk-on-own-desktop the walk runs on a desktop of its own, among three
// windows that it made there (see own_desktop.h), the way the tests walk; the program then also
// says how many of the other thread's windows the walk met, which must be none. Wine 10's server
// takes a window out of its parent's list of children when DestroyWindow begins, and frees its
// handle only when it ends; a step of the walk that starts from such a window meanwhile makes the
// server follow the list that it was moved to, which never comes back to the list of children, and
// the server loops for ever. Every process of the prefix then waits for it. The walk's progress is
// watched from a third thread: when a step has not come back for 20 s, the program writes "a step
// of the walk has not come back for 20 s" and the window it started from. It cannot end itself
// then, since that too takes the server; whoever started it has to end the server.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <thread>

#include "tests/support/own_desktop.h"
#include "tests/support/progress.h"

int wmain(int argc, wchar_t** argv) {
  using namespace orvelline;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  const bool ownDesktop = argc > 1 && std::wcscmp(argv[1], L"--walk-on-own-desktop") == 0;
  const int windows = argc > 1 + ownDesktop ? _wtoi(argv[1 + ownDesktop]) : 3'000;

  // The first write fetches the output's handle from the server; later ones go straight out.
  std::printf("walking while %d windows come and go\n", windows);
  std::fflush(stdout);

  std::atomic<bool> done = false;
  std::atomic<bool> stepping = false;
  std::atomic<ULONGLONG> stepStart = 0;
  std::atomic<HWND> stepFrom = nullptr;
  std::atomic<long long> steps = 0;
  std::atomic<DWORD> makerThread = 0;
  std::atomic<long long> goingMet = 0;

  std::thread watch([&] {
    while (!done) {
      Sleep(500);
      if (stepping && SteadyMilliseconds() - stepStart.load() > 20'000) {
        std::printf("a step of the walk has not come back for 20 s, from window %p\n",
                    static_cast<void*>(stepFrom.load()));
        std::fflush(stdout);
        for (;;) Sleep(INFINITE);
      }
    }
  });

  std::thread maker([&] {
    makerThread = GetCurrentThreadId();
    for (int i = 0; i < windows; ++i) {
      const HWND window = CreateWindowExW(0, L"STATIC", L"going", WS_OVERLAPPED, 0, 0, 10, 10,
                                          nullptr, nullptr, nullptr, nullptr);
      if (window) DestroyWindow(window);
    }
    done = true;
  });

  const auto walk = [&] {
    HWND from = nullptr;
    while (!done) {
      stepFrom = from;
      stepStart = SteadyMilliseconds();
      stepping = true;
      from = FindWindowExW(nullptr, from, nullptr, nullptr);
      stepping = false;
      ++steps;
      if (from && GetWindowThreadProcessId(from, nullptr) == makerThread) ++goingMet;
    }
  };
  bool walked = true;
  if (ownDesktop) {
    walked = OnADesktopOfItsOwn([&] {
      HWND own[3];
      for (HWND& window : own) {
        window = CreateWindowExW(0, L"STATIC", L"staying", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                 nullptr, nullptr, nullptr);
      }
      walk();
      for (HWND window : own) DestroyWindow(window);
    });
  } else {
    walk();
  }
  maker.join();
  watch.join();
  if (!walked) {
    std::printf("no desktop of its own for the walk\n");
    return 1;
  }
  std::printf(
      "windows made and destroyed: %d, steps of the walk: %lld, of them onto those windows: "
      "%lld\n",
      windows, steps.load(), goingMet.load());
  return 0;
}
