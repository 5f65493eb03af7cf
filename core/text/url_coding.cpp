#include "core/text/url_coding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/text/conversion.h"
#include "core/text/hex.h"
#include "core/text/numbers.h"
#include "core/text/plain_text.h"

namespace orvelline {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
// "%XX"
constexpr ptrdiff_t kEscapeLength = 3;

bool IsKeptAsItIs(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || IsDigitW(c) || c == L'-' ||
         c == L'%';
}

bool AppendPercentByte(cWCS& text, uint8_t byte) {
  const wchar_t coded[] = {L'%', HexDigitW(byte >> 4), HexDigitW(byte)};
  return text.Append(coded, 3) != 0;
}

// Up to four bytes.
int EncodeUtf8(char32_t code, uint8_t* out) {
  if (code < 0x80) {
    out[0] = static_cast<uint8_t>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<uint8_t>(0xC0 | code >> 6);
    out[1] = static_cast<uint8_t>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<uint8_t>(0xE0 | code >> 12);
    out[1] = static_cast<uint8_t>(0x80 | (code >> 6 & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<uint8_t>(0xF0 | code >> 18);
  out[1] = static_cast<uint8_t>(0x80 | (code >> 12 & 0x3F));
  out[2] = static_cast<uint8_t>(0x80 | (code >> 6 & 0x3F));
  out[3] = static_cast<uint8_t>(0x80 | (code & 0x3F));
  return 4;
}

// The character that starts at `*source`, whose pointer moves past it. A surrogate without its
// partner has no UTF-8 form and stands for the replacement character.
char32_t NextCodePoint(const wchar_t*& source) {
  const wchar_t first = *source++;
  if (IsHighSurrogate(first) && IsLowSurrogate(*source)) {
    return 0x10000 + ((char32_t{first} - 0xD800) << 10) + (*source++ - 0xDC00);
  }
  return IsHighSurrogate(first) || IsLowSurrogate(first) ? kReplacementCharacter : first;
}

// The byte of the escape at `source`, or -1 when no '%' and two hex digits stand there. The second
// digit is only looked at when the first is one, so the terminator ends the reading.
int EscapedByte(const wchar_t* source) {
  uint16_t value = 0;
  if (source[0] != L'%' || !AddHexDigit(value, source[1]) || !AddHexDigit(value, source[2])) {
    return -1;
  }
  return value;
}

// The character of the well-formed UTF-8 sequence that the escapes at `source` spell, and the
// number of its bytes; 0 when no sequence of two bytes or more starts there.
int DecodeEscapedUtf8(const wchar_t* source, char32_t& code) {
  uint8_t bytes[4] = {};
  int escaped = 0;
  for (int byte = 0; escaped < 4 && (byte = EscapedByte(source + kEscapeLength * escaped)) >= 0;
       ++escaped) {
    bytes[escaped] = static_cast<uint8_t>(byte);
  }
  const int length = escaped > 0 ? Utf8SequenceLength(bytes, escaped) : 0;
  if (length < 2) return 0;
  code = bytes[0] & (0x7F >> length);
  for (int i = 1; i < length; ++i) code = code << 6 | (bytes[i] & 0x3F);
  return length;
}

bool AppendCodePoint(cWCS& text, char32_t code) {
  if (code < 0x10000) return text.Append(static_cast<wchar_t>(code)) != 0;
  code -= 0x10000;
  const wchar_t pair[] = {static_cast<wchar_t>(0xD800 + (code >> 10)),
                          static_cast<wchar_t>(0xDC00 + (code & 0x3FF))};
  return text.Append(pair, 2) != 0;
}

template <class Code>
const wchar_t* CodeIntoString(cWCS& text, const wchar_t* source, Code code) {
  cWCS result;
  if (!code(result, source ? source : text.Text())) return nullptr;
  return text.Swap(result);
}

}  // namespace

bool UrlEncode(cWCS& text, const wchar_t* source) {
  while (source && *source) {
    if (IsKeptAsItIs(*source)) {
      if (!text.Append(*source++)) return false;
      continue;
    }
    uint8_t bytes[4] = {};
    const int count = EncodeUtf8(NextCodePoint(source), bytes);
    for (int i = 0; i < count; ++i) {
      if (!AppendPercentByte(text, bytes[i])) return false;
    }
  }
  return true;
}

const wchar_t* UrlEncodeWCS(cWCS& text, const wchar_t* source) {
  return CodeIntoString(text, source, UrlEncode);
}

bool UrlDecode(cWCS& text, const wchar_t* source) {
  while (source && *source) {
    if (*source != L'%') {
      if (!text.Append(*source++)) return false;
      continue;
    }
    const int byte = EscapedByte(source);
    if (byte < 0) return false;
    char32_t code = 0;
    const int length = DecodeEscapedUtf8(source, code);
    // A byte that starts no well-formed sequence stands for the character of its value.
    if (!AppendCodePoint(text, length > 0 ? code : static_cast<char32_t>(byte))) return false;
    source += kEscapeLength * std::max(length, 1);
  }
  return true;
}

const wchar_t* UrlDecodeWCS(cWCS& text, const wchar_t* source) {
  return CodeIntoString(text, source, UrlDecode);
}

const wchar_t* cWCS::SetEscaped(const wchar_t* source, SingleQuote singleQuote) {
  struct Escape {
    wchar_t c;
    std::wstring_view text;
  };
  static constexpr Escape kEscapes[] = {
      {L'\\', L"\\\\"}, {L'"', L"\\\""}, {L'\t', L"\\t"}, {L'\r', L"\\r"},
      {L'\n', L"\\n"},  {L'\b', L"\\b"}, {L'\'', L"\\'"},
  };
  const size_t rows = singleQuote == SingleQuote::kEscape ? std::size(kEscapes) : 6;
  // Built apart, so that the source may be any part of this string.
  cWCS escaped;
  for (const wchar_t* c = source; c && *c; ++c) {
    const Escape* row = std::find_if(kEscapes, kEscapes + rows, [&](auto& e) { return e.c == *c; });
    const bool added = row < kEscapes + rows
                           ? escaped.Append(row->text.data(), static_cast<int>(row->text.size()))
                           : escaped.Append(*c);
    if (!added) return text;
  }
  if (source && source == text) return Swap(escaped);
  Append(escaped.text, escaped.length);
  return text;
}

}  // namespace orvelline
