#include "core/text/conversion.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

#include "core/text/bounded_text.h"
#include "core/text/wide_string.h"

namespace orvelline {
namespace {

// The system's conversions; a null buffer asks for the size.
int Convert(char* out, int size, const wchar_t* text, int length, UINT codePage) {
  return WideCharToMultiByte(codePage, 0, text, length, out, out ? size : 0, nullptr, nullptr);
}
int Convert(wchar_t* out, int size, const char* text, int length, UINT codePage) {
  return MultiByteToWideChar(codePage, 0, text, length, out, out ? size : 0);
}

template <class Out, class In>
int ConvertMulti(Out* out, int size, const In* text, int length, TextList list, UINT codePage) {
  if (!text) return 0;
  codePage = ResolveCodePage(codePage);
  if (size <= 0) out = nullptr;
  if (list == TextList::kSingle) return Convert(out, size, text, length, codePage);

  int64_t remaining = length < 0 ? INT_MAX : length;
  int total = 0;
  while (remaining > 0) {
    const int characters = StrLenBounded(text, static_cast<uint32_t>(remaining));
    const int count = characters < remaining ? characters + 1 : characters;
    // With no room left the system would answer with the size that it needs.
    if (out && total >= size) return 0;
    const int converted = Convert(out ? out + total : nullptr, size - total, text, count, codePage);
    if (converted == 0 || converted > INT_MAX - total) return 0;
    total += converted;
    if (characters == 0) break;
    text += count;
    remaining -= count;
  }
  return total;
}

}  // namespace

int WcsToMbs(char* out, int size, const wchar_t* text, int length, UINT codePage) {
  return ConvertMulti(out, size, text, length, TextList::kSingle, codePage);
}

int WcsToMbsMulti(char* out, int size, const wchar_t* text, int length, TextList list,
                  UINT codePage) {
  return ConvertMulti(out, size, text, length, list, codePage);
}

int MbsToWcsMulti(wchar_t* out, int size, const char* text, int length, TextList list,
                  UINT codePage) {
  return ConvertMulti(out, size, text, length, list, codePage);
}

char* WcsToMbsBuf(const wchar_t* text, char* out, int size, UINT codePage) {
  if (!out) return nullptr;
  if (size < 1) return text ? out : nullptr;
  std::fill_n(out, size, '\0');
  if (!text) return nullptr;
  // A conversion that runs out of room has written part of the text.
  if (WcsToMbs(out, size, text, kWholeText, codePage) == 0) std::fill_n(out, size, '\0');
  return out;
}

wchar_t* MbsToWcsBuf(const char* text, wchar_t* out, int size, UINT codePage, int length) {
  if (!out) return nullptr;
  if (size < 1) return text ? out : nullptr;
  if (!text) {
    out[0] = 0;
    return nullptr;
  }
  const int converted = MbsToWcsMulti(out, size, text, length, TextList::kSingle, codePage);
  out[std::min(converted, size - 1)] = 0;
  return out;
}

char* DupMbs(const char* text, int length) {
  length = ResolveCount(text, length);
  if (length == INT_MAX) return nullptr;
  char* copy = new (std::nothrow) char[static_cast<size_t>(length) + 1];
  if (copy) StrCopyA(copy, text, length + 1, Terminator::kForce);
  return copy;
}

wchar_t* DupMbsAsWcs(const char* text, int length) {
  cWCStr converted;
  if (text) converted.AssignMultiByte(text, length);
  return DupWcs(converted.Text(), converted.Length());
}

wchar_t* DupWcs(const wchar_t* text, int length) {
  return StrDupW(text, length, Duplicate::kText);
}

bool AssignMbs(wchar_t** variable, const char* text, int length, UINT codePage) {
  cWCS converted;
  converted.AssignMultiByte(text, length, codePage);
  return StrAssignW(variable, converted.Text(), converted.Length());
}

int Utf8SequenceLength(const uint8_t* bytes, uint64_t available) {
  const uint8_t lead = bytes[0];
  if (lead < 0x80) return 1;
  int length = 0;
  uint8_t low = 0x80, high = 0xBF;  // The bounds of the second byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // No surrogates.
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (available < static_cast<uint64_t>(length) || bytes[1] < low || bytes[1] > high) return 0;
  for (int i = 2; i < length; ++i) {
    if (bytes[i] < 0x80 || bytes[i] > 0xBF) return 0;
  }
  return length;
}

}  // namespace orvelline
