// Finding a heap block that is freed twice, and the two places that free it.
#pragma once

#include <windows.h>

#include <cstddef>

namespace orvelline {

// While it lives, every call that a module makes through its imports to free a heap block
// (HeapFree, the runtime's free, which calls it, LocalFree, GlobalFree and RtlFreeHeap itself),
// to reallocate one, or to ask the heap about one, goes through the watch, which records the
// stack of each block's last free. When the heap does not know a block that it is given as
// live, because it is free already, the watch writes the stack of that call and the one
// recorded at the block's last free to the error output, and counts the block. Modules loaded
// while the watch lives are covered as they load. Calls that the system library makes within
// itself are not seen.
//
// The heap can tell a freed block only while that block is still free. Wine keeps freed blocks
// from reuse for a while when its heap warnings are on (WINEDEBUG=warn+heap), which makes a
// second free certain to be seen. One watch at a time.
class FreeWatch {
 public:
  FreeWatch();
  FreeWatch(const FreeWatch&) = delete;
  FreeWatch& operator=(const FreeWatch&) = delete;
  ~FreeWatch();

  // The blocks that the heap did not know as live while the watch lived.
  size_t Refused() const;

 private:
  void* state = nullptr;
};

}  // namespace orvelline
