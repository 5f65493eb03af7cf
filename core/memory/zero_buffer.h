// cZeroBuffer, a scratch block that an operation keeps across calls and gets back zero-filled.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvelline {

// The block comes from the heap or, when `useVirtualAlloc` is set before the first reservation,
// from committed virtual memory. It never shrinks, is zeroed by every reservation and is wiped
// before it goes back. An object serves either bytes (Reserve, Release) or wide characters
// (ReserveW, ReleaseW), never both. One thread at a time; nothing here throws.
class cZeroBuffer {
 public:
  cZeroBuffer() = default;
  cZeroBuffer(const cZeroBuffer&) = delete;
  cZeroBuffer& operator=(const cZeroBuffer&) = delete;
  ~cZeroBuffer() { wideForm ? ReleaseW() : Release(); }

  // Forgets any block, without freeing it, and goes back to the heap.
  void Init();

  // A zero-filled block of at least `count` bytes. A larger request gives the old block back
  // first, so a failure (null) leaves the buffer empty. A negative count fails and changes
  // nothing; 0 on an empty buffer gives null.
  uint8_t* Reserve(int count);
  // The same in wide characters.
  wchar_t* ReserveW(int count);
  // Wipes and frees the block. The choice of memory stays.
  void Release();
  void ReleaseW();

  // Elements in the block: bytes, or wide characters.
  int Size() const { return size; }
  void* Data() const { return data; }

  // 1: blocks come from VirtualAlloc. Set by the owner before the first reservation.
  uint8_t useVirtualAlloc = 0;

 private:
  void* ReserveElements(int count, size_t elementBytes);
  void ReleaseElements(size_t elementBytes);

  int size = 0;
  void* data = nullptr;
  // Which form the destructor releases.
  bool wideForm = false;
};

}  // namespace orvelline
