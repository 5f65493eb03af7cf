#include "core/text/plain_text.h"

#include <cwchar>
#include <string_view>

namespace orvelline {

bool EndsWithNoCase(const wchar_t* text, const wchar_t* ending) {
  if (!text || !ending) return false;
  const size_t length = std::wcslen(text);
  const size_t endingLength = std::wcslen(ending);
  return length >= endingLength && _wcsicmp(text + length - endingLength, ending) == 0;
}

int CompareStrN(const wchar_t* a, const wchar_t* b, size_t count) {
  constexpr int kNullOrder = 1000;
  if (a && b) return std::wcsncmp(a, b, count);
  if (a == b) return 0;
  return a ? kNullOrder : -kNullOrder;
}

wchar_t* CopyWChars(wchar_t* destination, const wchar_t* source, int count) {
  if (count > 0) std::wmemmove(destination, source, count);
  return destination;
}

int UndoubleChars(wchar_t* text, wchar_t from, wchar_t to, int count) {
  int kept = count;  // The result collects at the end of the range, from this index on.
  for (int i = count - 1; i >= 0; --i) {
    wchar_t c = text[i];
    if (c == from && i > 0 && text[i - 1] == from) {
      --i;
    } else if (c == from) {
      c = to;
    }
    text[--kept] = c;
  }
  const int remaining = count - kept;
  if (remaining < count) {
    CopyWChars(text, text + kept, remaining);
    text[remaining] = 0;
  }
  return remaining;
}

wchar_t* ReplaceCharUndouble(wchar_t* text, wchar_t from, wchar_t to, int count) {
  if (!text) return nullptr;
  const int counted = BoundedCount(text, count);
  const int kept = UndoubleChars(text, from, to, counted);
  // The rest of the text, and its terminator, close up behind the part that became shorter.
  if (kept < counted) CopyWChars(text + kept, text + counted, StrLenW(text + counted) + 1);
  return text;
}

bool MemFind(const void* buffer, size_t size, const char* text) {
  const std::string_view bytes(static_cast<const char*>(buffer), size);
  return bytes.find(text) != std::string_view::npos;
}

}  // namespace orvelline
