#include "core/memory/secure_alloc.h"

#include <cerrno>
#include <cstring>

#include <gmock/gmock.h>

#include "core/memory/mem_functions.h"
#include "tests/support/heap_watch.h"

namespace orvelline {
namespace {

TEST(SecureAlloc, KeepsTheBlocksSizeInFrontOfIt) {
  void* payload = SecureAlloc(10);
  void* start = nullptr;
  uint64_t total = 0;
  EXPECT_EQ(SecureBlockInfo(payload, &start, &total), 0u);
  EXPECT_EQ(static_cast<char*>(payload) - static_cast<char*>(start), 8);
  EXPECT_EQ(total, 18u);
  EXPECT_EQ(SecureBlockInfo(nullptr, &start, &total), 0xFFFFFFFFu);
  SecureFree(payload);
  SecureFree(nullptr);

  EXPECT_EQ(SecureAlloc(UINT64_MAX - 4), nullptr);
  EXPECT_EQ(SecureAllocArray(UINT64_MAX / 2, 3), nullptr);
  auto* zeroed = static_cast<char*>(SecureAllocZeroed(5));
  EXPECT_TRUE(AllZero(zeroed, 5));
  SecureFree(zeroed);
}

TEST(SecureAlloc, ReallocKeepsWhatFitsAndTheOldBlockOnFailure) {
  auto* text = static_cast<char*>(SecureAlloc(6));
  std::memcpy(text, "hello", 6);
  EXPECT_EQ(SecureRealloc(text, 6), text);
  EXPECT_EQ(SecureRealloc(text, 99, 6), text);

  auto* shorter = static_cast<char*>(SecureRealloc(text, 3));
  EXPECT_EQ(std::string(shorter, 3), "hel");
  {
    const auto exhausted = ExhaustHeap(ThisProgram());
    EXPECT_EQ(SecureRealloc(shorter, 50), nullptr);
  }
  EXPECT_EQ(std::string(shorter, 3), "hel");
  auto* longer = static_cast<char*>(SecureRealloc(shorter, 50));
  EXPECT_EQ(std::string(longer, 3), "hel");
  SecureFree(longer);
  void* fresh = SecureRealloc(nullptr, 4);
  EXPECT_NE(fresh, nullptr);
  SecureFree(fresh);
}

TEST(SecureAlloc, TheGuardedFormGivesUpForGoodAfterOneFailure) {
  void* before = SecureAllocGuarded(1);
  EXPECT_NE(before, nullptr);
  {
    const auto exhausted = ExhaustHeap(ThisProgram(), 1000);
    EXPECT_EQ(SecureAllocGuarded(1000), nullptr);
  }
  EXPECT_EQ(g_secureAllocFailed, 1u);
  EXPECT_EQ(SecureAllocGuarded(1), nullptr);
  SecureFree(before);
}

TEST(MemFunctions, CheckedCopyLeavesTheDestinationAloneOnFailure) {
  const struct {
    bool destination, source;
    size_t room, count;
    int result;
  } cases[] = {
      {true, true, 4, 5, ERANGE},
      {false, true, 4, 4, EINVAL},
      {true, false, 4, 4, EINVAL},
      {true, true, 4, 4, 0},
  };
  for (const auto& row : cases) {
    char destination[5] = "....";
    EXPECT_EQ(MemCopyChecked(row.destination ? destination : nullptr, row.room,
                             row.source ? "abcd" : nullptr, row.count),
              row.result);
    EXPECT_STREQ(destination, row.result == 0 ? "abcd" : "....");
  }
  EXPECT_LT(MemCompare("ab", "ac", 2), 0);
  char filled[3] = {};
  EXPECT_EQ(MemSet(MemCopy(filled, "x", 1), 'y', 1), filled);
}

}  // namespace
}  // namespace orvelline
