// Heap blocks that remember their size, so that freeing one can wipe all of it.
#pragma once

#include <atomic>
#include <cstdint>

namespace orvelline {

// Set for the rest of the process once SecureAllocGuarded has failed. Only ever set to 1.
inline std::atomic<uint32_t> g_secureAllocFailed{0};

// Each block is the runtime heap's, with its total size (payload + 8) in the 8 bytes in front of
// the payload. The pointers handed out point behind that header.

// An uninitialised payload of `bytes`; null when the heap has none or the size cannot be stored.
[[nodiscard]] void* SecureAlloc(uint64_t bytes);
// Zeroes the whole block, header included, and frees it. Null is ignored.
void SecureFree(void* payload);
// Where the block of a payload starts, and its total size. Returns 0, or 0xFFFFFFFF for null.
uint32_t SecureBlockInfo(const void* payload, void** start = nullptr, uint64_t* total = nullptr);
// A payload of `bytes` holding what fits of the old one, which is wiped and freed; the same
// payload when its size already is `bytes`. On failure null, with the old payload untouched.
[[nodiscard]] void* SecureRealloc(void* payload, uint64_t bytes);
// The same; the old size is not needed and is ignored.
[[nodiscard]] void* SecureRealloc(void* payload, uint64_t oldBytes, uint64_t bytes);
[[nodiscard]] void* SecureAllocZeroed(uint64_t bytes);
// SecureAlloc, except that after its first failure every later call fails at once.
[[nodiscard]] void* SecureAllocGuarded(uint64_t bytes);
// An uninitialised payload of `count` elements; null when the product overflows.
[[nodiscard]] void* SecureAllocArray(uint64_t count, uint64_t elementBytes);

}  // namespace orvelline
