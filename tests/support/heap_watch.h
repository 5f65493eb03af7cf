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

inline bool AllZero(const void* block, size_t bytes) {
  const auto* first = static_cast<const char*>(block);
  return std::all_of(first, first + bytes, [](char byte) { return byte == 0; });
}

// Runs `action` where the optimiser cannot see what the patched functions do around it.
template <class Action>
void RunOpaque(Action action) {
  // The optimiser believes it knows what `free` and its kin do, and that the watch is no part of
  // it.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  action();
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Runs `action` and tells whether `block` held only zeros at the moment it was freed; empty when
// it was not freed.
template <class Action>
std::optional<bool> WipedWhenFreed(const void* block, Action action) {
  std::optional<bool> wiped;
  const auto watch = PATCH_IMPORT(ThisProgram(), free, [&](void* freed) {
    if (freed == block && !wiped) wiped = AllZero(freed, _msize(freed));
    REAL(free)(freed);
  });
  RunOpaque(action);
  return wiped;
}

// The same for a block of GlobalAlloc.
template <class Action>
std::optional<bool> WipedWhenGlobalFreed(const void* block, Action action) {
  std::optional<bool> wiped;
  const auto watch = PATCH_IMPORT(ThisProgram(), GlobalFree, [&](HGLOBAL freed) {
    if (freed == block && !wiped) wiped = AllZero(freed, GlobalSize(freed));
    return REAL(GlobalFree)(freed);
  });
  RunOpaque(action);
  return wiped;
}

// The same for a region of VirtualAlloc, released whole.
template <class Action>
std::optional<bool> WipedWhenVirtualFreed(const void* block, Action action) {
  std::optional<bool> wiped;
  const auto watch =
      PATCH_IMPORT(ThisProgram(), VirtualFree, [&](void* freed, SIZE_T bytes, DWORD type) {
        MEMORY_BASIC_INFORMATION region{};
        if (freed == block && !wiped && VirtualQuery(freed, &region, sizeof region)) {
          wiped = AllZero(freed, region.RegionSize);
        }
        return REAL(VirtualFree)(freed, bytes, type);
      });
  RunOpaque(action);
  return wiped;
}

}  // namespace orvelline
