#include "core/text/text_forms.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/memory/mem_buffer.h"
#include "core/memory/mem_functions.h"
#include "core/memory/wipe.h"
#include "core/text/plain_text.h"

namespace orvelline {
namespace {

// Wipes and frees a block, and empties its variables.
template <class T>
void Drop(T*& block, int& bytes) {
  WipeMemory(block, bytes);
  GlobalFreeBlock(block);
  block = nullptr;
  bytes = 0;
}

// Replaces a block by a new zeroed one of `bytes`. Returns the size, or 0 with the block empty.
template <class T>
int Renew(T*& block, int& blockBytes, int64_t bytes) {
  Drop(block, blockBytes);
  if (bytes <= 0 || bytes > INT_MAX) return 0;
  block = static_cast<T*>(GlobalAllocBlock(static_cast<int>(bytes)));
  if (!block) return 0;
  std::memset(block, 0, bytes);
  return blockBytes = static_cast<int>(bytes);
}

}  // namespace

void* GlobalAllocBlock(int bytes) {
  // Widened with its sign, a negative size asks for more than there can be.
  return GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(static_cast<intptr_t>(bytes)));
}

void GlobalFreeBlock(void* block) {
  if (block) GlobalFree(block);
}

int SwapCopyToBigEndian(void* destination, int bytes, const wchar_t* text, int length) {
  length = ResolveCount(text, length);
  if (!destination || int64_t{length} + 1 > bytes / 2) return 0;
  auto* out = static_cast<uint8_t*>(destination);
  if (text) {
    SwapBytePairs(out, text, static_cast<uint32_t>(length));
  } else {
    std::memset(out, 0, 2 * size_t{static_cast<uint32_t>(length)});
  }
  const size_t end = 2 * size_t{static_cast<uint32_t>(length)};
  out[end] = out[end + 1] = 0;
  return length;
}

int SwapCopyFromBigEndian(wchar_t* destination, int bytes, const void* bigEndian, int count) {
  const int units = std::max(count, 0) / 2;
  if (!destination || int64_t{units} + 1 > bytes / 2) return 0;
  const auto* in = static_cast<const uint8_t*>(bigEndian);
  for (size_t i = 0; i < static_cast<size_t>(units); ++i) {
    destination[i] = static_cast<wchar_t>(in[2 * i] << 8 | in[2 * i + 1]);
  }
  destination[units] = 0;
  return StrLenBoundedW(destination, units);
}

void cTextForms::Release() {
  Drop(narrow, narrowBytes);
  Drop(wide, wideBytes);
  Drop(bigEndian, bigEndianBytes);
}

void cTextForms::WipeAll() {
  WipeMemory(narrow, narrowBytes);
  WipeMemory(bigEndian, bigEndianBytes);
  WipeMemory(wide, wideBytes);
}

int cTextForms::ReserveBigEndian(int characters) {
  const int64_t bytes = 2 * int64_t{characters};
  WipeMemory(bigEndian, bigEndianBytes);
  if (bigEndian && bigEndianBytes >= bytes) return bigEndianBytes;
  return Renew(bigEndian, bigEndianBytes, bytes);
}

int cTextForms::SetNarrow(const char* text, int length) {
  WipeAll();
  length = ResolveCount(text, length);
  if (!Renew(narrow, narrowBytes, int64_t{length} + 1)) return 0;
  if (text) std::memcpy(narrow, text, length);
  return narrowBytes;
}

