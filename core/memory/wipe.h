// Wiping memory before it is given back.
#pragma once

#include <cstddef>
#include <cstring>

namespace orvelline {

// Overwrites memory with zeros in a way that the optimiser cannot drop, even right before the
// memory is freed. Does nothing for a null block.
inline void WipeMemory(void* block, size_t bytes) {
  if (!block) return;
  // A call through a volatile pointer cannot be proved useless, and unlike a volatile loop it
  // runs at the speed of memset.
  static void* (*const volatile fill)(void*, int, size_t) = std::memset;
  fill(block, 0, bytes);
}

}  // namespace orvelline
