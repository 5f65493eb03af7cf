// The memory functions of the runtime, under the names that the library uses.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvelline {

inline int64_t MemCompare(const void* a, const void* b, size_t bytes) {
  return std::memcmp(a, b, bytes);
}

inline void* MemCopy(void* destination, const void* source, size_t bytes) {
  return std::memcpy(destination, source, bytes);
}

inline void* MemSet(void* destination, int value, size_t bytes) {
  return std::memset(destination, value, bytes);
}

// Copies only what fits: ERANGE (34) when the destination is smaller than `bytes`, EINVAL (22)
// for a null destination or source, 0 when copied. A failure leaves the destination as it was.
inline int MemCopyChecked(void* destination, size_t destinationBytes, const void* source,
                          size_t bytes) {
  if (destinationBytes < bytes) return ERANGE;
  if (!destination || !source) return EINVAL;
  std::memcpy(destination, source, bytes);
  return 0;
}

// Writes `pairs` pairs of bytes with the two bytes of each exchanged, as UTF-16 changes its byte
// order. The two ranges are the same or apart.
inline void SwapBytePairs(void* destination, const void* source, size_t pairs) {
  auto* out = static_cast<uint8_t*>(destination);
  const auto* in = static_cast<const uint8_t*>(source);
  for (size_t i = 0; i < pairs; ++i) {
    const uint8_t first = in[2 * i];
    out[2 * i] = in[2 * i + 1];
    out[2 * i + 1] = first;
  }
}

}  // namespace orvelline
