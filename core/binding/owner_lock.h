// cOwnerLock, the recursive lock of the library's bindings, which records who holds it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <source_location>

namespace orvelline {

// A critical section with a record of its present owner: the method's name, the source line of
// its entry and the thread. The record is written for whoever reads the process's memory in a
// debugger or a dump; no code of the library reads it.
//
// A lock is built ready. Entering one whose readiness word has not been set yet (entered before or
// during its own initialisation) yields the processor a bounded number of times and then takes
// the lock as ready. A deleted lock is never entered.
struct cOwnerLock {
  static constexpr uint32_t kInitialising = 0x5EDD;
  static constexpr uint32_t kReady = 0x5EAA;
  static constexpr uint32_t kNoThread = 0xFFFFFFFF;

  class Guard;

  cOwnerLock() { Init(); }
  cOwnerLock(const cOwnerLock&) = delete;
  cOwnerLock& operator=(const cOwnerLock&) = delete;
  ~cOwnerLock() {
    if (!deleted) Delete();
  }

  // Makes whatever the structure holds into a ready, free lock.
  void Init();
  // `owner` is a static literal, kept by address. False, with nothing entered, for a deleted lock.
  bool Enter(const wchar_t* owner, int line);
  // The owner record is cleared when the last nested entry leaves; the thread id stays.
  void Leave();
  void Delete();

  CRITICAL_SECTION criticalSection;
  uint32_t state;
  uint8_t deleted;
  int32_t depth;
  const wchar_t* ownerFunction;
  int32_t ownerLine;
  uint32_t ownerThreadId;

 private:
  void WaitUntilReady();
};

// Holds a lock for one scope, also while an exception passes. The owner record gets the line on
// which the guard is made.
class cOwnerLock::Guard {
 public:
  Guard(cOwnerLock& lock, const wchar_t* owner,
        std::source_location where = std::source_location::current())
      : held(lock.Enter(owner, static_cast<int>(where.line())) ? &lock : nullptr) {}
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  ~Guard() {
    if (held) held->Leave();
  }

 private:
  cOwnerLock* held;
};

}  // namespace orvelline
