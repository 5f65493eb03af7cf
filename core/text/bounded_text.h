// Texts in fixed buffers and in heap blocks. Sizes and lengths are in characters.
#pragma once

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "core/text/plain_text.h"

namespace orvelline {

// What a text that fills its whole buffer gives up: its terminator, or its last character.
enum class Terminator : bool { kIfRoom, kForce };

// Whether a duplicate is a terminated text, or exactly the given characters.
enum class Duplicate : bool { kText, kRaw };

enum class Placement : bool { kReplace, kAppend };

// Copies as much of `source` (may be null) as fits and zeroes the rest of the buffer.
template <class Char>
Char* StrCopy(Char* destination, const Char* source, int size, Terminator terminator) {
  if (size < 1) return destination;
  const int count = StrLenBounded(source, terminator == Terminator::kForce ? size - 1 : size);
  if (count > 0) std::char_traits<Char>::move(destination, source, count);
  std::fill(destination + count, destination + size, Char{});
  return destination;
}
inline constexpr auto& StrCopyA = StrCopy<char>;
inline constexpr auto& StrCopyW = StrCopy<wchar_t>;
inline constexpr auto& StrCopyA2 = StrCopyA;
inline constexpr auto& StrCopyW2 = StrCopyW;

// Copies a text only when it fits whole, terminator included. Otherwise the destination becomes
// empty: this is the copy for paths, where a cut text would name another file.
template <class Char>
[[nodiscard]] bool StrCopyWhole(Char* destination, const Char* source, int size) {
  const bool fits = size > 0 && StrLenBounded(source, size) < size;
  StrCopy<Char>(destination, fits ? source : nullptr, size, Terminator::kForce);
  return fits;
}

// StrCopy to the end of the text in the buffer. A buffer that is already full stays as it is.
template <class Char>
Char* StrAppend(Char* destination, const Char* source, int size, Terminator terminator) {
  const int length = StrLenBounded(destination, std::max(size, 0));
  StrCopy(destination + length, source, size - length, terminator);
  return destination;
}
inline constexpr auto& StrAppendA = StrAppend<char>;
inline constexpr auto& StrAppendW = StrAppend<wchar_t>;

// A heap copy of `length` characters, filled up with zeros where the source is null or shorter.
// Null for a null source without a length. Free it with FreeAndNull. Throws std::bad_alloc.
template <class Char>
[[nodiscard]] Char* StrDup(const Char* source, int length, Duplicate mode) {
  if (!source && length < 0) return nullptr;
  const bool raw = mode == Duplicate::kRaw && length >= 0;
  length = ResolveCount(source, length);
  Char* copy = new Char[static_cast<size_t>(length) + (raw ? 0 : 1)]();
  if (source) std::copy_n(source, raw ? length : StrLenBounded(source, length), copy);
  return copy;
}
inline constexpr auto& StrDupA = StrDup<char>;
inline constexpr auto& StrDupW = StrDup<wchar_t>;

// Frees a heap text and clears its variable. Null is accepted for both.
template <class Char>
void FreeAndNull(Char** variable) {
  if (variable) delete[] std::exchange(*variable, nullptr);
}
inline constexpr auto& FreeAndNullA = FreeAndNull<char>;

// Replaces or extends the heap text in `*variable`; the source may lie inside it. A null source
// without a length frees the text. When std::bad_alloc is thrown, the variable is null.
template <class Char>
bool StrReplace(Char** variable, const Char* source, int length, Placement placement) {
  const std::unique_ptr<Char[]> old(std::exchange(*variable, nullptr));
  if (source || length >= 0) {
    length = ResolveCount(source, length);
    const int kept = placement == Placement::kAppend ? StrLen(old.get()) : 0;
    if (length >= INT_MAX - kept) return false;
    Char* text = StrDup<Char>(kept > 0 ? old.get() : nullptr, kept + length, Duplicate::kText);
    StrCopy(text + kept, source, length + 1, Terminator::kForce);
    *variable = text;
  }
  // Gives a reader that has just fetched the old pointer its turn before the block goes.
  Sleep(0);
  return true;
}
inline constexpr auto& StrReplaceA = StrReplace<char>;
inline constexpr auto& StrReplaceW = StrReplace<wchar_t>;

template <class Char>
bool StrAssign(Char** variable, const Char* source, int length) {
  return StrReplace(variable, source, length, Placement::kReplace);
}
inline constexpr auto& StrAssignA = StrAssign<char>;
inline constexpr auto& StrAssignW = StrAssign<wchar_t>;

}  // namespace orvelline
