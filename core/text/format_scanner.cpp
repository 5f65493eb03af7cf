#include "core/text/format_scanner.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cwchar>

#include "core/text/plain_text.h"

namespace orvelline {
namespace {

using Kind = FormatPiece::Kind;
using std::wstring_view;

constexpr size_t kMaxConversionLength = 98;

// Far enough beyond the 511 characters that are kept for the cut text to come out the same, and
// small enough for the runtime not to choke.
constexpr int kMaxWidth = 2048;
constexpr int kMaxPrecision = 1100;

wchar_t CharAt(wstring_view text, size_t index) {
  return index < text.size() ? text[index] : L'\0';
}

int FindCharFrom(wstring_view text, size_t start, wchar_t c) {
  const size_t index = text.find(c, start);
  return index == wstring_view::npos ? -1 : static_cast<int>(index);
}

bool IsOneOf(wstring_view set, wchar_t c) {
  return FindCharFrom(set, 0, c) >= 0;
}
bool IsTypeChar(wchar_t c) {
  return IsOneOf(L"cCdiouxXeEfgGnpsS", c);
}
bool IsIntegerType(wchar_t c) {
  return IsOneOf(L"diouxX", c);
}
bool IsCharType(wchar_t c) {
  return IsOneOf(L"cC", c);
}
bool IsFloatType(wchar_t c) {
  return IsOneOf(L"eEfgG", c);
}
bool IsFlagChar(wchar_t c) {
  return IsOneOf(L"-+0 #", c);
}

// A digit gives its value, a minus sign -1.
bool ParseDigitOrMinus(wchar_t c, int& value) {
  if (!IsDigitW(c) && c != L'-') return false;
  value = c == L'-' ? -1 : c - L'0';
  return true;
}

// Reads digits and moves `index` past them. A number that is too large becomes INT_MAX.
int ReadNumber(wstring_view text, size_t& index) {
  int64_t number = 0;
  for (; IsDigitW(CharAt(text, index)); ++index) {
    number = std::min<int64_t>(number * 10 + (text[index] - L'0'), INT_MAX);
  }
  return static_cast<int>(number);
}

wstring_view MatchSizePrefix(wstring_view text, size_t index) {
  for (const wstring_view prefix : {L"I64", L"I32", L"I", L"l", L"h"}) {
    if (text.substr(index).starts_with(prefix)) return prefix;
  }
  return {};
}

size_t SizePrefixLength(wstring_view text, size_t index) {
  return MatchSizePrefix(text, index).size();
}

struct Conversion {
  wchar_t flag = 0;
  bool zeroPadded = false;
  int width = 0;
  int precision = -1;
  wstring_view prefix;
  wchar_t type = 0;
  size_t length = 0;
};

// `text` starts at the percent sign.
Conversion ParseConversion(wstring_view text) {
  Conversion conversion;
  size_t index = 1;
  if (IsFlagChar(CharAt(text, index))) conversion.flag = text[index++];
  conversion.zeroPadded = CharAt(text, index) == L'0';
  conversion.width = ReadNumber(text, index);
  if (CharAt(text, index) == L'.') conversion.precision = ReadNumber(text, ++index);
  conversion.prefix = MatchSizePrefix(text, index);
  index += conversion.prefix.size();
  conversion.type = CharAt(text, index);
  conversion.length = std::min(index + 1, text.size());
  return conversion;
}

wchar_t* WriteNumber(wchar_t* out, int number) {
  if (number >= 10) out = WriteNumber(out, number / 10);
  *out++ = static_cast<wchar_t>(L'0' + number % 10);
  return out;
}

// Spells a conversion out for the runtime, and tells which argument goes with it. Only a prefix
// that agrees with the argument's size and means something for the type is passed on.
FormatArgument CopyFormatSpec(const Conversion& conversion, wchar_t* out) {
  const bool isFloat = IsFloatType(conversion.type);
  const bool is64 = conversion.prefix == L"I64";
  const bool keepsPrefix =
      is64 ? IsIntegerType(conversion.type) : !isFloat && !conversion.prefix.starts_with(L'I');
  *out++ = L'%';
  if (conversion.flag) *out++ = conversion.flag;
  if (conversion.zeroPadded) *out++ = L'0';
  if (conversion.width > 0) out = WriteNumber(out, std::min(conversion.width, kMaxWidth));
  if (conversion.precision >= 0) {
    *out++ = L'.';
    out = WriteNumber(out, std::min(conversion.precision, kMaxPrecision));
  }
  if (keepsPrefix) out = std::ranges::copy(conversion.prefix, out).out;
  *out++ = conversion.type;
  *out = 0;
  if (isFloat) return FormatArgument::kDouble;
  return is64 ? FormatArgument::kInt64 : FormatArgument::kInt32;
}

FormatPiece UnusedPiece(wstring_view text, const Conversion& conversion) {
  return {.kind = Kind::kUnused,
          .argument = FormatArgument::kPointer,
          .literal = text.substr(0, conversion.length)};
}

// "h" and "S" make a char text, "l" a wide one, as in the runtime's wide formatter. A precision,
// a flag that means nothing to a text, or an "I" prefix leaves the conversion written out.
FormatPiece TextPiece(wstring_view text, const Conversion& conversion) {
  const bool narrow =
      conversion.prefix == L"h" || (conversion.type == L'S' && conversion.prefix != L"l");
  const bool plain =
      conversion.prefix.empty() || conversion.prefix == L"h" || conversion.prefix == L"l";
  const bool padded = conversion.flag == 0 || conversion.flag == L'-' || conversion.flag == L'0';
  if (!plain || !padded || conversion.precision >= 0) return UnusedPiece(text, conversion);
  return {.kind = Kind::kText,
          .argument = narrow ? FormatArgument::kNarrowText : FormatArgument::kText,
          .number = conversion.width,
          .alignLeft = conversion.flag == L'-'};
}

}  // namespace

FormatPiece FormatScanner::Next() {
  if (rest.empty()) return {};
  const int percent = FindCharFrom(rest, 0, L'%');
  if (percent != 0) return TakeLiteral(percent < 0 ? rest.size() : percent);
  int digit = 0;
  return ParseDigitOrMinus(CharAt(rest, 1), digit) ? NextNumbered() : NextTyped(1);
}

FormatPiece FormatScanner::NextNumbered() {
  const bool alignLeft = rest[1] == L'-';
  size_t index = alignLeft ? 2 : 1;
  if (int digit = 0; !ParseDigitOrMinus(CharAt(rest, index), digit)) {
    rest = {};
    return {.kind = Kind::kMalformed};
  }
  const int number = ReadNumber(rest, index);
  const size_t prefixLength = SizePrefixLength(rest, index);
  index += prefixLength;

  if (!positional && IsTypeChar(CharAt(rest, index))) {
    // A size prefix means what it means without the width: "%5hs" is not a wide text.
    if (prefixLength > 0) return NextForRuntime();
    FormatPiece piece = NextTyped(index);
    piece.number = number;
    piece.alignLeft = alignLeft;
    return piece;
  }
  if (number == 0) {
    rest = {};
    return {};
  }
  positional = true;
  rest.remove_prefix(index);
  return {.kind = Kind::kReference, .number = number};
}

FormatPiece FormatScanner::NextTyped(size_t typeIndex) {
  FormatPiece piece;
  switch (CharAt(rest, typeIndex)) {
    case L'%':
      piece = {.kind = Kind::kLiteral, .literal = L"%"};
      break;
    case L'P':
      piece = {.kind = Kind::kBlanks, .argument = FormatArgument::kInt32};
      break;
    case L'p':
      piece = {.kind = Kind::kPointer, .argument = FormatArgument::kPointer};
      break;
    case L's':
      piece = {.kind = Kind::kText, .argument = FormatArgument::kText};
      break;
    default:
      return NextForRuntime();
  }
  rest.remove_prefix(typeIndex + 1);
  return piece;
}

FormatPiece FormatScanner::NextForRuntime() {
  const Conversion conversion = ParseConversion(rest);
  if (conversion.length > kMaxConversionLength) return TakeLiteral(2);
  const wchar_t type = conversion.type;
  FormatPiece piece;
  // These take a pointer whatever their prefix says, and none of them goes to the runtime: a text
  // is formatted here, and a count is never written back.
  if (type == L's' || type == L'S') {
    piece = TextPiece(rest, conversion);
  } else if (type == L'p') {
    piece = {.kind = Kind::kPointer, .argument = FormatArgument::kPointer};
  } else if (type == L'n') {
    piece = UnusedPiece(rest, conversion);
  } else if (IsIntegerType(type) || IsCharType(type) || IsFloatType(type)) {
    piece = {.kind = Kind::kRuntime};
    piece.argument = CopyFormatSpec(conversion, piece.conversion);
  } else {
    return TakeLiteral(conversion.length);
  }
  rest.remove_prefix(conversion.length);
  return piece;
}

FormatPiece FormatScanner::TakeLiteral(size_t count) {
  const FormatPiece piece{.kind = Kind::kLiteral, .literal = rest.substr(0, count)};
  rest.remove_prefix(count);
  return piece;
}

}  // namespace orvelline
