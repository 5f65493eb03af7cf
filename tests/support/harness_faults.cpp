// Tests that fail the hard way, run one at a time by the test of the harness that ends them.
#include <windows.h>

#include <thread>

#include <gtest/gtest.h>

#include "tests/support/import_patch.h"
#include "tests/support/progress.h"

namespace orvelline {
namespace {

// Kept out of line, so that each has a frame of its own.
[[gnu::noinline]] void WaitForEver(HANDLE never) {
  WaitForSingleObject(never, INFINITE);
}

[[gnu::noinline]] void WriteThroughNull(int* target) {
  *static_cast<volatile int*>(target) = 1;
}

// The thread beside the test's own holds the heap's lock and the loader's, as a thread stuck
// inside either would, so that the report of the hang must do without both.
TEST(Faults, Hang) {
  const HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const HANDLE locked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  using LockLoader = LONG(NTAPI*)(ULONG flags, ULONG * state, ULONG_PTR * cookie);
  const auto lockLoader = reinterpret_cast<LockLoader>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "LdrLockLoaderLock")));
  ASSERT_NE(lockLoader, nullptr);
  std::thread beside([&] {
    ULONG_PTR cookie = 0;
    lockLoader(0, nullptr, &cookie);
    HeapLock(GetProcessHeap());
    SetEvent(locked);
    WaitForEver(never);
  });
  WaitForSingleObject(locked, INFINITE);
  WaitForEver(never);
  beside.join();
}

// Hangs with the tick count standing still, as it does under Wine while Wine's server hangs: the
// server is what moves it on.
TEST(Faults, HangWhileTheTickCountStandsStill) {
  const ULONGLONG stopped = GetTickCount64();
  const auto still = PATCH_IMPORT(ThisProgram(), GetTickCount64, [stopped] { return stopped; });
  const HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  WaitForEver(never);
}

// Runs for five seconds, more than the limit that the harness's test sets, saying all the while
// that it is still going.
TEST(Faults, SlowButGoing) {
  for (int step = 0; step < 20; ++step) {
    Sleep(250);
    StillGoing();
  }
}

TEST(Faults, Crash) {
  int* volatile nowhere = nullptr;
  WriteThroughNull(nowhere);
}

}  // namespace
}  // namespace orvelline
