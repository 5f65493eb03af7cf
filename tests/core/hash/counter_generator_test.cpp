#include "core/hash/counter_generator.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/memory/secure_alloc.h"
#include "tests/support/heap_watch.h"

namespace orvelline {
namespace {

using Block = std::vector<uint8_t>;

constexpr char kSeed[] = "seed of the generator";
constexpr uint32_t kSeedLength = sizeof kSeed - 1;

Block Sha1(const Block& message) {
  uint8_t digest[kSha1DigestBytes];
  EXPECT_EQ(Sha1Buffer(message.data(), static_cast<int32_t>(message.size()), digest), 0);
  return {std::begin(digest), std::end(digest)};
}

Block Sha1(const void* bytes, size_t length) {
  const auto* first = static_cast<const uint8_t*>(bytes);
  return Sha1(Block(first, first + length));
}

// The counter as a 160-bit big-endian number, plus one.
Block PlusOne(Block counter) {
  for (size_t i = counter.size(); i-- > 0 && ++counter[i] == 0;) {
  }
  return counter;
}

Block Concatenate(Block first, const void* second, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(second);
  first.insert(first.end(), bytes, bytes + length);
  return first;
}

Block Read(ShaRngState* state, uint32_t count) {
  Block bytes(count);
  ShaRngRead(state, bytes.data(), count);
  return bytes;
}

class Generator : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ShaRngAlloc(&state), 0);
    ShaRngSeed(state, kSeed, kSeedLength);
  }
  void TearDown() override { ShaRngFree(&state); }

  ShaRngState* state = nullptr;
};

TEST_F(Generator, HashesTheCounterBlockByBlock) {
  const Block counter = Sha1(kSeed, kSeedLength);
  EXPECT_EQ(Block(state->counter, state->counter + kSha1DigestBytes), counter);
  EXPECT_EQ(state->available, 0u);

  // A read of nothing computes nothing.
  EXPECT_TRUE(Read(state, 0).empty());
  EXPECT_EQ(state->available, 0u);
  EXPECT_EQ(Block(state->output, state->output + kSha1DigestBytes), Block(kSha1DigestBytes, 0));

  EXPECT_EQ(Read(state, 20), Sha1(counter));
  EXPECT_EQ(Read(state, 20), Sha1(PlusOne(counter)));
}

TEST_F(Generator, HandsOutTheSameBytesInAnyPieces) {
  ShaRngState* other = nullptr;
  ASSERT_EQ(ShaRngAlloc(&other), 0);
  ShaRngSeed(other, kSeed, kSeedLength);

  Block pieces = Read(other, 7);
  for (const uint32_t count : {13u, 1u, 45u, 20u, 0u, 3u}) {
    const Block piece = Read(other, count);
    pieces.insert(pieces.end(), piece.begin(), piece.end());
  }
  ShaRngFree(&other);
  EXPECT_EQ(pieces, Read(state, static_cast<uint32_t>(pieces.size())));

  Block generated(pieces.size());
  EXPECT_EQ(
      ShaRngGenerate(generated.data(), static_cast<uint32_t>(generated.size()), kSeed, kSeedLength),
      0);
  EXPECT_EQ(generated, pieces);
}

TEST_F(Generator, CarriesThroughTheWholeCounter) {
  std::memset(state->counter, 0, sizeof state->counter);
  state->counter[18] = 0x41;
  state->counter[19] = 0xFF;
  ShaRngNextBlock(state);
  EXPECT_EQ(state->counter[19], 0x00);
  EXPECT_EQ(state->counter[18], 0x42);
  EXPECT_EQ(state->available, 20u);

  std::memset(state->counter, 0xFF, sizeof state->counter);
  ShaRngNextBlock(state);
  EXPECT_EQ(Block(state->counter, state->counter + kSha1DigestBytes), Block(kSha1DigestBytes, 0));
  EXPECT_EQ(Block(state->output, state->output + kSha1DigestBytes),
            Sha1(Block(kSha1DigestBytes, 0xFF)));
}

TEST_F(Generator, MixesTheSeedBackInAfterEachBlock) {
  Block mixed(50);
  ShaRngReadMixed(state, mixed.data(), 50, kSeed, kSeedLength);

  Block counter = Sha1(kSeed, kSeedLength);
  Block expected;
  for (int block = 0; block < 3; ++block) {
    const Block output = Sha1(counter);
    expected.insert(expected.end(), output.begin(), output.end());
    counter = Sha1(Concatenate(PlusOne(counter), kSeed, kSeedLength));
  }
  expected.resize(50);
  EXPECT_EQ(mixed, expected);

  Block generated(50);
  EXPECT_EQ(ShaRngGenerateMixed(generated.data(), 50, kSeed, kSeedLength), 0);
  EXPECT_EQ(generated, expected);
}

TEST(GeneratorMemory, FailsWithoutMemoryAndWipesItsState) {
  ShaRngState* state = nullptr;
  ASSERT_EQ(ShaRngAlloc(&state), 0);
  ShaRngSeed(state, kSeed, kSeedLength);
  void* block = nullptr;
  SecureBlockInfo(state, &block);
  EXPECT_EQ(WipedWhenFreed(block, [&] { ShaRngFree(&state); }), true);
  EXPECT_EQ(state, nullptr);

  uint8_t output[4] = {1, 2, 3, 4};
  const auto exhausted = ExhaustHeap(ThisProgram());
  EXPECT_EQ(ShaRngAlloc(&state), 1);
  EXPECT_EQ(ShaRngGenerate(output, 4, kSeed, kSeedLength), 1);
  EXPECT_EQ(ShaRngGenerateMixed(output, 4, kSeed, kSeedLength), 1);
  EXPECT_EQ(output[0], 1);
}

}  // namespace
}  // namespace orvelline
