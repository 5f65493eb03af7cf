/*
 * Keeps the time of the last sign of progress in one atomic, which threads may write and read
 * without a lock.
 */
#include "tests/support/progress.h"

#include <atomic>

namespace orvelline {
namespace {

std::atomic<ULONGLONG> lastSign = 0;

}  // namespace

ULONGLONG SteadyMilliseconds() {
  static const ULONGLONG perSecond = [] {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return static_cast<ULONGLONG>(frequency.QuadPart);
  }();
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const auto counts = static_cast<ULONGLONG>(now.QuadPart);
  // Whole seconds and remainder are scaled apart, so that large counts do not overflow: 25 counts
  // at 10 per second give 2000 + 500.
  return counts / perSecond * 1000 + counts % perSecond * 1000 / perSecond;
}

void StillGoing() {
  lastSign.store(SteadyMilliseconds(), std::memory_order_relaxed);
}

ULONGLONG LastSignOfProgress() {
  return lastSign.load(std::memory_order_relaxed);
}

bool PastLimit(ULONGLONG sign, ULONGLONG now, ULONGLONG limit) {
  return now > sign + limit;
}

}  // namespace orvelline
