/*
 * Checks two rotating sets of 30 shared strings and two small allocators. A reference from a set
 * stays the caller's own only until 30 further calls have come round to it, and its old text is
 * not cleared then.
 */
#include "core/text/temporaries.h"

#include <algorithm>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "core/memory/array.h"

namespace orvelline {
namespace {

TEST(Temporaries, HandOutThirtyStringsInTurn) {
  cMbs& first = GetTempMbs();
  cWCStr& wideFirst = GetTempWCS();
  first.Assign("mine");
  std::set<const void*> seen{&first};
  // One string of each kind is already taken, so the loop starts at 1 and the next call returns to
  // the first.
  for (int i = 1; i < kTemporaries; ++i) {
    seen.insert(&GetTempMbs());
    GetTempWCS().Format(L"%d", i);
  }
  EXPECT_EQ(seen.size(), 30u);
  EXPECT_EQ(&GetTempMbs(), &first);
  EXPECT_STREQ(first.Text(), "mine");
  EXPECT_EQ(&GetTempWCS(), &wideFirst);
  EXPECT_EQ(wideFirst.Capacity(), 2048);
}

TEST(Temporaries, SmallBlocksComeZeroedOrNotAtAll) {
  EXPECT_EQ(AllocBytes(0, Fill::kZeros), nullptr);
  const std::unique_ptr<uint8_t[]> bytes(AllocBytes(16, Fill::kZeros));
  ASSERT_NE(bytes, nullptr);
  EXPECT_TRUE(std::all_of(bytes.get(), bytes.get() + 16, [](uint8_t b) { return b == 0; }));
  const std::unique_ptr<void*[]> pointers(AllocArray(4, Fill::kZeros));
  ASSERT_NE(pointers, nullptr);
  EXPECT_EQ(pointers[3], nullptr);
}

}  // namespace
}  // namespace orvelline
