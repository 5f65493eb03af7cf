// Tests that fail the hard way, run one at a time by the test of the harness that ends them.
#include <windows.h>

#include <thread>

#include <gtest/gtest.h>

namespace orvelline {
namespace {

// Kept out of line, so that each has a frame of its own.
[[gnu::noinline]] void WaitForEver(HANDLE never) {
  WaitForSingleObject(never, INFINITE);
}

[[gnu::noinline]] void WriteThroughNull(int* target) {
  *static_cast<volatile int*>(target) = 1;
}

TEST(Faults, Hang) {
  const HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread beside([never] { WaitForEver(never); });
  WaitForEver(never);
  beside.join();
}

TEST(Faults, Crash) {
  int* volatile nowhere = nullptr;
  WriteThroughNull(nowhere);
}

}  // namespace
}  // namespace orvelline
