// The records of the parameter file that the extension exchanges with the product's main program.
//
// The file is a plain sequence of records, with no header, count or end mark: each is a signed
// 32-bit little-endian length followed by that many bytes. Texts travel as UTF-16LE with their
// terminator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace orvelline {

// Records beyond this many are neither written nor read.
inline constexpr int kMaxParamRecords = 10;

// The largest answer text that fits a path buffer of MAX_PATH characters with its terminator.
inline constexpr int kMaxParamTextBytes = 520;

struct ParamRecordPrefix {
  int32_t length;  // bytes of data that follow
};
static_assert(sizeof(ParamRecordPrefix) == 4);
static_assert(offsetof(ParamRecordPrefix, length) == 0);

// Views into the bytes of one parameter file.
struct ParamRecords {
  std::span<const uint8_t> items[kMaxParamRecords];
  int count = 0;
};

// Splits a whole parameter file into its first kMaxParamRecords records. Reading ends at the first
// record that is incomplete: a prefix cut short, or a length that is negative or reaches beyond
// the end of the file. The views lie inside `file`, so a copy of a record never needs more than
// the file holds, whatever a length claims.
ParamRecords SplitParamRecords(std::span<const uint8_t> file);

// The record read as narrow text in decimal, as "%d" reads it: leading blanks, an optional sign,
// then digits up to the first byte that is none; a value beyond 32 bits saturates. Nothing past the
// record is read. False, with `value` untouched, when no digit comes.
bool ParseParamNumber(std::span<const uint8_t> record, int& value);

// The record as UTF-16 text in `output`, cut so that the terminator fits; a record of an odd size
// ends in a character made of its last byte. False, with `output` untouched, unless the record
// holds 1 to kMaxParamTextBytes bytes.
bool CopyParamText(std::span<const uint8_t> record, wchar_t* output, int capacity);

}  // namespace orvelline
