// cMemBuffer, the growable byte buffer that keeps text and file contents in fixed global memory.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace orvelline {

// Every buffer carries this tag ("ptb" and a NUL in memory), so that a stray write over one shows.
inline constexpr uint32_t cMemBufferTag = 0x00627470;

// Bytes [0, size) are in use. The bytes behind them, up to the capacity, are always zero, so that
// wiping what is in use wipes the whole block. Every block is wiped before it is freed. Growth is
// exact: an append that does not fit moves the content into a block of just the new size.
//
// Sizes are signed 32-bit values; a negative size is a failure. Failures give null, 0 or false and
// keep the content, except where an operation says that it empties the buffer first. Nothing here
// throws. One thread at a time.
class cMemBuffer {
 public:
  cMemBuffer() = default;
  cMemBuffer(const cMemBuffer&) = delete;
  cMemBuffer& operator=(const cMemBuffer&) = delete;
  ~cMemBuffer() { Free(); }

  uint8_t* Data() { return data; }
  const uint8_t* Data() const { return data; }
  int Size() const { return size; }
  int Capacity() const { return capacity; }
  uint32_t Tag() const { return tag; }

  // Frees the buffer, then takes a zeroed block of exactly `bytes`, all in use. Null for 0 bytes
  // and on failure, with the buffer left empty.
  uint8_t* Alloc(int bytes);
  // Wipes and frees the block.
  void Free();
  // Zeroes the bytes in use and keeps them in use.
  void Wipe();
  // Zeroes the bytes in use and keeps the block, with nothing in use.
  void Clear();
  // Makes room for `bytes` in all, or cuts what is in use down to `bytes`. Never raises the size.
  // Returns the block; null with the buffer unchanged when a larger block cannot be had.
  uint8_t* Resize(int bytes);
  // Appends `count` bytes of `source`, or zeros without one, after clearing the buffer when asked.
  // The source may lie in the buffer itself. Returns `count`, or 0 with nothing appended.
  uint32_t Append(const void* source, uint32_t count, bool clearFirst = false);
  // The same without clearing; returns where the appended bytes begin, or null.
  uint8_t* AppendSpace(const void* source, int count);
  // Returns 1, or 0 with nothing appended.
  int AppendByte(uint8_t byte);
  // Alloc, then a copy of `count` bytes of `source`, which may lie in the buffer itself.
  uint8_t* Assign(const void* source, int count);
  void Swap(cMemBuffer& other) noexcept;
  // The same size and the same bytes in use.
  bool Equal(const cMemBuffer& other) const;
  // Append without clearing, but only to a buffer that still carries its tag; 0 otherwise.
  uint32_t AppendChecked(const void* source, uint32_t count);

  // Replaces the content with the UTF-16 form of an ANSI text, which may lie in the buffer itself.
  // A `length` of -1 converts up to and including the NUL. An empty text gives true and leaves the
  // buffer as it was.
  bool SetWideFromAnsi(const char* text, int length);
  // Replaces the content with a copy of `count` bytes, which may lie in the buffer itself, in
  // which each pair of bytes is exchanged; an odd last byte becomes 0. False, with the buffer
  // empty, for no bytes.
  bool SetSwapped(const void* source, int count);
  // Appends the UTF-16 form of a UTF-8 text.
  bool AppendWideFromUtf8(const char* text, int length);

 private:
  // Frees this block and takes the other buffer's, which is left empty. The tags stay.
  void TakeBlock(cMemBuffer& other);

  uint32_t tag = cMemBufferTag;
  int capacity = 0;
  uint8_t* data = nullptr;
  int size = 0;
};

// Appends the `codePage` form of a wide text. A `length` of -1 converts up to and including the
// NUL. False, with the size unchanged, when the text does not convert.
bool AppendWideAsMultiByte(UINT codePage, cMemBuffer& buffer, const wchar_t* text, int length);

}  // namespace orvelline