int cTextForms::SetWide(const wchar_t* text, int length) {
  WipeAll();
  length = ResolveCount(text, length);
  // Only the counted text is converted, so a terminated copy of it goes to the runtime.
  const int64_t countedBytes = (int64_t{length} + 1) * 2;
  cMemBuffer counted;
  auto* copy = countedBytes > INT_MAX
                   ? nullptr
                   : reinterpret_cast<wchar_t*>(counted.Alloc(static_cast<int>(countedBytes)));
  if (!copy) return 0;
  if (text) std::memcpy(copy, text, length * sizeof(wchar_t));
  size_t needed = 0;
  if (wcstombs_s(&needed, nullptr, 0, copy, 0) != 0 || needed == 0 ||
      !Renew(narrow, narrowBytes, static_cast<int64_t>(needed))) {
    return 0;
  }
  size_t converted = 0;
  if (wcstombs_s(&converted, narrow, narrowBytes, copy, _TRUNCATE) != 0) {
    Drop(narrow, narrowBytes);
    return 0;
  }

  if (!ReserveBigEndian(length + 1)) return 0;
  SwapCopyToBigEndian(bigEndian, bigEndianBytes, copy, length);
  if (!Renew(wide, wideBytes, bigEndianBytes)) return 0;
  std::memcpy(wide, copy, std::min(length, wideBytes / 2 - 1) * sizeof(wchar_t));
  return wideBytes;
}

int cTextForms::SetWideForm(const wchar_t* text, int length) {
  if (length < 0 && !text) return 0;
  length = ResolveCount(text, length);
  const int64_t bytes = 2 * (int64_t{length} + 1);
  if (wide && wideBytes >= bytes) {
    WipeMemory(wide, wideBytes);
  } else if (!Renew(wide, wideBytes, bytes)) {
    return 0;
  }
  if (text) std::memcpy(wide, text, length * sizeof(wchar_t));
  return wideBytes;
}

int cTextForms::SetBigEndianRaw(const void* bytes, int count) {
  if (count < 0 || count % 2 != 0) return 0;
  if (ReserveBigEndian(count / 2) < count || !bigEndian) return 0;
  if (bytes && count > 0) std::memcpy(bigEndian, bytes, count);
  return bigEndianBytes;
}

int cTextForms::SetBigEndianFromWide(const wchar_t* text, int length) {
  length = ResolveCount(text, length);
  if (!ReserveBigEndian(length + 1)) return 0;
  return SwapCopyToBigEndian(bigEndian, bigEndianBytes, text, length) ? bigEndianBytes : 0;
}

int cTextForms::SetBigEndianFromBytes(const void* bytes, int count) {
  const auto* in = static_cast<const uint8_t*>(bytes);
  if (!in) count = 0;
  if (count < 0) {
    count = 0;
    while (in[count] != 0 || in[count + 1] != 0) count += 2;
  }
  // An odd count is taken as if the missing byte of its last unit were 0.
  const int units = count / 2 + count % 2;
  if (!ReserveBigEndian(units + 1)) return 0;
  if (count > 0 && in[0] == 0) {
    std::memcpy(bigEndian, in, count);
  } else {
    SwapBytePairs(bigEndian, in, static_cast<uint32_t>(count / 2));
    if (count % 2 != 0) bigEndian[count] = in[count - 1];
  }
  return bigEndianBytes;
}

int cTextForms::BuildBigEndian() {
  Drop(bigEndian, bigEndianBytes);
  if (wide && wideBytes > 0 && wide[0] != 0) {
    const int length = StrLenBoundedW(wide, wideBytes / 2);
    if (!ReserveBigEndian(length + 1)) return 0;
    return SwapCopyToBigEndian(bigEndian, bigEndianBytes, wide, length) ? bigEndianBytes : 0;
  }
  if (narrow && narrowBytes > 0) {
    const int length = StrLenBoundedA(narrow, narrowBytes);
    if (!Renew(bigEndian, bigEndianBytes, 2 * (int64_t{length} + 1))) return 0;
    for (size_t i = 0; i < static_cast<size_t>(length); ++i) {
      bigEndian[2 * i + 1] = static_cast<uint8_t>(narrow[i]);
    }
    return bigEndianBytes;
  }
  return 0;
}

int cTextForms::BuildFromBigEndian() {
  const int units = bigEndianBytes / 2;
  if (!Renew(wide, wideBytes, 2 * (int64_t{units} + 1))) return 0;
  SwapCopyFromBigEndian(wide, wideBytes, bigEndian, 2 * units);
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (!Renew(narrow, narrowBytes, size)) return 0;
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, narrow, narrowBytes, nullptr, nullptr);
  return narrowBytes;
}

}  // namespace orvelline
