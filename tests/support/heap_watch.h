// Watching and starving a module's runtime heap, which is also where its `new` draws from.
#pragma once

#include <windows.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>

#include "tests/support/import_patch.h"

namespace orvelline {

// While the result lives, the module's requests for `fromSize` bytes or more fail.
[[nodiscard]] inline auto ExhaustHeap(HMODULE module, size_t fromSize = 0) {
  return PATCH_IMPORT(module, malloc, [fromSize](size_t size) {
    return size >= fromSize ? nullptr : REAL(malloc)(size);
  });
}

// Runs `action` and tells whether `block` held only zeros at the moment it was freed; empty when
// it was not freed.
template <class Action>
std::optional<bool> WipedWhenFreed(const void* block, Action action) {
  std::optional<bool> wiped;
  const auto watch = PATCH_IMPORT(ThisProgram(), free, [&](void* freed) {
    if (freed == block && !wiped) {
      const auto* bytes = static_cast<const char*>(freed);
      wiped = std::all_of(bytes, bytes + _msize(freed), [](char byte) { return byte == 0; });
    }
    REAL(free)(freed);
  });
  // The optimiser believes it knows what `free` does, and that `wiped` is no part of it.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  action();
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return wiped;
}

}  // namespace orvelline
