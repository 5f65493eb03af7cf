// A deterministic byte generator: a seed stretched into any number of bytes by hashing a 160-bit
// counter with SHA-1. With counter0 = SHA-1(seed), block k of the plain generator is
// SHA-1(counter0 + k). The mixed generator hashes the seed into the counter again after each block.
#pragma once

#include <cstdint>

#include "core/hash/sha1.h"

namespace orvelline {

struct ShaRngState {
  uint8_t counter[kSha1DigestBytes];  // most significant byte first
  uint8_t output[kSha1DigestBytes];   // the present block
  uint32_t available;  // the last `available` bytes of `output` have not been handed out
};

// A reset state, in a block that is wiped when it is freed. 1 when the heap is exhausted.
int ShaRngAlloc(ShaRngState** state);
// Wipes and frees the state, and sets the pointer to null. Null is accepted.
void ShaRngFree(ShaRngState** state);

void ShaRngReset(ShaRngState* state);
// Resets, and makes the counter the digest of the seed; the first read computes a block.
void ShaRngSeed(ShaRngState* state, const void* seed, uint32_t seedLength);
// The counter becomes the digest of itself followed by the seed.
void ShaRngMix(ShaRngState* state, const void* seed, uint32_t seedLength);
// Hashes the counter into the output, then counts it up by one.
void ShaRngNextBlock(ShaRngState* state);
// Hands out the next bytes, in block order; a block is never used twice.
void ShaRngRead(ShaRngState* state, void* output, uint32_t count);
// Seeds, then reads as ShaRngRead does, mixing the seed in after every new block.
void ShaRngReadMixed(ShaRngState* state, void* output, uint32_t count, const void* seed,
                     uint32_t seedLength);

// One-shot forms over a state of their own. 1 when the heap is exhausted.
int ShaRngGenerate(void* output, uint32_t count, const void* seed, uint32_t seedLength);
int ShaRngGenerateMixed(void* output, uint32_t count, const void* seed, uint32_t seedLength);

}  // namespace orvelline
