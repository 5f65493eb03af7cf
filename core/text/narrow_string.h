// cMbs, the growable char string, and free functions on char texts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>
#include <utility>

#include "core/text/code_page.h"
#include "core/text/conversion.h"
#include "core/text/plain_text.h"

namespace orvelline {

// The buffer grows in steps of 4096 bytes, is zero-filled when taken and wiped whenever it is
// given up. Unlike cWCS, the length counts the terminator: 1 for an empty text, 0 without a
// buffer. A null text with a count stands for that many zero bytes, and a source may lie inside
// the string itself. Exhausted memory throws std::bad_alloc; a length beyond 32 bits gives 0 and
// leaves the string as it was. One thread at a time.
class cMbs {
 public:
  enum class Quoting : bool { kPlain, kIfBlank };

  // `count` zero bytes.
  explicit cMbs(int count);
  cMbs() : cMbs(0) {}
  explicit cMbs(const char* source, int count = kWholeText) { Assign(source, count); }
  cMbs(const wchar_t* source, int count, TextList list, UINT codePage = kTextCodePage) {
    AssignWide(source, count, list, codePage);
  }
  cMbs(const cMbs&) = delete;
  cMbs& operator=(const cMbs&) = delete;
  // Moving leaves the other string without a buffer.
  cMbs(cMbs&& other) noexcept { Swap(other); }
  cMbs& operator=(cMbs&& other) noexcept {
    cMbs taken(std::move(other));
    Swap(taken);
    return *this;
  }
  ~cMbs() { Free(); }

  // The text; never null.
  const char* Text() const { return text ? text : ""; }
  // The text without its terminator.
  std::string_view View() const;
  // Bytes including the terminator.
  int Length() const { return length; }
  int Capacity() const { return capacity; }

  void Free() {
    WipeFree(text, &capacity);
    length = 0;
  }
  // Wipes `*bufferCapacity` bytes (up to the terminator without a capacity), frees the buffer
  // and clears the pointer.
  static void WipeFree(char*& buffer, int* bufferCapacity);
  // A zero-filled buffer for `count` bytes, rounded up to the step; null for a count below 1.
  [[nodiscard]] static char* Alloc(int64_t count, int& bufferCapacity);
  void Swap(cMbs& other) noexcept;

  // Returns 1, or 0 when no buffer can be had.
  int Assign(const char* source, int count = kWholeText);
  // Returns the count appended; 0 on failure and for a null text without a count. A string
  // without a buffer assigns instead, and returns its new length.
  int Append(const char* source, int count = kWholeText);
  // Converts and appends. Returns the count appended; 0 for a null text or a failed conversion.
  int AppendWide(const wchar_t* source, int count = kWholeText, TextList list = TextList::kSingle,
                 UINT codePage = kTextCodePage);
  bool AssignWide(const wchar_t* source, int count = kWholeText, TextList list = TextList::kSingle,
                  UINT codePage = kTextCodePage);
  // Appends the text as core/text/quoting.h describes it. Returns the count.
  int AppendQuoted(const char* source, int count = kWholeText);
  // Appends the text with its quoting undone, as cWCS::Unquote reads it. Returns the count
  // appended, 0 when the quoting is broken.
  int AppendUnquoted(const char* source, int count = kWholeText);

  // The remaining operations return the new length.

  // "NULL" for a null text without a count. With kIfBlank the leading blanks are dropped, and a
  // text that is then empty or holds a blank is quoted. The suffix follows.
  int AppendText(const char* source, int count = kWholeText, const char* suffix = nullptr,
                 Quoting quoting = Quoting::kPlain);
  // A minus sign and the magnitude's digits, in lower case for radix 2 to 36. 0 and nothing
  // appended for any other radix.
  int AppendInt(int value, int radix = 10, const char* suffix = nullptr);
  // As AppendInt in radix 10 and for -9 to -1; other negative values come as their 64 bits in
  // two's complement.
  int AppendInt64(int64_t value, int radix = 10, const char* suffix = nullptr);
  // As AppendInt in radix 10; in other radices the 64 bits come as they are.
  int AppendI64(uint64_t value, int radix = 10, const char* suffix = nullptr);
  // 16 significant digits, trailing zeros dropped but one kept behind the point: 5.0, 0.5,
  // 123.45; from 1e15 and below 0.1 as 1.0e15 and 1.234e-3. 0 and nothing appended for an
  // infinity or NaN.
  int AppendDouble(double value);
  bool SetDouble(double value);
  // Cuts the text (zeroing what was cut) or extends it with zero bytes.
  int SetLength(int count);

  // With a text and a count: compares the count of bytes, or the whole texts for kWholeText; an
  // own text that is empty equals only an empty one. Without either: whether the own text is
  // empty.
  bool Equals(const char* other, int count = kWholeText) const;
  bool EqualsNoCase(const char* other, int count = kWholeText) const;

  const char* ToLower();
  const char* ToUpper();
  // Drops every line end, tab and blank. Returns the new text.
  const char* RemoveBlanks();
  // Appends the counted text up to its first NUL, without line ends, tabs and blanks.
  int AppendNonBlank(const char* source, int count = kWholeText);

  // Converts the text and its terminator. With no buffer or a size of 0, the size needed.
  // Returns the count in UTF-16 units, 0 on failure.
  int ToWide(wchar_t* out, int size, UINT codePage = kTextCodePage) const;

 private:
  // Appends `count` bytes, zeros for a null source, and tells whether that worked.
  bool AppendBytes(const char* source, int count);
  int AppendNumber(uint64_t magnitude, bool minus, int radix, const char* suffix);
  bool EqualsBy(const char* other, int count,
                int (*compare)(const char*, const char*, size_t)) const;

  char* text = nullptr;
  int length = 0;
  int capacity = 0;
};

// Whether a blank (32) stands in the first `count` characters (kWholeText: all) before a NUL.
bool HasBlankA(const char* text, int count = kWholeText);

// Removes trailing '0' characters in place.
char* StripTrailingZerosA(char* text);

// A new buffer from cMbs::Alloc that holds the converted text, terminated; `converted` is the
// count that the conversion gave. Null for a null text and when the text does not convert.
[[nodiscard]] char* NewMbsFromWcs(const wchar_t* source, int& bufferCapacity, int count,
                                  TextList list, UINT codePage, int& converted);

// The text converted with the text code page, as a heap copy from DupMbs.
[[nodiscard]] char* DupWcsAsMbs(const wchar_t* source, int length = kWholeText);

}  // namespace orvelline
