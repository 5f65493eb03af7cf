#include "core/text/numbers.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <limits>

#include "core/text/hex.h"
#include "core/text/narrow_string.h"

namespace orvelline {

int CountBits(uint32_t value) {
  return std::popcount(value);
}

int CountDigits(int64_t value) {
  int digits = 0;
  for (; value > 0; value /= 10) ++digits;
  return digits;
}

bool DigitValue(wchar_t c, int* value) {
  if (!IsDigitW(c)) return false;
  if (value) *value = c - L'0';
  return true;
}

bool AddHexDigit(uint16_t& value, wchar_t c) {
  const int digit = HexDigitValue(c);
  if (digit < 0) return false;
  value = static_cast<uint16_t>(value * 16 + digit);
  return true;
}

int64_t RoundDecimal(int64_t value, int count) {
  for (int i = 0; i < count; ++i) value = value / 10 + (value % 10 >= 5 ? 1 : 0);
  for (int i = 0; i < count; ++i) {
    const int64_t before = value;
    if (__builtin_mul_overflow(before, 10, &value)) {
      return before < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
  }
  return value;
}

const wchar_t* BytesToHex(cWCS& text, const void* bytes, int count, wchar_t separator,
                          Placement placement) {
  count = std::max(count, 0);
  const int64_t size = 3 * int64_t{count} + 1;
  if (size > INT_MAX) return text.Text();
  cWCS digits(static_cast<int>(size));
  if (!digits.Data()) return text.Text();
  BytesToHexW(digits.Data(), digits.Length(), bytes, count, separator);
  digits.SetLength(kWholeText);
  if (placement == Placement::kAppend) {
    text.Append(digits.Text(), digits.Length());
  } else {
    text.Assign(digits.Text(), digits.Length());
  }
  return text.Text();
}

const wchar_t* FormatDottedQuad(cWCS& text, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    text.AppendFormat(L"%d%s", (value >> shift) & 0xFF, shift > 0 ? L"." : L"");
  }
  return text.Text();
}

uint32_t ParseDottedQuad(const char* text) {
  int parts[4] = {};
  if (!text || std::sscanf(text, "%d.%d.%d.%d", &parts[0], &parts[1], &parts[2], &parts[3]) != 4) {
    return 0;
  }
  uint32_t value = 0;
  for (const int part : parts) value = value << 8 | (static_cast<uint32_t>(part) & 0xFF);
  return value;
}

uint32_t ParseDottedQuadW(const cWCS& text) {
  const cMbs narrow(text.Text(), text.Length(), TextList::kSingle);
  return ParseDottedQuad(narrow.Text());
}

}  // namespace orvelline
