#include "core/memory/mem_buffer.h"

#include <string>

#include <gmock/gmock.h>

#include "tests/support/import_patch.h"

namespace orvelline {
namespace {

using namespace std::literals;

// The whole block, also what lies beyond the bytes in use.
std::string Block(const cMemBuffer& buffer) {
  return {reinterpret_cast<const char*>(buffer.Data()), static_cast<size_t>(buffer.Capacity())};
}

std::string InUse(const cMemBuffer& buffer) {
  return Block(buffer).substr(0, buffer.Size());
}

[[nodiscard]] auto FailGlobalAlloc() {
  return PATCH_IMPORT(ThisProgram(), GlobalAlloc, [](UINT, SIZE_T) -> HGLOBAL { return nullptr; });
}

TEST(MemBuffer, ResizeAsksForRoomOrCutsAndZeroesTheTail) {
  cMemBuffer buffer;
  EXPECT_NE(buffer.Resize(100), nullptr);
  EXPECT_EQ(buffer.Size(), 0);
  EXPECT_EQ(Block(buffer), std::string(100, '\0'));

  buffer.Assign(std::string(50, 'x').data(), 50);
  const uint8_t* block = buffer.Resize(10);
  EXPECT_EQ(buffer.Capacity(), 50);
  EXPECT_EQ(Block(buffer), std::string(10, 'x') + std::string(40, '\0'));
  EXPECT_EQ(buffer.Resize(30), block);
  EXPECT_EQ(buffer.Size(), 10);

  EXPECT_NE(buffer.Resize(80), block);
  EXPECT_EQ(Block(buffer), std::string(10, 'x') + std::string(70, '\0'));
  EXPECT_EQ(buffer.Resize(-1), nullptr);
  EXPECT_EQ(buffer.Capacity(), 80);
}

TEST(MemBuffer, AppendGrowsExactlyAndReusesTheBlockAfterClearing) {
  cMemBuffer buffer;
  EXPECT_EQ(buffer.Append("abcd", 4), 4u);
  EXPECT_EQ(buffer.Append(nullptr, 4), 4u);
  EXPECT_EQ(buffer.Capacity(), 8);
  EXPECT_EQ(InUse(buffer), "abcd\0\0\0\0"s);

  const uint8_t* block = buffer.Data();
  EXPECT_EQ(buffer.Append("xy", 2, true), 2u);
  EXPECT_EQ(buffer.Data(), block);
  EXPECT_EQ(Block(buffer), "xy\0\0\0\0\0\0"s);

  // From its own bytes, also when that moves the block.
  EXPECT_EQ(buffer.Append(buffer.Data(), 2, true), 2u);
  EXPECT_EQ(InUse(buffer), "xy");
  buffer.Resize(2);
  EXPECT_EQ(buffer.Append(buffer.Data(), 2), 2u);
  EXPECT_EQ(InUse(buffer), "xyxy");

  uint8_t* appended = buffer.AppendSpace("!", 1);
  EXPECT_EQ(appended, buffer.Data() + 4);
  EXPECT_EQ(buffer.AppendByte('?'), 1);
  EXPECT_EQ(InUse(buffer), "xyxy!?");
}

TEST(MemBuffer, AFailedGrowthKeepsTheContent) {
  cMemBuffer buffer;
  buffer.Assign("kept", 4);
  {
    const auto failing = FailGlobalAlloc();
    EXPECT_EQ(buffer.Append("more", 4), 0u);
    EXPECT_EQ(buffer.Resize(100), nullptr);
    EXPECT_EQ(buffer.AppendSpace(nullptr, 1), nullptr);
    EXPECT_FALSE(AppendWideAsMultiByte(CP_UTF8, buffer, L"more", 4));
  }
  EXPECT_EQ(buffer.Append(nullptr, UINT32_MAX), 0u);
  EXPECT_EQ(InUse(buffer), "kept");
  EXPECT_EQ(buffer.Capacity(), 4);
}

TEST(MemBuffer, AllocAssignFreeEqualAndSwap) {
  cMemBuffer a, b;
  EXPECT_NE(a.Assign("same", 4), nullptr);
  b.Assign("same", 4);
  EXPECT_TRUE(a.Equal(b));
  b.Resize(3);
  EXPECT_FALSE(a.Equal(b));
  a.Swap(b);
  EXPECT_EQ(InUse(a), "sam");
  EXPECT_EQ(InUse(b), "same");

  EXPECT_EQ(a.Alloc(0), nullptr);
  EXPECT_EQ(a.Data(), nullptr);
  EXPECT_EQ(a.Capacity(), 0);
  EXPECT_TRUE(a.Equal(cMemBuffer()));
  b.Clear();
  EXPECT_EQ(b.Size(), 0);
  EXPECT_EQ(Block(b), std::string(4, '\0'));
}

TEST(MemBuffer, AppendCheckedRefusesABufferWithoutItsTag) {
  static_assert(std::is_standard_layout_v<cMemBuffer>);
  cMemBuffer buffer;
  EXPECT_EQ(buffer.Tag(), cMemBufferTag);
  EXPECT_EQ(std::memcmp(&buffer, "ptb", 4), 0);
  EXPECT_EQ(buffer.AppendChecked("ab", 2), 2u);
  // What a stray write over the buffer would leave.
  reinterpret_cast<uint32_t&>(buffer) = 0x12345678;
  EXPECT_EQ(buffer.AppendChecked("cd", 2), 0u);
  EXPECT_EQ(InUse(buffer), "ab");
}

TEST(MemBuffer, SetSwappedExchangesTheBytesOfEachPair) {
  const struct {
    std::string source, swapped;
  } cases[] = {
      {"A\0B\0"s, "\0A\0B"s},
      {"x", "\0"s},
      {"\x01\x02\x03", "\x02\x01\0"s},
  };
  cMemBuffer buffer;
  for (const auto& [source, swapped] : cases) {
    EXPECT_TRUE(buffer.SetSwapped(source.data(), static_cast<int>(source.size())));
    EXPECT_EQ(InUse(buffer), swapped);
  }
  EXPECT_FALSE(buffer.SetSwapped("ab", 0));
  EXPECT_EQ(buffer.Data(), nullptr);
}

TEST(MemBuffer, ReplacesItsContentWithAPartOfItself) {
  cMemBuffer buffer;
  const auto own = [&](int offset) { return buffer.Data() + offset; };
  buffer.Assign("xyzA\0B\0", 7);
  EXPECT_NE(buffer.Assign(own(3), 4), nullptr);
  EXPECT_EQ(InUse(buffer), "A\0B\0"s);
  EXPECT_TRUE(buffer.SetSwapped(own(0), buffer.Size()));
  EXPECT_EQ(InUse(buffer), "\0A\0B"s);
  buffer.Assign("-a\xE9", 4);
  EXPECT_TRUE(buffer.SetWideFromAnsi(reinterpret_cast<const char*>(own(1)), -1));
  EXPECT_EQ(InUse(buffer), "a\0\xE9\0\0\0"s);
}

TEST(MemBuffer, ConvertsBetweenCodePages) {
  cMemBuffer buffer;
  EXPECT_TRUE(buffer.SetWideFromAnsi("a\xE9", -1));
  EXPECT_EQ(InUse(buffer), "a\0\xE9\0\0\0"s);
  EXPECT_TRUE(buffer.SetWideFromAnsi("ignored", 0));
  EXPECT_EQ(buffer.Size(), 6);

  buffer.Resize(2);
  EXPECT_TRUE(buffer.AppendWideFromUtf8("\xD0\x96", 2));
  EXPECT_EQ(InUse(buffer), "a\0\x16\x04"s);

  EXPECT_TRUE(AppendWideAsMultiByte(CP_UTF8, buffer, L"\u0416", -1));
  EXPECT_EQ(InUse(buffer), "a\0\x16\x04\xD0\x96\0"s);
  EXPECT_FALSE(AppendWideAsMultiByte(12345, buffer, L"x", 1));
  EXPECT_EQ(buffer.Size(), 7);
}

}  // namespace
}  // namespace orvelline
