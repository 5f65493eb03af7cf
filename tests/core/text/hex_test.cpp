#include "core/text/hex.h"

#include <gmock/gmock.h>

#include "tests/support/fenced_buffer.h"

namespace orvelline {
namespace {

using namespace std::literals;

template <class Char>
std::string ReadHex(const Char* text) {
  std::string bytes(HexToBytes(nullptr, 0, text), '?');
  HexToBytes(bytes.data(), static_cast<int>(bytes.size()), text);
  return bytes;
}

TEST(Hex, WritesOnlyWholeGroups) {
  FencedBuffer fence;
  wchar_t* out = fence.Room<wchar_t>(9).data();
  EXPECT_EQ(BytesToHexW(out, 9, "\x0A\xFF\x01", 3, L' '), 2);
  EXPECT_STREQ(out, L"0A FF ");
  char* tight = fence.Room<char>(5).data();
  EXPECT_EQ(BytesToHexA(tight, 5, "\x0A\xFF", 2, 0), 2);
  EXPECT_STREQ(tight, "0AFF");
}

TEST(Hex, ReadsUpToTheFirstThingThatIsNoPair) {
  EXPECT_EQ(ReadHex("0a 1B\r\n2c"), "\x0A\x1B\x2C");
  EXPECT_EQ(ReadHex(R"(\x41\x42)"), "AB");
  EXPECT_EQ(ReadHex("0g"), "");
  EXPECT_EQ(ReadHex("123"), "\x12");
  EXPECT_EQ(ReadHex(L"41 42\n43"), "AB");
  EXPECT_EQ(ReadHex(LR"(41\x42)"), "A");
}

TEST(Hex, ABackslashBeforeTheTerminatorEndsTheWalk) {
  EXPECT_EQ(ReadHex("41\\\0"
                    "42"),
            "A");
}

TEST(Hex, StaysInsideRandomInputAndASmallOutput) {
  std::mt19937 random(1);
  FencedBuffer input, output;
  for (int round = 0; round < 20'000; ++round) {
    const std::string text = RandomText(random, "01aF\\ \nx\xE9"sv, 12);
    const int count = HexToBytesA(output.Room<char>(2).data(), 2, input.PlaceText(text));
    ASSERT_LE(2 * count, std::ssize(text));
    const std::wstring wide(text.begin(), text.end());
    ASSERT_LE(HexToBytesW(output.Room<char>(2).data(), 2, input.PlaceText(wide)), count);
  }
}

}  // namespace
}  // namespace orvelline
