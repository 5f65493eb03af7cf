// cTextForms, one text held at once as narrow text, as wide text and as UTF-16 big-endian bytes.
#pragma once

#include <cstdint>

namespace orvelline {

// A block of fixed global memory; null for a negative size and when there is none.
[[nodiscard]] void* GlobalAllocBlock(int bytes);
void GlobalFreeBlock(void* block);

// Writes the text and its terminator with the two bytes of each unit exchanged, when they fit
// into `bytes`. Returns the text's length, so also 0 for an empty text that it wrote.
int SwapCopyToBigEndian(void* destination, int bytes, const wchar_t* text, int length);
// Reads `count` big-endian bytes as wide text, and terminates it, when that fits into `bytes`.
// Returns the length up to the first zero, or 0 when it does not fit.
int SwapCopyFromBigEndian(wchar_t* destination, int bytes, const void* bigEndian, int count);

// Each form lives in a block of its own. Setting one form fills or empties the others, and every
// block is zeroed before new content goes into it and before it is freed. Results are byte counts,
// or 0 on failure, after which the form concerned is empty. Counts of -1 mean up to the NUL. One
// thread at a time.
class cTextForms {
 public:
  cTextForms() = default;
  cTextForms(const cTextForms&) = delete;
  cTextForms& operator=(const cTextForms&) = delete;
  ~cTextForms() { Release(); }

  // Wipes and frees every block.
  void Release();
  // Zeroes every block and keeps it, so that all three forms read as empty texts.
  void WipeAll();

  // A zeroed big-endian block for at least `characters` units. Returns its size.
  int ReserveBigEndian(int characters);
  // The narrow form holds the text; the other forms are emptied. Returns the narrow size.
  int SetNarrow(const char* text, int length);
  // All three forms: the narrow one by the runtime in its current locale, which must be able to
  // convert the text. Returns the wide size.
  int SetWide(const wchar_t* text, int length);
  // The wide form alone. Returns its size.
  int SetWideForm(const wchar_t* text, int length);
  // The big-endian form alone, from an even number of big-endian bytes, taken as they are.
  int SetBigEndianRaw(const void* bytes, int count);
  int SetBigEndianFromWide(const wchar_t* text, int length);
  // The big-endian form alone from UTF-16 bytes in either order: a first byte of 0 means they are
  // big-endian already. A count of -1 runs to the first zero unit. Returns the big-endian size.
  int SetBigEndianFromBytes(const void* bytes, int count);
  // Makes the big-endian form from the wide form or, when that is empty, from the narrow form,
  // whose bytes are taken as characters of the same value.
  int BuildBigEndian();
  // Makes the wide and the UTF-8 form from the big-endian form. Returns the narrow size.
  int BuildFromBigEndian();

  const char* Narrow() const { return narrow; }
  int NarrowBytes() const { return narrowBytes; }
  const wchar_t* Wide() const { return wide; }
  int WideBytes() const { return wideBytes; }
  const uint8_t* BigEndian() const { return bigEndian; }
  int BigEndianBytes() const { return bigEndianBytes; }

 private:
  char* narrow = nullptr;
  int narrowBytes = 0;
  wchar_t* wide = nullptr;
  int wideBytes = 0;
  uint8_t* bigEndian = nullptr;
  int bigEndianBytes = 0;
};

}  // namespace orvelline
