#include "core/hash/sha1.h"

#include <cstring>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "core/memory/secure_alloc.h"
#include "tests/support/heap_watch.h"

namespace orvelline {
namespace {

std::string Hex(const uint8_t (&digest)[kSha1DigestBytes]) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const uint8_t byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

std::string DigestOf(const std::string& message) {
  uint8_t digest[kSha1DigestBytes] = {};
  EXPECT_EQ(Sha1Buffer(message.data(), static_cast<int32_t>(message.size()), digest), 0);
  return Hex(digest);
}

struct Vector {
  const char* name;
  std::string message;
  const char* digest;
};

void PrintTo(const Vector& row, std::ostream* out) {
  *out << row.name;
}

class Sha1Vectors : public testing::TestWithParam<Vector> {};

TEST_P(Sha1Vectors, GiveTheStandardDigest) {
  EXPECT_EQ(DigestOf(GetParam().message), GetParam().digest);
}

// The published test vectors, and messages whose padding ends at the edges of a block: 55 bytes
// leave room for the length in one block, 56 do not.
INSTANTIATE_TEST_SUITE_P(
    , Sha1Vectors,
    testing::Values(
        Vector{"Empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        Vector{"Abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        Vector{"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
               "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        Vector{"ThreeBlocks",
               "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopq"
               "klmnopqrlmnopqrsmnopqrstnopqrstu",
               "a49b2446a02c645bf419f995b67091253a04a259"},
        Vector{"MillionAs", std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        Vector{"Fills55", std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        Vector{"Fills56", std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
        Vector{"Fills63", std::string(63, 'a'), "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
        Vector{"Fills64", std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
        Vector{"Fills65", std::string(65, 'a'), "11655326c708d70319be2610e8a57d9a5b959d3b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Sha1, GivesTheSameDigestWhateverThePieces) {
  std::string message;
  for (int i = 0; i < 1000; ++i) message += static_cast<char>(i * 7 + i / 13);
  const std::string whole = DigestOf(message);

  for (const uint32_t piece : {1u, 63u, 64u, 65u, 200u}) {
    Sha1Context* context = nullptr;
    ASSERT_EQ(Sha1Alloc(&context), 0);
    Sha1Init(context);
    // A piece of nothing now and then changes nothing either.
    Sha1Update(context, nullptr, 0);
    for (size_t done = 0; done < message.size(); done += piece) {
      const auto length = static_cast<uint32_t>(std::min<size_t>(piece, message.size() - done));
      Sha1Update(context, message.data() + done, length);
    }
    uint8_t digest[kSha1DigestBytes];
    Sha1Final(context, digest);
    EXPECT_EQ(Hex(digest), whole) << "in pieces of " << piece;
    EXPECT_EQ(context->countLow, message.size());
    Sha1Free(&context);
    EXPECT_EQ(context, nullptr);
  }
}

TEST(Sha1, CompressesABlockWithoutCountingIt) {
  // "abc" padded by hand: the marker, zeros and the length of 24 bits.
  uint8_t block[kSha1BlockBytes] = {'a', 'b', 'c', 0x80};
  block[63] = 24;
  Sha1Context context;
  Sha1Init(&context);
  Sha1Block(&context, block);
  EXPECT_EQ(context.countLow, 0u);
  uint8_t digest[kSha1DigestBytes];
  Sha1StoreDigest(&context, digest);
  EXPECT_EQ(Hex(digest), "a9993e364706816aba3e25717850c26c9cd0d89d");

  uint32_t words[2] = {0x01020304, 0xA0B0C0D0};
  ByteSwap32Array(words, 2);
  EXPECT_EQ(words[0], 0x04030201u);
  EXPECT_EQ(words[1], 0xD0C0B0A0u);
}

TEST(Sha1, FailsWithoutMemoryOrWithANegativeLength) {
  uint8_t digest[kSha1DigestBytes] = {};
  EXPECT_EQ(Sha1Buffer("abc", -1, digest), 1);
  Sha1Context* context = nullptr;
  {
    const auto exhausted = ExhaustHeap(ThisProgram());
    EXPECT_EQ(Sha1Buffer("abc", 3, digest), 1);
    EXPECT_EQ(Sha1Alloc(&context), 1);
  }
  EXPECT_EQ(context, nullptr);
  EXPECT_EQ(Hex(digest), std::string(40, '0'));
}

TEST(Sha1, WipesAContextWhenItIsFreed) {
  Sha1Context* context = nullptr;
  ASSERT_EQ(Sha1Alloc(&context), 0);
  Sha1Init(context);
  Sha1Update(context, "secret", 6);
  void* block = nullptr;
  SecureBlockInfo(context, &block);
  EXPECT_EQ(WipedWhenFreed(block, [&] { Sha1Free(&context); }), true);
  EXPECT_EQ(context, nullptr);
}

}  // namespace
}  // namespace orvelline
