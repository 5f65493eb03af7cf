// Lengths, tests and small edits on NUL-terminated texts. Counts are in characters of the text.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

namespace orvelline {

// As a count: the whole text, up to its terminator.
inline constexpr int kWholeText = -1;

// Characters before the first NUL, at most `max`; 0 for a null text. Reads no more than that.
template <class Char>
int StrLenBounded(const Char* text, uint32_t max) {
  const int limit = text ? static_cast<int>(std::min<uint32_t>(max, INT_MAX)) : 0;
  int length = 0;
  while (length < limit && text[length]) ++length;
  return length;
}
inline constexpr auto& StrLenBoundedA = StrLenBounded<char>;
inline constexpr auto& StrLenBoundedW = StrLenBounded<wchar_t>;

// The length of a text; 0 for null.
template <class Char>
int StrLen(const Char* text) {
  return StrLenBounded(text, INT_MAX);
}
inline constexpr auto& StrLenA = StrLen<char>;
inline constexpr auto& StrLenW = StrLen<wchar_t>;

// `count` itself, or the text's length when it is negative.
template <class Char>
int ResolveCount(const Char* text, int count) {
  return count < 0 ? StrLen(text) : count;
}

// The text's length, or `count` when that is shorter and not negative: a count never reaches past
// the terminator. 0 for a null text.
template <class Char>
int BoundedCount(const Char* text, int count) {
  return count < 0 ? StrLen(text) : StrLenBounded(text, static_cast<uint32_t>(count));
}

inline bool IsEmptyStrW(const wchar_t* text) {
  return !text || !*text;
}

// True for tab, line feed, carriage return and blank, and for `extra` unless that is 0.
template <class Char>
constexpr bool IsBlank(Char c, Char extra = 0) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ' || (extra != 0 && c == extra);
}
constexpr bool IsBlankA(char c, char extra = 0) {
  return IsBlank(c, extra);
}
constexpr bool IsBlankW(wchar_t c, wchar_t extra = 0) {
  return IsBlank(c, extra);
}

constexpr bool IsDigitW(wchar_t c) {
  return c >= L'0' && c <= L'9';
}

// The two halves of a character outside the basic plane.
constexpr bool IsHighSurrogate(wchar_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool IsLowSurrogate(wchar_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// Copies `count` characters, or writes that many NULs for a null source. The ranges may overlap.
template <class Char>
void CopyOrZero(Char* destination, const Char* source, int count) {
  if (count <= 0) return;
  if (source) {
    std::char_traits<Char>::move(destination, source, count);
  } else {
    std::char_traits<Char>::assign(destination, count, Char{});
  }
}

// The position behind the leading blanks. `count` (kWholeText is accepted) becomes what is left.
template <class Char>
Char* SkipBlanks(Char* text, int& count) {
  count = ResolveCount(text, count);
  for (; text && count > 0 && IsBlank(*text); --count) ++text;
  return text;
}
inline constexpr auto& SkipBlanksA = SkipBlanks<const char>;

// Overwrites trailing line ends and blanks, but not tabs, with zeros. Returns the new length.
template <class Char>
int TrimRight(Char* text) {
  int length = StrLen(text);
  while (length > 0 && IsBlank(text[length - 1]) && text[length - 1] != '\t') text[--length] = 0;
  return length;
}
inline constexpr auto& TrimRightA = TrimRight<char>;
inline constexpr auto& TrimRightW = TrimRight<wchar_t>;

// Whether the text ends in `ending`, in any case; false when either is null.
bool EndsWithNoCase(const wchar_t* text, const wchar_t* ending);

// Compares at most `count` characters. A null text sorts before any other, by -1000 or 1000.
int CompareStrN(const wchar_t* a, const wchar_t* b, size_t count);

// Copies `count` characters, none for a count below 1. The ranges may overlap.
wchar_t* CopyWChars(wchar_t* destination, const wchar_t* source, int count);

// Collapses each doubled `from` into one and turns each single `from` into `to`, pairing from the
// end, in the first `count` characters of the text (all of it for kWholeText, and never beyond its
// terminator). The rest of the text follows the changed part unchanged.
wchar_t* ReplaceCharUndouble(wchar_t* text, wchar_t from, wchar_t to, int count = kWholeText);

// The same on a range of `count` characters, returning the new count. A range that became shorter
// is terminated there; nothing beyond `count` is touched.
int UndoubleChars(wchar_t* text, wchar_t from, wchar_t to, int count);

// Whether the bytes of `text` occur in the buffer. An empty text always does.
bool MemFind(const void* buffer, size_t size, const char* text);

}  // namespace orvelline
