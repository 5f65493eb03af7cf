#include "core/memory/secure_alloc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/memory/wipe.h"

namespace orvelline {
namespace {

constexpr uint64_t kHeaderBytes = sizeof(uint64_t);

uint64_t* HeaderOf(const void* payload) {
  return static_cast<uint64_t*>(const_cast<void*>(payload)) - 1;
}

uint64_t PayloadBytes(const void* payload) {
  return payload ? *HeaderOf(payload) - kHeaderBytes : 0;
}

}  // namespace

void* SecureAlloc(uint64_t bytes) {
  if (bytes > std::numeric_limits<size_t>::max() - kHeaderBytes) return nullptr;
  auto* header = static_cast<uint64_t*>(std::malloc(bytes + kHeaderBytes));
  if (!header) return nullptr;
  *header = bytes + kHeaderBytes;
  return header + 1;
}

void SecureFree(void* payload) {
  if (!payload) return;
  uint64_t* header = HeaderOf(payload);
  WipeMemory(header, *header);
  std::free(header);
}

uint32_t SecureBlockInfo(const void* payload, void** start, uint64_t* total) {
  if (!payload) return 0xFFFFFFFF;
  if (start) *start = HeaderOf(payload);
  if (total) *total = *HeaderOf(payload);
  return 0;
}

void* SecureRealloc(void* payload, uint64_t bytes) {
  const uint64_t old = PayloadBytes(payload);
  if (old == bytes) return payload;
  void* resized = SecureAlloc(bytes);
  if (!resized) return nullptr;
  if (payload) std::memcpy(resized, payload, std::min(old, bytes));
  SecureFree(payload);
  return resized;
}

void* SecureRealloc(void* payload, uint64_t /*oldBytes*/, uint64_t bytes) {
  return SecureRealloc(payload, bytes);
}

void* SecureAllocZeroed(uint64_t bytes) {
  void* payload = SecureAlloc(bytes);
  if (payload) std::memset(payload, 0, bytes);
  return payload;
}

void* SecureAllocGuarded(uint64_t bytes) {
  if (g_secureAllocFailed.load(std::memory_order_relaxed)) return nullptr;
  void* payload = SecureAlloc(bytes);
  if (!payload) g_secureAllocFailed.store(1, std::memory_order_relaxed);
  return payload;
}

void* SecureAllocArray(uint64_t count, uint64_t elementBytes) {
  if (elementBytes != 0 && count > std::numeric_limits<uint64_t>::max() / elementBytes) {
    return nullptr;
  }
  return SecureAlloc(count * elementBytes);
}

}  // namespace orvelline
