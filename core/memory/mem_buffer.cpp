#include "core/memory/mem_buffer.h"

#include <climits>
#include <cstring>
#include <utility>

#include "core/memory/mem_functions.h"
#include "core/memory/wipe.h"

namespace orvelline {
namespace {

uint8_t* NewBlock(int bytes) {
  auto* block = static_cast<uint8_t*>(GlobalAlloc(GMEM_FIXED, bytes));
  if (block) std::memset(block, 0, bytes);
  return block;
}

}  // namespace

uint8_t* cMemBuffer::Alloc(int bytes) {
  Free();
  if (bytes <= 0) return nullptr;
  data = NewBlock(bytes);
  if (data) capacity = size = bytes;
  return data;
}

void cMemBuffer::Free() {
  Wipe();
  if (data) GlobalFree(data);
  data = nullptr;
  size = capacity = 0;
}

void cMemBuffer::Wipe() {
  WipeMemory(data, size);
}

void cMemBuffer::Clear() {
  Wipe();
  size = 0;
}

uint8_t* cMemBuffer::Resize(int bytes) {
  if (bytes < 0) return nullptr;
  if (capacity == 0) {
    Alloc(bytes);
    size = 0;
  } else if (size >= bytes) {
    WipeMemory(data + bytes, size - bytes);
    size = bytes;
  } else if (capacity < bytes) {
    uint8_t* block = NewBlock(bytes);
    if (!block) return nullptr;
    if (data) std::memcpy(block, data, size);
    WipeMemory(data, size);
    GlobalFree(data);
    data = block;
    capacity = bytes;
  }
  return data;
}

uint32_t cMemBuffer::Append(const void* source, uint32_t count, bool clearFirst) {
  const auto* bytes = static_cast<const uint8_t*>(source);
  if (bytes && data && bytes >= data && bytes < data + capacity) {
    // Clearing or moving the block would pull the source away from under the copy.
    cMemBuffer copy;
    if (count > 0 && !copy.Assign(bytes, static_cast<int>(count))) return 0;
    return Append(copy.data, count, clearFirst);
  }
  if (clearFirst) Clear();
  const int64_t needed = int64_t{size} + count;
  if (needed > INT_MAX) return 0;
  if (needed > capacity && !Resize(static_cast<int>(needed))) return 0;
  if (data && bytes && count > 0) std::memcpy(data + size, bytes, count);
  size = static_cast<int>(needed);
  return count;
}

uint8_t* cMemBuffer::AppendSpace(const void* source, int count) {
  if (count < 0) return nullptr;
  const int old = size;
  if (count > 0 && Append(source, count) == 0) return nullptr;
  return data ? data + old : nullptr;
}

int cMemBuffer::AppendByte(uint8_t byte) {
  return static_cast<int>(Append(&byte, 1));
}

uint8_t* cMemBuffer::Assign(const void* source, int count) {
  // Made apart and taken over, as the source may lie in the block that is given up.
  cMemBuffer copy;
  if (copy.Alloc(count) && source) std::memcpy(copy.data, source, count);
  TakeBlock(copy);
  return data;
}

void cMemBuffer::TakeBlock(cMemBuffer& other) {
  Free();
  data = std::exchange(other.data, nullptr);
  size = std::exchange(other.size, 0);
  capacity = std::exchange(other.capacity, 0);
}

void cMemBuffer::Swap(cMemBuffer& other) noexcept {
  std::swap(tag, other.tag);
  std::swap(capacity, other.capacity);
  std::swap(data, other.data);
  std::swap(size, other.size);
}

bool cMemBuffer::Equal(const cMemBuffer& other) const {
  return size == other.size && (size == 0 || std::memcmp(data, other.data, size) == 0);
}

uint32_t cMemBuffer::AppendChecked(const void* source, uint32_t count) {
  return tag == cMemBufferTag ? Append(source, count) : 0;
}

bool cMemBuffer::SetWideFromAnsi(const char* text, int length) {
  const int units = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
  if (units == 0) return length == 0;
  cMemBuffer converted;
  const bool made = units <= INT_MAX / 2 && converted.Alloc(units * 2) &&
                    MultiByteToWideChar(CP_ACP, 0, text, length,
                                        reinterpret_cast<wchar_t*>(converted.data), units) == units;
  TakeBlock(converted);
  return made;
}

bool cMemBuffer::SetSwapped(const void* source, int count) {
  cMemBuffer swapped;
  const bool made = swapped.Alloc(source ? count : 0) != nullptr;
  if (made) SwapBytePairs(swapped.data, source, count / 2);
  TakeBlock(swapped);
  return made;
}

bool cMemBuffer::AppendWideFromUtf8(const char* text, int length) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, text, length, nullptr, 0);
  if (units == 0) return SetWideFromAnsi(text, length);
  cMemBuffer converted;
  if (!converted.Alloc(units * 2) ||
      MultiByteToWideChar(CP_UTF8, 0, text, length, reinterpret_cast<wchar_t*>(converted.data),
                          units) != units) {
    return false;
  }
  return Append(converted.data, converted.size) == static_cast<uint32_t>(converted.size);
}

bool AppendWideAsMultiByte(UINT codePage, cMemBuffer& buffer, const wchar_t* text, int length) {
  const int bytes = WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
  const int old = buffer.Size();
  if (bytes <= 0 || bytes > INT_MAX - old || !buffer.Resize(old + bytes)) return false;
  if (!buffer.AppendSpace(nullptr, bytes)) return false;
  auto* room = reinterpret_cast<char*>(buffer.Data() + old);
  if (WideCharToMultiByte(codePage, 0, text, length, room, bytes, nullptr, nullptr) != bytes) {
    buffer.Resize(old);
    return false;
  }
  return true;
}

}  // namespace orvelline
