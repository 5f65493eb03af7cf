// What a process holds of the things that a module living in it for weeks must give back:
// kernel handles, GDI objects, USER objects and heap in use.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace orvelline {

struct ResourceUse {
  // Slots in use in each handle table, counted as described in resource_gauge.cpp.
  long handles = 0;
  long gdiObjects = 0;
  long userObjects = 0;
  // Bytes of the busy blocks of every heap of the process.
  int64_t heapBytes = 0;

  std::string Describe() const;
};

// Whether the process heap hands out small blocks from pools. The first few blocks of a size that
// a leak keeps then fill free slots of a pool, which a measurement counted already.
bool HeapPoolsSmallBlocks();

// Measures the calling process, at a moment when the prefix's USER table holds still. Other
// threads should be quiet meanwhile.
ResourceUse MeasureUse();

}  // namespace orvelline
