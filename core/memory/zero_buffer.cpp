#include "core/memory/zero_buffer.h"

#include <windows.h>

#include <new>

#include "core/memory/wipe.h"

namespace orvelline {

void cZeroBuffer::Init() {
  data = nullptr;
  size = 0;
  useVirtualAlloc = 0;
}

uint8_t* cZeroBuffer::Reserve(int count) {
  return static_cast<uint8_t*>(ReserveElements(count, sizeof(uint8_t)));
}

wchar_t* cZeroBuffer::ReserveW(int count) {
  wideForm = true;
  return static_cast<wchar_t*>(ReserveElements(count, sizeof(wchar_t)));
}

void cZeroBuffer::Release() {
  ReleaseElements(sizeof(uint8_t));
}

void cZeroBuffer::ReleaseW() {
  ReleaseElements(sizeof(wchar_t));
}

void* cZeroBuffer::ReserveElements(int count, size_t elementBytes) {
  if (count < 0) return nullptr;
  if (count <= size) {
    WipeMemory(data, size * elementBytes);
    return data;
  }
  ReleaseElements(elementBytes);
  const size_t bytes = count * elementBytes;
  // Committed pages arrive zero-filled.
  data = useVirtualAlloc ? VirtualAlloc(nullptr, bytes, MEM_COMMIT, PAGE_READWRITE)
                         : new (std::nothrow) uint8_t[bytes]();
  if (data) size = count;
  return data;
}

void cZeroBuffer::ReleaseElements(size_t elementBytes) {
  if (!data) return;
  WipeMemory(data, size * elementBytes);
  if (useVirtualAlloc) {
    VirtualFree(data, 0, MEM_RELEASE);
  } else {
    delete[] static_cast<uint8_t*>(data);
  }
  data = nullptr;
  size = 0;
}

}  // namespace orvelline
