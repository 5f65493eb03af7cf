#include "core/memory/zero_buffer.h"

#include <gmock/gmock.h>

#include "tests/support/heap_watch.h"

namespace orvelline {
namespace {

bool IsZero(const void* block, size_t bytes) {
  return AllZero(block, bytes);
}

TEST(ZeroBuffer, ReusesABlockThatIsLargeEnoughAndZeroesItEachTime) {
  for (const uint8_t virtualMemory : {0, 1}) {
    cZeroBuffer buffer;
    buffer.useVirtualAlloc = virtualMemory;
    uint8_t* block = buffer.Reserve(64);
    ASSERT_NE(block, nullptr);
    std::fill_n(block, 64, 'x');
    EXPECT_EQ(buffer.Reserve(10), block);
    EXPECT_TRUE(IsZero(block, 64));
    EXPECT_EQ(buffer.Size(), 64);

    std::fill_n(block, 64, 'x');
    uint8_t* larger = buffer.Reserve(100);
    ASSERT_NE(larger, nullptr);
    EXPECT_TRUE(IsZero(larger, 100));
    EXPECT_EQ(buffer.Size(), 100);
    buffer.Release();
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.useVirtualAlloc, virtualMemory);
  }
}

TEST(ZeroBuffer, CountsWideCharacters) {
  cZeroBuffer buffer;
  wchar_t* text = buffer.ReserveW(3);
  wcscpy_s(text, 3, L"ab");
  EXPECT_EQ(buffer.ReserveW(3), text);
  EXPECT_EQ(text[0], L'\0');
  EXPECT_EQ(buffer.Size(), 3);
}

TEST(ZeroBuffer, AFailedReservationLeavesItEmpty) {
  cZeroBuffer heap;
  heap.Reserve(8);
  {
    const auto exhausted = ExhaustHeap(ThisProgram(), 100);
    EXPECT_EQ(heap.Reserve(100), nullptr);
  }
  EXPECT_EQ(heap.Data(), nullptr);
  EXPECT_EQ(heap.Size(), 0);

  cZeroBuffer pages;
  pages.useVirtualAlloc = 1;
  const auto failing = PATCH_IMPORT(ThisProgram(), VirtualAlloc,
                                    [](void*, SIZE_T, DWORD, DWORD) -> void* { return nullptr; });
  EXPECT_EQ(pages.ReserveW(10), nullptr);
  EXPECT_EQ(pages.Size(), 0);

  EXPECT_EQ(heap.Reserve(-1), nullptr);
  EXPECT_EQ(heap.Reserve(0), nullptr);
}

}  // namespace
}  // namespace orvelline
