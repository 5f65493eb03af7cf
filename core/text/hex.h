// Bytes as hexadecimal text: written in upper case, read in either case.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

namespace orvelline {

// The digit for the low four bits.
template <class Char>
constexpr Char HexDigitOf(unsigned value) {
  return "0123456789ABCDEF"[value & 0xF];
}
inline constexpr auto& HexDigitA = HexDigitOf<char>;
inline constexpr auto& HexDigitW = HexDigitOf<wchar_t>;
inline constexpr auto& HexDigit = HexDigitW;

// The value of a hex digit, or -1 for any other character.
template <class Char>
constexpr int HexDigitValue(Char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Writes two digits, the separator (0 for none) and a terminator into a buffer of 4 characters.
template <class Char>
constexpr Char* FormatHexByte(Char* buffer, uint8_t byte, Char separator) {
  buffer[0] = HexDigitOf<Char>(byte >> 4);
  buffer[1] = HexDigitOf<Char>(byte);
  buffer[2] = separator;
  if (separator) buffer[3] = 0;
  return buffer;
}
inline constexpr auto& FormatHexByteA = FormatHexByte<char>;
inline constexpr auto& FormatHexByteW = FormatHexByte<wchar_t>;

// The two digits of a byte, terminated.
constexpr std::array<wchar_t, 3> ByteToHexW(uint8_t byte) {
  return {HexDigitW(byte >> 4), HexDigitW(byte), 0};
}

// Writes as many bytes as fit, each followed by the separator (0 for none), and a terminator.
// Returns the number of bytes written out.
template <class Char>
int BytesToHexText(Char* out, int size, const void* bytes, int count, Char separator) {
  const int group = separator ? 3 : 2;
  int converted = 0;
  for (; converted < count && size > group; ++converted, out += group, size -= group) {
    FormatHexByte(out, static_cast<const uint8_t*>(bytes)[converted], separator);
  }
  return converted;
}
inline constexpr auto& BytesToHexA = BytesToHexText<char>;
inline constexpr auto& BytesToHexW = BytesToHexText<wchar_t>;

// Reads two digits. The second character is looked at only when the first is a digit.
template <class Char>
constexpr bool HexPairToByte(uint8_t& byte, const Char* text) {
  byte = 0;
  for (int i = 0; i < 2; ++i) {
    const int value = HexDigitValue(text[i]);
    if (value < 0) return false;
    byte = static_cast<uint8_t>(byte * 16 + value);
  }
  return true;
}
inline constexpr auto& HexPairToByteA = HexPairToByte<char>;
inline constexpr auto& HexPairToByteW = HexPairToByte<wchar_t>;

// Reads pairs of digits up to the first thing that is none, storing those that fit `out` (may be
// null) and counting all. Blanks are skipped. Char text may be a dump from a source file: there,
// line ends are skipped too, and so is a backslash with the character after it, as in "\x41".
template <class Char>
int HexToBytes(void* out, int size, const Char* text) {
  constexpr bool kDump = std::is_same_v<Char, char>;
  int count = 0;
  while (text && *text) {
    uint8_t byte = 0;
    if (*text == ' ' || (kDump && (*text == '\r' || *text == '\n'))) {
      ++text;
    } else if (kDump && *text == '\\' && text[1]) {
      text += 2;
    } else if (HexPairToByte(byte, text)) {
      if (out && count < size) static_cast<uint8_t*>(out)[count] = byte;
      ++count;
      text += 2;
    } else {
      break;
    }
  }
  return count;
}
inline constexpr auto& HexToBytesA = HexToBytes<char>;
inline constexpr auto& HexToBytesW = HexToBytes<wchar_t>;

}  // namespace orvelline
