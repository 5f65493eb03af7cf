#include "core/binding/owner_lock.h"

#include <cstring>
#include <new>
#include <ostream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/import_patch.h"

namespace orvelline {
namespace {

TEST(OwnerLock, InitMakesGarbageIntoAReadyFreeLock) {
  alignas(cOwnerLock) unsigned char storage[sizeof(cOwnerLock)];
  std::memset(storage, 0xCD, sizeof storage);
  auto* lock = new (storage) cOwnerLock;
  EXPECT_EQ(lock->state, cOwnerLock::kReady);
  EXPECT_EQ(lock->deleted, 0);
  EXPECT_EQ(lock->depth, 0);
  EXPECT_EQ(lock->ownerFunction, nullptr);
  EXPECT_EQ(lock->ownerLine, 0);
  EXPECT_EQ(lock->ownerThreadId, cOwnerLock::kNoThread);
  lock->~cOwnerLock();
}

TEST(OwnerLock, RecordsTheInnermostEntryAndClearsItWhenTheLastLeaves) {
  cOwnerLock lock;
  const wchar_t* const outer = L"Outer";
  const wchar_t* const inner = L"Inner";
  {
    const int outerLine = __LINE__ + 1;
    const cOwnerLock::Guard first(lock, outer);
    EXPECT_EQ(lock.ownerFunction, outer);
    EXPECT_EQ(lock.ownerLine, outerLine);
    {
      const int innerLine = __LINE__ + 1;
      const cOwnerLock::Guard second(lock, inner);
      EXPECT_EQ(lock.depth, 2);
      EXPECT_EQ(lock.ownerFunction, inner);
      EXPECT_EQ(lock.ownerLine, innerLine);
    }
    // Leaving does not bring back the outer entry's record.
    EXPECT_EQ(lock.depth, 1);
    EXPECT_EQ(lock.ownerFunction, inner);
  }
  EXPECT_EQ(lock.depth, 0);
  EXPECT_EQ(lock.ownerFunction, nullptr);
  EXPECT_EQ(lock.ownerLine, 0);
  EXPECT_EQ(lock.ownerThreadId, GetCurrentThreadId());
}

TEST(OwnerLock, IsLeftWhenAnExceptionPassesTheGuard) {
  cOwnerLock lock;
  try {
    const cOwnerLock::Guard guard(lock, L"Thrower");
    throw std::runtime_error("passing through");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(lock.depth, 0);
  // Another thread can take it, so the critical section was left too.
  bool entered = false;
  std::thread([&] {
    entered = TryEnterCriticalSection(&lock.criticalSection);
    if (entered) LeaveCriticalSection(&lock.criticalSection);
  }).join();
  EXPECT_TRUE(entered);
}

TEST(OwnerLock, KeepsOutAnotherThreadWhileHeld) {
  cOwnerLock lock;
  int counter = 0;
  const auto addMany = [&] {
    for (int i = 0; i < 20000; ++i) {
      const cOwnerLock::Guard guard(lock, L"Adder");
      const int seen = counter;
      if (i % 1000 == 0) Sleep(0);
      counter = seen + 1;
    }
  };
  std::thread other(addMany);
  addMany();
  other.join();
  EXPECT_EQ(counter, 40000);
}

// Entering a lock whose readiness word is not set yet: how many times it yielded, and what it
// found in the end.
struct ReadinessCase {
  const char* name;
  int readyAfterYields;  // the state turns ready at this yield; 0 for never
  int expectedYields;
};

void PrintTo(const ReadinessCase& row, std::ostream* out) {
  *out << row.name;
}

class OwnerLockReadiness : public testing::TestWithParam<ReadinessCase> {};

TEST_P(OwnerLockReadiness, WaitsABoundedTimeThenEnters) {
  cOwnerLock lock;
  lock.state = cOwnerLock::kInitialising;
  int yields = 0;
  const auto patch = PATCH_IMPORT(ThisProgram(), Sleep, [&](DWORD milliseconds) {
    EXPECT_EQ(milliseconds, 0u);
    if (++yields == GetParam().readyAfterYields) lock.state = cOwnerLock::kReady;
  });
  ASSERT_TRUE(lock.Enter(L"Waiter", 1));
  EXPECT_EQ(yields, GetParam().expectedYields);
  EXPECT_EQ(lock.state, cOwnerLock::kReady);
  EXPECT_EQ(lock.depth, 1);
  lock.Leave();
}

INSTANTIATE_TEST_SUITE_P(, OwnerLockReadiness,
                         testing::Values(ReadinessCase{"ForcedAfterOnePass", 0, 102},
                                         ReadinessCase{"ReadyDuringTheFirstYield", 1, 1},
                                         ReadinessCase{"ReadyWhileCounting", 50, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OwnerLock, IsNeverEnteredOnceDeleted) {
  cOwnerLock lock;
  lock.Delete();
  EXPECT_EQ(lock.state, cOwnerLock::kReady);
  EXPECT_EQ(lock.deleted, 1);
  EXPECT_FALSE(lock.Enter(L"Late", 1));
  EXPECT_EQ(lock.depth, 0);
  EXPECT_EQ(lock.ownerFunction, nullptr);

  // Nor forced to ready while it waits.
  lock.state = cOwnerLock::kInitialising;
  int yields = 0;
  const auto patch = PATCH_IMPORT(ThisProgram(), Sleep, [&](DWORD) { ++yields; });
  {
    const cOwnerLock::Guard guard(lock, L"Late");
  }
  EXPECT_EQ(yields, 2);
  EXPECT_EQ(lock.state, cOwnerLock::kInitialising);
  EXPECT_EQ(lock.depth, 0);
}

}  // namespace
}  // namespace orvelline
