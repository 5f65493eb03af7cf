#include "core/memory/array.h"

#include <gmock/gmock.h>

#include "tests/support/heap_watch.h"

namespace orvelline {
namespace {

using testing::ElementsAre;

std::vector<uint32_t> Elements(const U32Array& array) {
  return {array.begin(), array.end()};
}

TEST(Array, AppendsCopiesZerosAndItsOwnElements) {
  U32Array array;
  const uint32_t source[] = {7, 8};
  array.Append(source, 2);
  const uint32_t* zeros = array.Append(nullptr, 2);
  EXPECT_EQ(zeros, &array[2]);
  array.Append(array.Items(), 2);
  EXPECT_THAT(Elements(array), ElementsAre(7, 8, 0, 0, 7, 8));
  FreeU32Array(array);
  EXPECT_EQ(array.Items(), nullptr);
  EXPECT_EQ(array.Count(), 0);
}

TEST(Array, StaysAsItWasWhenAnAppendFails) {
  U32Array array;
  array.Append(nullptr, 1)[0] = 5;
  const auto exhausted = ExhaustHeap(ThisProgram(), 4000);
  for (const int count : {0, -1, 1000, INT_MAX}) EXPECT_EQ(array.Append(nullptr, count), nullptr);
  EXPECT_THAT(Elements(array), ElementsAre(5));
  EXPECT_EQ(AllocBytes(0, Fill::kZeros), nullptr);
}

}  // namespace
}  // namespace orvelline
