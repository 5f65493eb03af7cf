#include "core/memory/checked_alloc.h"

#include <windows.h>

#include <climits>
#include <new>

namespace orvelline {

void* CheckedAlloc(size_t bytes) {
  if (bytes <= INT_MAX) return ::operator new[](bytes);
  OutputDebugStringA("Assertion! Error in memory allocation!");
  return nullptr;
}

void CheckedFree(void* block) {
  ::operator delete[](block);
}

}  // namespace orvelline
