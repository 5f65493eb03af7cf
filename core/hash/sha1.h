// SHA-1 (FIPS 180-4), with its contexts in blocks that are wiped when they are freed.
#pragma once

#include <cstdint>

namespace orvelline {

inline constexpr int kSha1DigestBytes = 20;
inline constexpr int kSha1BlockBytes = 64;

struct Sha1Context {
  uint32_t h[5];      // the chaining state, in native word order
  uint32_t countLow;  // bytes hashed so far
  uint32_t countHigh;
  uint8_t block[kSha1BlockBytes];  // the input that does not yet fill a block
};

// The functions with a result give 0 for success and 1 when the heap is exhausted.

// A context that still has to be initialised.
int Sha1Alloc(Sha1Context** context);
// Wipes and frees the context, and sets the pointer to null. Null is accepted.
int Sha1Free(Sha1Context** context);

int Sha1Init(Sha1Context* context);
int Sha1Update(Sha1Context* context, const void* bytes, uint32_t length);
// Completes the message; the context must be initialised again before it is reused.
int Sha1Final(Sha1Context* context, uint8_t (&digest)[kSha1DigestBytes]);
// The digest of one message. A negative length fails.
int Sha1Buffer(const void* bytes, int32_t length, uint8_t (&digest)[kSha1DigestBytes]);

// Compresses one block into the state without counting its bytes as message.
int Sha1Block(Sha1Context* context, const uint8_t (&block)[kSha1BlockBytes]);
// The compression function, over 16 message words in native order.
void Sha1Transform(uint32_t (&state)[5], const uint32_t (&words)[16]);
// Reverses the byte order of each word in place.
void ByteSwap32Array(uint32_t* words, int count);
// The state as a digest: each word with its most significant byte first.
void Sha1StoreDigest(const Sha1Context* context, uint8_t (&digest)[kSha1DigestBytes]);

}  // namespace orvelline
