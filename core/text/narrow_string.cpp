#include "core/text/narrow_string.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/memory/checked_alloc.h"
#include "core/memory/wipe.h"
#include "core/text/quoting.h"

namespace orvelline {
namespace {

void MapBytes(char* text, int count, int (*map)(int)) {
  for (int i = 0; i < count; ++i)
    text[i] = static_cast<char>(map(static_cast<unsigned char>(text[i])));
}

// Drops trailing zeros of a run of digits, but keeps its first digit.
int SignificantDigits(const char* digits, int count) {
  while (count > 1 && digits[count - 1] == '0') --count;
  return count;
}

}  // namespace

cMbs::cMbs(int count) {
  text = Alloc(int64_t{count} + 1, capacity);
  length = text ? count + 1 : 0;
}

std::string_view cMbs::View() const {
  return text ? std::string_view(text, length - 1) : std::string_view();
}

void cMbs::WipeFree(char*& buffer, int* bufferCapacity) {
  if (!buffer) return;
  WipeMemory(buffer, bufferCapacity ? *bufferCapacity : std::strlen(buffer));
  if (bufferCapacity) *bufferCapacity = 0;
  CheckedFree(std::exchange(buffer, nullptr));
}

char* cMbs::Alloc(int64_t count, int& bufferCapacity) {
  bufferCapacity = 0;
  if (count < 1) return nullptr;
  const int64_t bytes = RoundUpToBufferStep(count);
  auto* buffer = static_cast<char*>(CheckedAlloc(bytes));
  if (!buffer) return nullptr;
  std::memset(buffer, 0, bytes);
  bufferCapacity = static_cast<int>(bytes);
  return buffer;
}

void cMbs::Swap(cMbs& other) noexcept {
  std::swap(text, other.text);
  std::swap(length, other.length);
  std::swap(capacity, other.capacity);
}

int cMbs::Assign(const char* source, int count) {
  count = ResolveCount(source, count);
  if (text && count < capacity) {
    CopyOrZero(text, source, count);
    text[count] = 0;
    length = count + 1;
    return 1;
  }
  int newCapacity = 0;
  char* buffer = Alloc(int64_t{count} + 1, newCapacity);
  if (!buffer) return 0;
  // The source may be part of the old buffer, so that goes last.
  CopyOrZero(buffer, source, count);
  WipeFree(text, &capacity);
  text = buffer;
  capacity = newCapacity;
  length = count + 1;
  return 1;
}

bool cMbs::AppendBytes(const char* source, int count) {
  if (!text) return Assign(source, count) != 0;
  const int64_t newLength = int64_t{length} + count;
  if (count < 0 || newLength >= INT_MAX) return false;
  const int end = length - 1;
  if (capacity > newLength + 1) {
    CopyOrZero(text + end, source, count);
  } else {
    int newCapacity = 0;
    char* buffer = Alloc(newLength, newCapacity);
    if (!buffer) return false;
    CopyOrZero(buffer, text, end);
    CopyOrZero(buffer + end, source, count);
    WipeFree(text, &capacity);
    text = buffer;
    capacity = newCapacity;
  }
  length = static_cast<int>(newLength);
  text[length - 1] = 0;
  return true;
}

int cMbs::Append(const char* source, int count) {
  if (!text) return Assign(source, count) ? length : 0;
  if (count < 0) {
    if (!source) return 0;
    count = StrLenA(source);
  }
  return AppendBytes(source, count) ? count : 0;
}

int cMbs::AppendWide(const wchar_t* source, int count, TextList list, UINT codePage) {
  int bufferCapacity = 0;
  int converted = 0;
  char* buffer = NewMbsFromWcs(source, bufferCapacity, count, list, codePage, converted);
  if (!buffer) return 0;
  // Converted whole, the text brings its terminator along.
  const int content = count < 0 ? converted - 1 : converted;
  const bool appended = AppendBytes(buffer, content);
  WipeFree(buffer, &bufferCapacity);
  return appended ? content : 0;
}

bool cMbs::AssignWide(const wchar_t* source, int count, TextList list, UINT codePage) {
  // The system refuses to convert nothing.
  if (source && count == 0) return Assign(nullptr, 0) != 0;
  int bufferCapacity = 0;
  int converted = 0;
  char* buffer = NewMbsFromWcs(source, bufferCapacity, count, list, codePage, converted);
  if (!buffer) return false;
  Free();
  text = buffer;
  capacity = bufferCapacity;
  length = count < 0 ? converted : converted + 1;
  return true;
}

int cMbs::AppendQuoted(const char* source, int count) {
  count = source ? ResolveCount(source, count) : std::max(count, 0);
  cMbs quoted;
  bool complete = true;
  WriteQuoted(source, count, [&](char c) { complete = complete && quoted.AppendBytes(&c, 1); });
  return complete && AppendBytes(quoted.text, quoted.length - 1) ? count : 0;
}

int cMbs::AppendUnquoted(const char* source, int count) {
  if (!source) return 0;
  cMbs copy(source, count);
  // As in cWCS::Unquote, a counted text ends at its count, not at the copy's terminator.
  int unquoted = count >= 0 ? copy.length - 1 : kWholeText;
  const char* content = UnquoteInPlaceA(copy.text, unquoted);
  if (!content) return 0;
  // A text without quotes ends at its first NUL, as the wide twin's does.
  unquoted = StrLenBoundedA(content, static_cast<uint32_t>(unquoted));
  return AppendBytes(content, unquoted) ? unquoted : 0;
}

int cMbs::AppendText(const char* source, int count, const char* suffix, Quoting quoting) {
  bool appended = true;
  if (!source && count < 0) {
    appended = AppendBytes("NULL", 4);
  } else if (quoting == Quoting::kIfBlank) {
    const char* start = SkipBlanksA(source, count);
    appended = count == 0 || HasBlankA(start, count) ? AppendQuoted(start, count) == count
                                                     : AppendBytes(start, count);
  } else {
    appended = AppendBytes(source, ResolveCount(source, count));
  }
  if (appended && suffix) appended = AppendBytes(suffix, StrLenA(suffix));
  return appended ? length : 0;
}

int cMbs::AppendNumber(uint64_t magnitude, bool minus, int radix, const char* suffix) {
  if (radix < 2 || radix > 36) return 0;
  // Room for a minus sign and 64 binary digits.
  char digits[1 + 64];
  char* first = digits;
  if (minus) *first++ = '-';
  const char* end = std::to_chars(first, std::end(digits), magnitude, radix).ptr;
  if (!AppendBytes(digits, static_cast<int>(end - digits))) return 0;
  return !suffix || AppendBytes(suffix, StrLenA(suffix)) ? length : 0;
}

int cMbs::AppendInt(int value, int radix, const char* suffix) {
  const int64_t wide = value;
  return AppendNumber(static_cast<uint64_t>(wide < 0 ? -wide : wide), wide < 0, radix, suffix);
}

int cMbs::AppendInt64(int64_t value, int radix, const char* suffix) {
  const bool minus = value < 0 && (radix == 10 || value >= -9);
  const auto bits = static_cast<uint64_t>(value);
  return AppendNumber(minus ? 0 - bits : bits, minus, radix, suffix);
}

int cMbs::AppendI64(uint64_t value, int radix, const char* suffix) {
  const bool minus = radix == 10 && static_cast<int64_t>(value) < 0;
  return AppendNumber(minus ? 0 - value : value, minus, radix, suffix);
}

int cMbs::AppendDouble(double value) {
  if (!std::isfinite(value)) return 0;
  constexpr int kDigits = 16;
  // "d.ddddddddddddddde+dd": the 16 significant digits and the exponent of the first.
  char scientific[32];
  std::snprintf(scientific, sizeof scientific, "%.*e", kDigits - 1, std::fabs(value));
  char digits[kDigits];
  digits[0] = scientific[0];
  std::memcpy(digits + 1, scientific + 2, kDigits - 1);
  const int point = std::atoi(scientific + kDigits + 2) + 1;  // Digits before the point.

  char out[64];
  int used = 0;
  const auto put = [&](const char* from, int count) {
    std::memcpy(out + used, from, count);
    used += count;
  };
  if (std::signbit(value)) put("-", 1);
  if (point > kDigits - 1 || point < 0) {
    put(digits, 1);
    put(".", 1);
    put(digits + 1, SignificantDigits(digits + 1, kDigits - 1));
    put("e", 1);
  } else if (point == 0) {
    put("0.", 2);
    put(digits, SignificantDigits(digits, kDigits));
  } else {
    put(digits, point);
    put(".", 1);
    put(digits + point, SignificantDigits(digits + point, kDigits - point));
  }
  if (!AppendBytes(out, used)) return 0;
  return point > kDigits - 1 || point < 0 ? AppendInt(point - 1) : length;
}

bool cMbs::SetDouble(double value) {
  return SetLength(0) && AppendDouble(value);
}

int cMbs::SetLength(int count) {
  if (count < 0) return 0;
  if (!text) return Assign(nullptr, count) ? length : 0;
  const int characters = length - 1;
  if (characters >= count) {
    std::memset(text + count, 0, characters - count);
    length = count + 1;
  } else if (!AppendBytes(nullptr, count - characters)) {
    return 0;
  }
  return length;
}

bool cMbs::EqualsBy(const char* other, int count,
                    int (*compare)(const char*, const char*, size_t)) const {
  const bool ownEmpty = !text || length <= 1 || text[0] == 0;
  if (!other || count == 0) return ownEmpty;
  if (ownEmpty) return other[0] == 0;
  // The runtime's case-insensitive comparison was seen to refuse a count beyond INT_MAX.
  return compare(text, other, static_cast<size_t>(count < 0 ? INT_MAX : count)) == 0;
}

bool cMbs::Equals(const char* other, int count) const {
  return EqualsBy(other, count, std::strncmp);
}

bool cMbs::EqualsNoCase(const char* other, int count) const {
  return EqualsBy(other, count, _strnicmp);
}

const char* cMbs::ToLower() {
  MapBytes(text, length - 1, std::tolower);
  return text;
}

const char* cMbs::ToUpper() {
  MapBytes(text, length - 1, std::toupper);
  return text;
}

const char* cMbs::RemoveBlanks() {
  cMbs kept;
  kept.AppendNonBlank(text);
  Swap(kept);
  return text;
}

int cMbs::AppendNonBlank(const char* source, int count) {
  count = ResolveCount(source, count);
  cMbs kept;
  for (int i = 0; source && i < count && source[i]; ++i) {
    if (!IsBlankA(source[i]) && !kept.AppendBytes(source + i, 1)) return 0;
  }
  return AppendBytes(kept.text, kept.length - 1) ? length : 0;
}

int cMbs::ToWide(wchar_t* out, int size, UINT codePage) const {
  if (!text) return 0;
  return MbsToWcsMulti(out, size, text, length, TextList::kSingle, codePage);
}

bool HasBlankA(const char* text, int count) {
  if (!text) return false;
  const int limit = count < 0 ? INT_MAX : count;
  for (int i = 0; i < limit && text[i]; ++i) {
    if (text[i] == ' ') return true;
  }
  return false;
}

char* StripTrailingZerosA(char* text) {
  for (int end = StrLenA(text); end > 0 && text[end - 1] == '0';) text[--end] = 0;
  return text;
}

char* NewMbsFromWcs(const wchar_t* source, int& bufferCapacity, int count, TextList list,
                    UINT codePage, int& converted) {
  bufferCapacity = 0;
  converted = 0;
  const int needed = WcsToMbsMulti(nullptr, 0, source, count, list, codePage);
  if (needed == 0) return nullptr;
  // One byte more for the terminator of a text that was not converted with its own.
  char* buffer = cMbs::Alloc(int64_t{needed} + 1, bufferCapacity);
  if (!buffer) return nullptr;
  converted = WcsToMbsMulti(buffer, needed, source, count, list, codePage);
  if (converted == 0) cMbs::WipeFree(buffer, &bufferCapacity);
  return buffer;
}

char* DupWcsAsMbs(const wchar_t* source, int length) {
  cMbs converted;
  if (source) converted.AssignWide(source, length, TextList::kSingle);
  return DupMbs(converted.Text(), static_cast<int>(converted.View().size()));
}

}  // namespace orvelline
