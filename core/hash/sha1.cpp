#include "core/hash/sha1.h"

#include <bit>
#include <cstring>

#include "core/memory/secure_alloc.h"
#include "core/memory/wipe.h"

namespace orvelline {
namespace {

constexpr uint32_t kInitialState[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
constexpr int kLengthOffset = kSha1BlockBytes - 8;

// The message words of a block are big-endian.
void CompressBlock(Sha1Context* context) {
  uint32_t words[16];
  std::memcpy(words, context->block, sizeof words);
  if constexpr (std::endian::native == std::endian::little) ByteSwap32Array(words, 16);
  Sha1Transform(context->h, words);
  WipeMemory(words, sizeof words);
}

void StoreBigEndian(uint32_t value, uint8_t* bytes) {
  bytes[0] = static_cast<uint8_t>(value >> 24);
  bytes[1] = static_cast<uint8_t>(value >> 16);
  bytes[2] = static_cast<uint8_t>(value >> 8);
  bytes[3] = static_cast<uint8_t>(value);
}

}  // namespace

int Sha1Alloc(Sha1Context** context) {
  *context = static_cast<Sha1Context*>(SecureAlloc(sizeof(Sha1Context)));
  return *context ? 0 : 1;
}

int Sha1Free(Sha1Context** context) {
  SecureFree(*context);
  *context = nullptr;
  return 0;
}

int Sha1Init(Sha1Context* context) {
  std::memcpy(context->h, kInitialState, sizeof kInitialState);
  context->countLow = 0;
  context->countHigh = 0;
  return 0;
}

int Sha1Update(Sha1Context* context, const void* bytes, uint32_t length) {
  const auto* input = static_cast<const uint8_t*>(bytes);
  const uint32_t held = context->countLow % kSha1BlockBytes;
  context->countLow += length;
  if (context->countLow < length) ++context->countHigh;

  if (held) {
    const uint32_t room = kSha1BlockBytes - held;
    if (length < room) {
      std::memcpy(context->block + held, input, length);
      return 0;
    }
    std::memcpy(context->block + held, input, room);
    CompressBlock(context);
    input += room;
    length -= room;
  }
  for (; length >= kSha1BlockBytes; input += kSha1BlockBytes, length -= kSha1BlockBytes) {
    std::memcpy(context->block, input, kSha1BlockBytes);
    CompressBlock(context);
  }
  if (length) std::memcpy(context->block, input, length);
  return 0;
}

int Sha1Final(Sha1Context* context, uint8_t (&digest)[kSha1DigestBytes]) {
  uint32_t used = context->countLow % kSha1BlockBytes;
  context->block[used++] = 0x80;
  if (used > kLengthOffset) {
    std::memset(context->block + used, 0, kSha1BlockBytes - used);
    CompressBlock(context);
    used = 0;
  }
  std::memset(context->block + used, 0, kLengthOffset - used);
  // The length in bits, as a 64-bit big-endian number.
  StoreBigEndian(context->countHigh << 3 | context->countLow >> 29, context->block + kLengthOffset);
  StoreBigEndian(context->countLow << 3, context->block + kLengthOffset + 4);
  CompressBlock(context);
  Sha1StoreDigest(context, digest);
  return 0;
}

int Sha1Buffer(const void* bytes, int32_t length, uint8_t (&digest)[kSha1DigestBytes]) {
  if (length < 0) return 1;
  Sha1Context* context = nullptr;
  if (Sha1Alloc(&context)) return 1;
  Sha1Init(context);
  Sha1Update(context, bytes, static_cast<uint32_t>(length));
  Sha1Final(context, digest);
  Sha1Free(&context);
  return 0;
}

int Sha1Block(Sha1Context* context, const uint8_t (&block)[kSha1BlockBytes]) {
  std::memcpy(context->block, block, kSha1BlockBytes);
  CompressBlock(context);
  return 0;
}

void Sha1Transform(uint32_t (&state)[5], const uint32_t (&words)[16]) {
  uint32_t w[80];
  std::memcpy(w, words, sizeof words);
  for (int t = 16; t < 80; ++t) w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t f = 0;
    uint32_t k = 0;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const uint32_t next = std::rotl(a, 5) + f + e + k + w[t];
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  WipeMemory(w, sizeof w);
}

void ByteSwap32Array(uint32_t* words, int count) {
  for (int i = 0; i < count; ++i) {
    const uint32_t word = words[i];
    words[i] = word >> 24 | (word >> 8 & 0xFF00) | (word << 8 & 0xFF0000) | word << 24;
  }
}

void Sha1StoreDigest(const Sha1Context* context, uint8_t (&digest)[kSha1DigestBytes]) {
  for (size_t i = 0; i < 5; ++i) StoreBigEndian(context->h[i], digest + 4 * i);
}

}  // namespace orvelline
