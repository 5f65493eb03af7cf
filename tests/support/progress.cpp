#include "tests/support/progress.h"

#include <atomic>

namespace orvelline {
namespace {

std::atomic<ULONGLONG> lastSign = 0;

}  // namespace

void StillGoing() {
  lastSign.store(GetTickCount64(), std::memory_order_relaxed);
}

ULONGLONG LastSignOfProgress() {
  return lastSign.load(std::memory_order_relaxed);
}

bool PastLimit(ULONGLONG sign, ULONGLONG now, ULONGLONG limit) {
  return now > sign + limit;
}

}  // namespace orvelline
