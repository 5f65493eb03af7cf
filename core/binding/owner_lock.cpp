#include "core/binding/owner_lock.h"

namespace orvelline {
namespace {

// How many times one pass of the readiness wait yields before it takes the lock as ready.
constexpr int kYieldsBeforeForcing = 100;

}  // namespace

void cOwnerLock::Init() {
  state = kInitialising;
  deleted = 0;
  ownerFunction = nullptr;
  ownerLine = 0;
  ownerThreadId = kNoThread;
  InitializeCriticalSection(&criticalSection);
  depth = 0;
  state = kReady;
}

void cOwnerLock::WaitUntilReady() {
  // A pass yields at most 1 + 101 times; the second pass starts from a fresh reading.
  for (int pass = 0; pass < 2; ++pass) {
    if (state == kReady) continue;
    Sleep(0);
    if (deleted) continue;
    for (int yields = 0;; ++yields) {
      if (state == kReady) break;
      if (yields > kYieldsBeforeForcing) {
        state = kReady;
        break;
      }
      Sleep(0);
      if (deleted) break;
    }
  }
}

bool cOwnerLock::Enter(const wchar_t* owner, int line) {
  WaitUntilReady();
  // Its critical section is gone: entering it would touch freed memory.
  if (deleted) return false;
  EnterCriticalSection(&criticalSection);
  ++depth;
  ownerFunction = owner;
  ownerLine = line;
  ownerThreadId = GetCurrentThreadId();
  return true;
}

void cOwnerLock::Leave() {
  if (--depth < 1) {
    ownerFunction = nullptr;
    ownerLine = 0;
  }
  LeaveCriticalSection(&criticalSection);
}

void cOwnerLock::Delete() {
  DeleteCriticalSection(&criticalSection);
  deleted = 1;
}

}  // namespace orvelline
