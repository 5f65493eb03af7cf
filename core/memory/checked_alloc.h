// The allocator behind every string buffer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvelline {

// String buffers grow in whole steps of this many bytes.
inline constexpr int kBufferStep = 4096;

constexpr int64_t RoundUpToBufferStep(int64_t bytes) {
  return (bytes + kBufferStep - 1) / kBufferStep * kBufferStep;
}

// An uninitialised block. Exhausted memory throws std::bad_alloc. A size beyond the library's
// signed 32-bit counts gives null, and a line in the debugger's output.
[[nodiscard]] void* CheckedAlloc(size_t bytes);

// Frees a block of CheckedAlloc; null is accepted.
void CheckedFree(void* block);

}  // namespace orvelline
