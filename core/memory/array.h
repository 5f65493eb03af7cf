// Arrays of plain values that grow to exactly the size needed and are wiped when released.
// Nothing here throws: exhausted memory gives null and leaves an array as it was.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "core/memory/wipe.h"

namespace orvelline {

enum class Fill : bool { kNone, kZeros };

// A block of `count` elements, to be freed with delete[]; null for a count below 1.
template <class T>
[[nodiscard]] T* AllocElements(int count, Fill fill) {
  if (count < 1) return nullptr;
  return fill == Fill::kZeros ? new (std::nothrow) T[count]() : new (std::nothrow) T[count];
}

inline constexpr auto& AllocBytes = AllocElements<uint8_t>;
inline constexpr auto& AllocU32Array = AllocElements<uint32_t>;
inline constexpr auto& AllocArray = AllocElements<void*>;
inline constexpr auto& AllocPtrArray = AllocElements<const wchar_t*>;

template <class T>
class cADBlock_params {
 public:
  int Count() const { return static_cast<int>(count); }
  T* Items() { return items; }
  const T* Items() const { return items; }
  T& operator[](int index) { return items[index]; }
  const T& operator[](int index) const { return items[index]; }

  T* begin() { return items; }
  T* end() { return items + count; }
  const T* begin() const { return items; }
  const T* end() const { return items + count; }

 protected:
  T* items = nullptr;
  uint32_t count = 0;
};

// Owns its block, but not what the elements may point to.
template <class T>
class cADBlock : public cADBlock_params<T> {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  cADBlock() = default;
  cADBlock(const cADBlock&) = delete;
  cADBlock& operator=(const cADBlock&) = delete;
  ~cADBlock() { Release(); }

  // Appends `added` elements, zeros without a source, and returns the first of them; null for a
  // count below 1. Every append moves the array to a new block.
  T* Append(const T* source, int added) {
    const int old = this->Count();
    if (added < 1 || added > INT_MAX - old) return nullptr;
    T* block = AllocElements<T>(old + added, Fill::kZeros);
    if (!block) return nullptr;
    std::copy_n(items, old, block);
    if (source) std::copy_n(source, added, block + old);
    Release();
    items = block;
    count = old + added;
    return block + old;
  }

  // Exchanges the blocks of two arrays.
  void Swap(cADBlock& other) noexcept {
    std::swap(items, other.items);
    std::swap(count, other.count);
  }

  void Release() {
    // For a PtrArray, T is a pointer and its size the one meant.
    WipeMemory(items, count * sizeof(T));  // NOLINT(bugprone-sizeof-expression)
    delete[] std::exchange(items, nullptr);
    count = 0;
  }

 protected:
  using cADBlock_params<T>::items;
  using cADBlock_params<T>::count;
};

template <class T>
using PtrArray = cADBlock<T*>;
using U32Array = cADBlock<uint32_t>;
using ByteArray = cADBlock<uint8_t>;

inline void FreeU32Array(U32Array& array) {
  array.Release();
}
inline void FreeByteArray(ByteArray& array) {
  array.Release();
}

}  // namespace orvelline
