#include "tests/support/resource_gauge.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace orvelline {
namespace {

// GetProcessHandleCount and GetGuiResources answer 0 under Wine, so the tables are counted by
// their slots instead. A new object takes a free slot if there is one (the lowest for kernel
// handles, the last freed for GDI and USER ones) and the next never-used slot only when none is
// left, and never-used slots come in a run that climbs one by one above all else. So objects are
// made until such a run shows: there, each slot lies above the count of slots in use by as many
// as were made before it.
template <class Make, class Release, class Slot>
long SlotsInUse(Make make, Release release, Slot slot) {
  constexpr size_t kRun = 32;
  constexpr size_t kMostMade = 60000;
  std::vector<std::pair<long, decltype(make())>> made;
  long highestBeforeRun = -1;
  size_t runStart = 0;
  long used = 0;
  while (made.size() < kMostMade) {
    const auto object = make();
    if (!object) break;
    const long at = slot(object);
    made.emplace_back(at, object);
    const size_t index = made.size() - 1;
    if (index == 0 || at != made[index - 1].first + 1) {
      for (size_t i = runStart; i < index; ++i)
        highestBeforeRun = std::max(highestBeforeRun, made[i].first);
      runStart = index;
    }
    used = at - static_cast<long>(index);
    if (index + 1 - runStart >= kRun && made[runStart].first > highestBeforeRun) break;
  }
  // Freed from the lowest slot up, the highest is the first to be taken again: a later count
  // then meets them in falling order, never as a run that could be taken for new slots.
  std::ranges::sort(made, {}, [](const auto& entry) { return entry.first; });
  for (const auto& [at, object] : made) release(object);
  return used;
}

long LowWord(const void* handle) {
  return static_cast<long>(LOWORD(reinterpret_cast<uintptr_t>(handle)));
}

// The heaps of the ARM64 runs' Wine have a low-fragmentation front end: once 2,048 blocks of one
// size up to about 1 KB have been taken, that size comes from pools of 31 blocks, and a pool once
// opened stays, also when all its blocks are free. A walk of the heap sees a pool as one busy
// block, free slots and all. A size that reaches the count between two readings thus shows as a
// whole pool of growth that nobody leaked: 130 KB over 3,000 right-clicks in a new process. So
// every size is switched over, and its pool opened, before the first reading; 6,000 right-clicks
// then read the same to the byte.
void OpenHeapPools() {
  constexpr size_t kLargestPooled = 2048;
  constexpr int kBlocksUntilPooled = 4096;
  const HANDLE heap = GetProcessHeap();
  // Blocks go in steps of 16 bytes, with 8 of them the heap's own.
  for (size_t size = 8; size <= kLargestPooled; size += 16) {
    for (int i = 0; i < kBlocksUntilPooled; ++i) HeapFree(heap, 0, HeapAlloc(heap, 0, size));
  }
}

int64_t HeapBytesInUse() {
  std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
  heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
  int64_t bytes = 0;
  for (const HANDLE heap : heaps) {
    if (!HeapLock(heap)) continue;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heap, &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
    }
    HeapUnlock(heap);
  }
  return bytes;
}

ResourceUse ReadUse() {
  ResourceUse use;
  // Kernel handles are multiples of four from the lowest free one up.
  use.handles =
      SlotsInUse([] { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }, CloseHandle,
                 [](HANDLE event) { return static_cast<long>(HandleToULong(event) / 4); });
  // GDI and USER handles keep their slot in the low word, beside a count of its reuses; USER
  // slots go in steps of two.
  use.gdiObjects = SlotsInUse([] { return CreateRectRgn(0, 0, 1, 1); }, DeleteObject, LowWord);
  use.userObjects =
      SlotsInUse(CreatePopupMenu, DestroyMenu, [](HMENU menu) { return LowWord(menu) / 2; });
  use.heapBytes = HeapBytesInUse();
  return use;
}

}  // namespace

std::string ResourceUse::Describe() const {
  return "handles " + std::to_string(handles) + ", GDI objects " + std::to_string(gdiObjects) +
         ", USER objects " + std::to_string(userObjects) + ", heap bytes " +
         std::to_string(heapBytes);
}

bool HeapPoolsSmallBlocks() {
  ULONG mode = 0;
  constexpr ULONG kLowFragmentation = 2;
  return HeapQueryInformation(GetProcessHeap(), HeapCompatibilityInformation, &mode, sizeof mode,
                              nullptr) &&
         mode == kLowFragmentation;
}

ResourceUse MeasureUse() {
  [[maybe_unused]] static const bool opened = [] {
    OpenHeapPools();
    return true;
  }();
  // Under Wine the USER table belongs to the whole prefix: while the desktop's own process is
  // still making its windows, the count moves. A reading that holds for a moment is taken.
  ResourceUse use = ReadUse();
  for (int tries = 0; tries < 40; ++tries) {
    Sleep(50);
    const ResourceUse again = ReadUse();
    if (again.userObjects == use.userObjects) return again;
    use = again;
  }
  return use;
}

}  // namespace orvelline
