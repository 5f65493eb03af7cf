// Small functions on numbers: bits and digits, decimal rounding, hex text and dotted quads.
#pragma once

#include <cstdint>

#include "core/text/bounded_text.h"
#include "core/text/wide_string.h"

namespace orvelline {

int CountBits(uint32_t value);

// Decimal digits of a value of 1 or more; 0 for 0 and for negative values.
int CountDigits(int64_t value);

// Whether `c` is '0' to '9', and its value in `*value` (may be null) when it is.
bool DigitValue(wchar_t c, int* value);

// Adds a hex digit of either case to `value` (value × 16 + digit, in 16 bits). False, with the
// value unchanged, for any other character.
bool AddHexDigit(uint16_t& value, wchar_t c);

// Rounds away `count` decimal digits one at a time, each half up: 145 gives 150 for one digit,
// 200 for two. Negative values move toward zero. A result beyond 64 bits saturates.
int64_t RoundDecimal(int64_t value, int count);

// The hex text of the bytes, each followed by the separator unless that is 0, in place of the
// string's text or behind it. Returns the string's text.
const wchar_t* BytesToHex(cWCS& text, const void* bytes, int count, wchar_t separator,
                          Placement placement = Placement::kReplace);

// Appends the four bytes of a value, most significant first, as "10.0.0.1". Returns the text.
const wchar_t* FormatDottedQuad(cWCS& text, uint32_t value);

// Reads "10.0.0.1" back, each number cut to its low 8 bits; 0 unless all four numbers are there.
uint32_t ParseDottedQuad(const char* text);
uint32_t ParseDottedQuadW(const cWCS& text);

}  // namespace orvelline
