// Byte counts as short texts in steps of 1024, such as "1.5 MB", and such texts read back.
//
// The decimal is the user's separator, and unit words are translated where the active language
// holds them. Input takes English or translated unit names, and any leading part of one.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/text/wide_string.h"
#include "services/system/app_context.h"

namespace orvelline {

enum class BytesOnly : bool { kNo, kYes };

// What ParseSizeText gives for an unknown unit, and for a value beyond 64 bits.
inline constexpr uint64_t kInvalidSize = UINT64_MAX;

// The size with one decimal when the division left a rest, cut to the capacity. "NULL" for a null
// output.
const char* FormatSizeA(char* out, int capacity, BytesOnly bytesOnly, double size);
// The same in UTF-16, the unit translated. Null for a null output or a capacity of 0; an empty
// text when no memory could be had.
wchar_t* FormatSize(wchar_t* out, int capacity, BytesOnly bytesOnly, double size);
wchar_t* SizeToText(wchar_t* out, int capacity, uint64_t size, BytesOnly bytesOnly);
wchar_t* SizeToText64(wchar_t* out, int capacity, DWORD low, DWORD high);
const char* SizeToTextA64(char* out, int capacity, DWORD low, DWORD high);
// `zeroText`, when given, stands for a size of 0. "Null" when the string has no room.
const wchar_t* SizeToTextWCS(cWCS& out, uint64_t size, BytesOnly bytesOnly,
                             const wchar_t* zeroText);
const wchar_t* SizeToTextWCSd(cWCS& out, BytesOnly bytesOnly, const wchar_t* zeroText, double size);
// A buffer of the calling thread, overwritten by its next call.
const wchar_t* SizeToTextStatic(uint64_t size);

// "12 MB" gives 12582912, "100" gives 100. A fraction rounds up to the next byte: "1.5 KB" gives
// 1537. kInvalidSize for an unknown unit, with `multiplier` untouched, and for a value that does
// not fit 64 bits.
uint64_t ParseSizeText(const wchar_t* text, uint64_t* multiplier);
// The bytes of one unit, 1 for an empty text; kInvalidSize for an unknown one.
uint64_t ParseSizeUnit(const wchar_t* unit);
// Reads an item of the context's owner window; kInvalidSize when there is no such item.
uint64_t GetDlgItemSize(const AppContext& context, int item, uint64_t* multiplier);

// The user's decimal separator, read once.
char GetDecimalSeparator();

}  // namespace orvelline
