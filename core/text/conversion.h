// Char text to UTF-16 and back, with a code page that the caller names. kTextCodePage stands for
// the process's text code page. No default character is used: a character that the code page
// cannot hold is converted as the system's conversion decides.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/text/code_page.h"
#include "core/text/plain_text.h"

namespace orvelline {

// Whether a text is one string, or a list of strings that an empty one ends ("a\0xy\0\0").
enum class TextList : bool { kSingle, kList };

// The length of the well-formed UTF-8 sequence at `bytes`, of which `available` can be read, or 0
// when none starts there: no overlong form, no surrogate and nothing beyond U+10FFFF. A decoder
// turns such a sequence into one character, and anything else into one U+FFFD per byte at most.
int Utf8SequenceLength(const uint8_t* bytes, uint64_t available);

// The system's conversion of `length` characters, kWholeText for the text and its terminator. With
// no buffer or a size of 0, the size needed. Returns the byte count, 0 on failure.
int WcsToMbs(char* out, int size, const wchar_t* text, int length = kWholeText,
             UINT codePage = kTextCodePage);

// As WcsToMbs, for a whole list when asked: every string is converted with its terminator, and so
// is the empty string that ends the list. A length bounds the whole list. Returns the total count;
// 0 when any string fails to convert or does not fit.
int WcsToMbsMulti(char* out, int size, const wchar_t* text, int length = kWholeText,
                  TextList list = TextList::kSingle, UINT codePage = kTextCodePage);

// The twin of WcsToMbsMulti in the other direction; sizes are in UTF-16 units.
int MbsToWcsMulti(wchar_t* out, int size, const char* text, int length = kWholeText,
                  TextList list = TextList::kSingle, UINT codePage = kTextCodePage);

// Converts the whole text into the buffer and zeroes the rest of it; a text that does not convert
// or fit leaves only zeros. Returns the buffer; null for a null buffer, and for a null text, which
// leaves an empty text.
char* WcsToMbsBuf(const wchar_t* text, char* out, int size, UINT codePage = kTextCodePage);

// Converts into the buffer and terminates: after the converted characters, or in the last place
// when they fill the buffer. A text that does not convert or fit leaves an empty text. Returns the
// buffer; null for a null buffer, and for a null text, which leaves an empty text.
wchar_t* MbsToWcsBuf(const char* text, wchar_t* out, int size, UINT codePage = kTextCodePage,
                     int length = kWholeText);

// Heap copies, terminated; free them with FreeAndNull. DupMbs gives null when there is no memory
// and, like DupMbsAsWcs, takes a null text as an empty one. DupWcs is StrDupW.
[[nodiscard]] char* DupMbs(const char* text, int length = kWholeText);
[[nodiscard]] wchar_t* DupMbsAsWcs(const char* text, int length = kWholeText);
[[nodiscard]] wchar_t* DupWcs(const wchar_t* text, int length = kWholeText);

// Replaces the heap text in `*variable` by the converted char text, as StrAssignW does.
bool AssignMbs(wchar_t** variable, const char* text, int length = kWholeText,
               UINT codePage = kTextCodePage);

}  // namespace orvelline
