#include "core/text/wide_string.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <utility>

#include "core/memory/checked_alloc.h"
#include "core/memory/wipe.h"
#include "core/text/bounded_text.h"
#include "core/text/hex.h"
#include "core/text/quoting.h"

namespace orvelline {
namespace {

// The `count`-th line feed of a text, or null.
const wchar_t* FindLineFeed(const wchar_t* text, int count) {
  const wchar_t* feed = std::wcschr(text, L'\n');
  for (; feed && count > 1; --count) feed = std::wcschr(feed + 1, L'\n');
  return feed;
}

// Gives `made` a text of `count` NULs to be written over, and returns it; null when the count is
// too large for a string. A result is made in one piece, so that one too long fails at once.
wchar_t* NewTextOfLength(cWCS& made, int64_t count) {
  if (count > INT_MAX) return nullptr;
  cWCS room(static_cast<int>(count));
  made.Swap(room);
  return made.Data();
}

}  // namespace

cWCS::cWCS(cWCS& other, Transfer transfer) {
  if (transfer == Transfer::kTake) {
    Swap(other);
  } else {
    Append(other.text, other.length);
  }
}

// Delegating makes this a whole object, so that its buffer is wiped should `fill` throw.
cWCS::cWCS(void (*fill)(cWCS&)) : cWCS() {
  Release();
  fill(*this);
}

void cWCS::Init() {
  text = nullptr;
  capacity = 0;
  length = 0;
}

wchar_t* cWCS::AllocBuffer(int64_t needed, int& bufferCapacity) {
  constexpr int64_t kCharSize = sizeof(wchar_t);
  const int64_t bytes = RoundUpToBufferStep(std::max<int64_t>(needed, 1) * kCharSize);
  auto* buffer = static_cast<wchar_t*>(CheckedAlloc(bytes));
  bufferCapacity = buffer ? static_cast<int>(bytes / kCharSize) : 0;
  return buffer;
}

void cWCS::FreeBuffer(wchar_t* buffer, int& bufferCapacity) {
  if (!buffer) return;
  WipeMemory(buffer, bufferCapacity * sizeof(wchar_t));
  bufferCapacity = 0;
  CheckedFree(buffer);
}

void cWCS::Release() {
  FreeBuffer(text, capacity);
  Init();
}

wchar_t* cWCS::Detach() {
  wchar_t* buffer = text;
  // The new owner only knows the length, so nothing may be left behind it.
  if (buffer) WipeMemory(buffer + length, (capacity - length) * sizeof(wchar_t));
  Init();
  return buffer;
}

const wchar_t* cWCS::Swap(cWCS& other) noexcept {
  std::swap(text, other.text);
  std::swap(capacity, other.capacity);
  std::swap(length, other.length);
  return text;
}

wchar_t cWCS::GetAt(int index) const {
  return index >= 0 && index < length ? text[index] : L'\0';
}

wchar_t cWCS::GetAtFromEnd(int index) const {
  return index >= 0 ? GetAt(length - 1 - index) : L'\0';
}

wchar_t cWCS::SetAt(int index, wchar_t c) {
  if (index < 0 || index >= length) return 0;
  text[index] = c;
  return c;
}

int cWCS::SetLength(int newLength) {
  if (newLength < 0) {
    // A caller may have filled the buffer beyond the length that it reserved.
    newLength = length == 0 ? 0 : StrLenBoundedW(text, capacity - 1);
  } else if (newLength > length && !Append(nullptr, newLength - length)) {
    return 0;
  }
  length = newLength;
  if (text) text[length] = 0;
  return length + 1;
}

int cWCS::Append(const wchar_t* source, int count) {
  count = ResolveCount(source, count);
  const int64_t needed = int64_t{length} + count + 1;
  if (text && needed < capacity) {
    CopyOrZero(text + length, source, count);
  } else {
    int newCapacity = 0;
    wchar_t* buffer = AllocBuffer(needed, newCapacity);
    if (!buffer) return 0;
    CopyWChars(buffer, text, length);
    // The source may be part of the old buffer, so that goes last.
    CopyOrZero(buffer + length, source, count);
    FreeBuffer(text, capacity);
    text = buffer;
    capacity = newCapacity;
  }
  length += count;
  text[length] = 0;
  return count + 1;
}

int cWCS::AppendA(const char* source, int count) {
  count = ResolveCount(source, count);
  wchar_t* room = AppendSpace(count);
  if (!room) return 0;
  for (int i = 0; source && i < count; ++i) room[i] = static_cast<unsigned char>(source[i]);
  return count;
}

wchar_t* cWCS::AppendSpace(int count) {
  if (count <= 0) return count == 0 ? text : nullptr;
  const int end = StrLenBoundedW(text, length);
  if (count > INT_MAX - end || !SetLength(end + count)) return nullptr;
  std::fill_n(text + end, count, L'\0');
  return text + end;
}

int cWCS::AppendQuoted(const wchar_t* source, int count) {
  count = ResolveCount(source, count);
  int64_t quotedLength = 0;
  WriteQuoted(source, count, [&](wchar_t) { ++quotedLength; });
  cWCS quoted;
  wchar_t* out = NewTextOfLength(quoted, quotedLength);
  if (!out) return 0;
  WriteQuoted(source, count, [&](wchar_t c) { *out++ = c; });
  return Append(quoted.text, quoted.length) ? count : 0;
}

int cWCS::AppendHex(const void* bytes, int count, wchar_t separator) {
  if (count < 1) return 0;
  cWCS digits;
  wchar_t* out =
      NewTextOfLength(digits, int64_t{count} * (separator ? 3 : 2) - (separator ? 1 : 0));
  if (!out) return 0;
  for (int i = 0; i < count; ++i) {
    if (i > 0 && separator) *out++ = separator;
    const auto hex = ByteToHexW(static_cast<const uint8_t*>(bytes)[i]);
    *out++ = hex[0];
    *out++ = hex[1];
  }
  return Append(digits.text, digits.length) ? count : 0;
}

int cWCS::AppendInt(int value, int radix) {
  // The runtime would end the process for any other radix.
  if (radix < 2 || radix > 36) return 0;
  wchar_t digits[sizeof value * CHAR_BIT + 1];
  _itow_s(value, digits, std::size(digits), radix);
  const int count = StrLenW(digits);
  wchar_t* room = AppendSpace(count);
  if (!room) return 0;
  CopyWChars(room, digits, count);
  return length;
}

int cWCS::Assign(const wchar_t* source, int count) {
  if (source && source == text) {
    if (count >= 0) SetLength(count);
    return length;
  }
  count = ResolveCount(source, count);
  if (count < capacity) {
    CopyOrZero(text, source, count);
    length = count;
    text[length] = 0;
    return count;
  }
  cWCS larger(source, count);
  if (!larger.text) return 0;
  Swap(larger);
  return count + 1;
}

bool cWCS::AssignInPlace(const wchar_t* source, int count) {
  count = ResolveCount(source, count);
  if (count >= capacity) return false;
  StrCopyW(text, source, count + 1, Terminator::kForce);
  length = count;
  return true;
}

int cWCS::AssignMultiByte(const char* source, int count, UINT codePage) {
  if (!source) {
    Assign(nullptr, count);
    return length;
  }
  codePage = ResolveCodePage(codePage);
  if (count == kWholeText) count = StrLenA(source);
  const int needed = count > 0 ? MultiByteToWideChar(codePage, 0, source, count, nullptr, 0) : 0;
  cWCS converted(needed);
  if (converted.length > 0) {
    converted.SetLength(MultiByteToWideChar(codePage, 0, source, count, converted.text, needed));
  }
  Swap(converted);
  return length;
}

bool cWCS::AssignBetween(const wchar_t* source, const wchar_t* startMarker,
                         const wchar_t* endMarker) {
  const wchar_t* start = source ? source : L"";
  if (startMarker) {
    start = *startMarker ? std::wcsstr(start, startMarker) : nullptr;
    if (!start) return false;
    start += StrLenW(startMarker);
  }
  const wchar_t* end = IsEmptyStrW(endMarker) ? nullptr : std::wcsstr(start, endMarker);
  Assign(start, end ? static_cast<int>(end - start) : kWholeText);
  return true;
}

const wchar_t* cWCS::AssignLines(const wchar_t* source, int skip, int keep) {
  if (source && skip > 0) {
    const wchar_t* feed = FindLineFeed(source, skip);
    source = feed ? feed + 1 : nullptr;
  }
  Assign(source);
  return KeepLines(keep);
}

const wchar_t* cWCS::KeepLines(int count) {
  const wchar_t* feed = FindLineFeed(Text(), count);
  if (feed) SetLength(static_cast<int>(feed - text));
  return text;
}

const wchar_t* cWCS::PathJoin(const wchar_t* folder, const wchar_t* name) {
  cWCS path(folder);
  const bool needsBackslash = path.length > 0 && path.GetAtFromEnd(0) != L'\\';
  if (!path.text || (needsBackslash && !path.Append(L'\\')) || !path.Append(name)) return nullptr;
  return Swap(path);
}

int cWCS::Unquote(const wchar_t* source, int count) {
  const bool counted = source && count >= 0;
  cWCS copy(source ? source : text, counted ? count : kWholeText);
  if (!copy.text) return 0;
  // The copy's terminator is no part of a counted text: a count that ends before the closing
  // quote keeps what it holds.
  int unquoted = counted ? copy.length : kWholeText;
  return Assign(UnquoteInPlaceW(copy.text, unquoted));
}

const wchar_t* cWCS::OverwriteAt(int position, const wchar_t* source, int count) {
  if (position < 0) return nullptr;
  count = ResolveCount(source, count);
  if (count <= length - position) {
    CopyOrZero(text + position, source, count);
    return text;
  }
  cWCS result(*this);
  return result.SetLength(position) && result.Append(source, count) ? Swap(result) : nullptr;
}

const wchar_t* cWCS::ToLower() {
  std::transform(text, text + length, text, [](wchar_t c) { return std::towlower(c); });
  return text;
}

const wchar_t* cWCS::ToUpper() {
  std::transform(text, text + length, text, [](wchar_t c) { return std::towupper(c); });
  return text;
}

const wchar_t* cWCS::ReplaceChar(wchar_t from, wchar_t to, Doubling doubling) {
  if (doubling == Doubling::kUndouble) {
    length = UndoubleChars(text, from, to, length);
  } else if (doubling == Doubling::kDouble && length > 0) {
    cWCS result;
    wchar_t* out = NewTextOfLength(result, length + std::count(text, text + length, to));
    if (!out) return nullptr;
    for (const wchar_t c : View()) {
      if (c == to) *out++ = to;
      *out++ = c == from ? to : c;
    }
    Swap(result);
  } else if (doubling == Doubling::kNone) {
    std::replace(text, text + length, from, to);
  }
  return text;
}

const wchar_t* cWCS::ReplaceAll(const wchar_t* word, const wchar_t* replacement) {
  cFindWord finder;
  if (!finder.Start(text, word)) return text;
  bool complete = true;
  do {
    complete = finder.ReplaceCurrent(replacement);
  } while (complete && finder.FindNext());
  return complete && finder.AppendRest() ? Swap(finder) : nullptr;
}

bool cFindWord::Start(const wchar_t* searched, const wchar_t* wanted) {
  rest = searched;
  word = wanted;
  wordLength = StrLenW(wanted);
  match = nullptr;
  return FindNext();
}

bool cFindWord::FindNext() {
  if (!rest || wordLength == 0) return false;
  match = std::wcsstr(match ? match + wordLength : rest, word);
  return match != nullptr;
}

bool cFindWord::ReplaceCurrent(const wchar_t* replacement) {
  if (!match) return true;
  if (!Append(rest, static_cast<int>(match - rest)) || !Append(replacement)) return false;
  rest = match + wordLength;
  return true;
}

}  // namespace orvelline
