#include "core/hash/counter_generator.h"

#include <cstring>

#include "core/memory/secure_alloc.h"
#include "core/memory/wipe.h"

namespace orvelline {
namespace {

// The digest of two pieces, through a context on the stack that is wiped afterwards, so that no
// step of the generator can fail.
void Digest(const void* first, uint32_t firstLength, const void* second, uint32_t secondLength,
            uint8_t (&digest)[kSha1DigestBytes]) {
  Sha1Context context;
  Sha1Init(&context);
  Sha1Update(&context, first, firstLength);
  if (secondLength) Sha1Update(&context, second, secondLength);
  Sha1Final(&context, digest);
  WipeMemory(&context, sizeof context);
}

template <class Advance>
void ReadBlocks(ShaRngState* state, uint8_t* output, uint32_t count, Advance advance) {
  while (count > state->available) {
    std::memcpy(output, state->output + kSha1DigestBytes - state->available, state->available);
    output += state->available;
    count -= state->available;
    advance();
  }
  std::memcpy(output, state->output + kSha1DigestBytes - state->available, count);
  state->available -= count;
}

// Frees the state on every way out of the one-shot forms.
class OwnedState {
 public:
  OwnedState() { ShaRngAlloc(&state); }
  OwnedState(const OwnedState&) = delete;
  OwnedState& operator=(const OwnedState&) = delete;
  ~OwnedState() { ShaRngFree(&state); }
  ShaRngState* Get() const { return state; }

 private:
  ShaRngState* state = nullptr;
};

}  // namespace

int ShaRngAlloc(ShaRngState** state) {
  *state = static_cast<ShaRngState*>(SecureAlloc(sizeof(ShaRngState)));
  if (!*state) return 1;
  ShaRngReset(*state);
  return 0;
}

void ShaRngFree(ShaRngState** state) {
  SecureFree(*state);
  *state = nullptr;
}

void ShaRngReset(ShaRngState* state) {
  std::memset(state, 0, sizeof *state);
}

void ShaRngSeed(ShaRngState* state, const void* seed, uint32_t seedLength) {
  ShaRngReset(state);
  Digest(seed, seedLength, nullptr, 0, state->counter);
}

void ShaRngMix(ShaRngState* state, const void* seed, uint32_t seedLength) {
  Digest(state->counter, kSha1DigestBytes, seed, seedLength, state->counter);
}

void ShaRngNextBlock(ShaRngState* state) {
  Digest(state->counter, kSha1DigestBytes, nullptr, 0, state->output);
  // A big-endian increment: a byte that wraps to 0 carries into the one before it.
  for (int i = kSha1DigestBytes - 1; i >= 0; --i) {
    if (++state->counter[i] != 0) break;
  }
  state->available = kSha1DigestBytes;
}

void ShaRngRead(ShaRngState* state, void* output, uint32_t count) {
  ReadBlocks(state, static_cast<uint8_t*>(output), count, [state] { ShaRngNextBlock(state); });
}

void ShaRngReadMixed(ShaRngState* state, void* output, uint32_t count, const void* seed,
                     uint32_t seedLength) {
  ShaRngSeed(state, seed, seedLength);
  ReadBlocks(state, static_cast<uint8_t*>(output), count, [&] {
    ShaRngNextBlock(state);
    ShaRngMix(state, seed, seedLength);
  });
}

int ShaRngGenerate(void* output, uint32_t count, const void* seed, uint32_t seedLength) {
  const OwnedState state;
  if (!state.Get()) return 1;
  ShaRngSeed(state.Get(), seed, seedLength);
  ShaRngRead(state.Get(), output, count);
  return 0;
}

int ShaRngGenerateMixed(void* output, uint32_t count, const void* seed, uint32_t seedLength) {
  const OwnedState state;
  if (!state.Get()) return 1;
  ShaRngReadMixed(state.Get(), output, count, seed, seedLength);
  return 0;
}

}  // namespace orvelline
