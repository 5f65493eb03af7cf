// The library's own quoting: double quotes around a text, a backslash before each double quote
// and backslash inside. This is not the quoting of a Windows command line.
#pragma once

#include <string>

#include "core/text/plain_text.h"

namespace orvelline {

// Passes the quoted form of `count` characters (NULs for a null text) to `put`, one at a time.
template <class Char, class Put>
void WriteQuoted(const Char* text, int count, Put put) {
  put(Char{'"'});
  for (int i = 0; i < count; ++i) {
    const Char c = text ? text[i] : Char{};
    if (c == '"' || c == '\\') put(Char{'\\'});
    put(c);
  }
  put(Char{'"'});
}

// Undoes the quoting in place and returns the content, with its length in `count` (kWholeText is
// accepted on entry). Leading blanks are skipped, and a text without an opening quote is returned
// from there as it is. Null when the text ends before the closing quote or within an escape; a
// text that the count alone cuts short is returned as far as it goes. Nothing beyond the count is
// read or written.
template <class Char>
Char* UnquoteInPlace(Char* text, int& count) {
  if (!text) return nullptr;
  const bool terminated = count < 0;
  text = SkipBlanks(text, count);
  if (count == 0 || *text != '"') return text;

  Char* const content = text + 1;
  const int available = count - 1;
  int length = 0;
  for (int i = 0; i < available; ++i) {
    if (content[i] == 0) return nullptr;
    if (content[i] == '"') {
      content[length] = 0;
      count = length;
      return content;
    }
    if (content[i] == '\\') ++i;
    if (i == available) return nullptr;
    content[length++] = content[i];
  }
  if (terminated) return nullptr;
  if (length < available) content[length] = 0;
  count = length;
  return content;
}

inline char* UnquoteInPlaceA(char* text, int& count) {
  return UnquoteInPlace(text, count);
}
inline wchar_t* UnquoteInPlaceW(wchar_t* text, int& count) {
  return UnquoteInPlace(text, count);
}

template <class Char>
Char* UnquoteInPlace(Char* text) {
  int count = kWholeText;
  return UnquoteInPlace(text, count);
}
inline char* UnquoteInPlaceA(char* text) {
  return UnquoteInPlace(text);
}
inline wchar_t* UnquoteInPlaceW(wchar_t* text) {
  return UnquoteInPlace(text);
}

}  // namespace orvelline
