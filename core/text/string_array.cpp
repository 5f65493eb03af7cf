#include "core/text/string_array.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <string_view>
#include <utility>
#include <vector>

#include "core/memory/wipe.h"
#include "core/text/line_buffer.h"

namespace orvelline {

wchar_t* AllocStringBuffer(int count) {
  int capacity = 0;
  wchar_t* buffer = cWCS::AllocBuffer(count, capacity);
  // So that wiping an item over its length leaves nothing of it behind in the block.
  if (buffer) std::fill_n(buffer, capacity, L'\0');
  return buffer;
}

void FreeArrayString(const wchar_t* text) {
  int length = StrLenW(text) + 1;
  cWCS::FreeBuffer(const_cast<wchar_t*>(text), length);
}

bool HasEscapedZero(const wchar_t* text, int length) {
  length = ResolveCount(text, length);
  for (int i = 0; i + 1 < length; ++i) {
    if (text[i] == L'\\' && text[i + 1] == L'0') return true;
  }
  return false;
}

wchar_t* CopyArrayString(const wchar_t* text, int length, bool quoteFix) {
  length = BoundedCount(text, length);
  const auto endsWith = [&](std::wstring_view end) {
    return text && length >= static_cast<int>(end.size()) &&
           std::wstring_view(text + length - end.size(), end.size()) == end;
  };
  const bool fix = quoteFix && length >= 3 && HasEscapedZero(text, length) && endsWith(L"\"") &&
                   !endsWith(L"\\0\"");
  const int64_t needed = int64_t{length} + 1 + (fix ? 2 : 0);
  if (needed > INT_MAX) return nullptr;
  wchar_t* copy = AllocStringBuffer(static_cast<int>(needed));
  if (!copy) return nullptr;
  if (text) CopyWChars(copy, text, length);
  if (fix) CopyWChars(copy + length - 1, L"\\0\"", 3);
  return copy;
}

cStringArrayT::cStringArrayT(const wchar_t* const* texts, int count) : cStringArrayT() {
  // Delegating makes this a whole list, whose destructor frees what was added should an add throw.
  for (int i = 0; i < count; ++i) cStringArrayT::Add(texts[i]);
}

cStringArrayT::cStringArrayT(const char* const* texts, int count) : cStringArrayT() {
  for (int i = 0; i < count; ++i) cStringArrayT::Add(cWCSFromMbs(texts[i]).Text());
}

void cStringArrayT::RemoveAll() {
  while (count > 0) cStringArrayT::RemoveAt(static_cast<int>(count) - 1);
  Release();
}

int cStringArrayT::Add(const wchar_t* text) {
  return AddCopy(text, StrLenW(text), false, nullptr);
}

int cStringArrayT::AddCopy(const wchar_t* text, int length, bool quoteFix, int* index) {
  wchar_t* copy = CopyArrayString(text, length, quoteFix);
  if (!copy) {
    RemoveAll();
    return 0;
  }
  const int added = cStringArrayT::AddOwned(copy, index);
  if (added == 0) FreeArrayString(copy);
  return added;
}

int cStringArrayT::AddUnique(const wchar_t* text, int length, int* index) {
  const int found = FindPrefix(text, length);
  if (found != -1) {
    if (index) *index = found;
    return 0;
  }
  return cStringArrayT::AddCopy(text, length, false, index);
}

int cStringArrayT::AddOwned(wchar_t* text, int* index) {
  if (index) *index = Count();
  const wchar_t* item = text;
  return Append(&item, 1) ? Count() : 0;
}

bool cStringArrayT::RemoveAt(int index) {
  if (index < 0 || index >= Count()) return false;
  const wchar_t* item = items[index];
  std::copy(items + index + 1, items + count, items + index);
  items[--count] = nullptr;
  FreeArrayString(item);
  return true;
}

bool cStringArrayT::ReplaceAt(int index, const wchar_t* text, int length, bool quoteFix) {
  if (index < 0 || index >= Count()) return false;
  wchar_t* copy = CopyArrayString(text, text ? length : 0, quoteFix);
  if (!copy) return false;
  FreeArrayString(std::exchange(items[index], copy));
  return true;
}

int cStringArrayT::AddTexts(const wchar_t* const* texts, int textCount, bool quoteFix) {
  if (textCount < 1) return 0;
  for (int i = 0; i < textCount; ++i) AddCopy(texts[i], kWholeText, quoteFix, nullptr);
  return textCount;
}

bool cStringArrayT::AddArray(const cStringArrayT* other, bool append, bool quoteFix) {
  if (!append) RemoveAll();
  if (!other || other->Count() == 0) return true;
  // The other list may be this one, whose block moves with every item added.
  const std::vector<const wchar_t*> texts(other->begin(), other->end());
  return AddTexts(texts.data(), static_cast<int>(texts.size()), quoteFix) > 0;
}

int cStringArrayT::MergeUnique(const cStringArrayT& other) {
  int added = 0;
  const int otherCount = other.Count();
  for (int i = 0; i < otherCount; ++i) added += AddUnique(other[i], kWholeText, nullptr) != 0;
  return added;
}

int cStringArrayT::FindNoCase(const wchar_t* text) const {
  if (!text) return -1;
  for (int i = Count() - 1; i >= 0; --i) {
    if (_wcsicmp(items[i], text) == 0) return i;
  }
  return -1;
}

bool cStringArrayT::RemoveNoCase(const wchar_t* text) {
  const int found = FindNoCase(text);
  return found != -1 && RemoveAt(found);
}

int cStringArrayT::FindPrefix(const wchar_t* text, int length, const wchar_t** rest) const {
  const int compared = BoundedCount(text, length);
  for (int i = Count() - 1; i >= 0; --i) {
    if (compared == 0 || std::wcsncmp(items[i], text, compared) == 0) {
      if (rest) *rest = items[i] + compared;
      return i;
    }
  }
  return -1;
}

int cStringArrayT::FindPrefixOf(const wchar_t* text, int length) const {
  length = ResolveCount(text, length);
  for (int i = Count() - 1; i >= 0; --i) {
    const int itemLength = StrLenW(items[i]);
    if (itemLength > 0 && itemLength <= length && std::wcsncmp(items[i], text, itemLength) == 0) {
      return i;
    }
  }
  return -1;
}

int cStringArrayT::CompareSets(const cStringArrayT& a, const cStringArrayT& b) {
  for (int i = b.Count() - 1; i >= 0; --i) {
    if (a.FindNoCase(b[i]) == -1) return 1;
  }
  for (int i = a.Count() - 1; i >= 0; --i) {
    if (b.FindNoCase(a[i]) == -1) return -1;
  }
  return 0;
}

const wchar_t* cStringArrayT::Join(cWCS& out) const {
  for (int i = 0; i < Count(); ++i) {
    if (i > 0) out.Append(L", ");
    out.Append(items[i]);
  }
  return out.Text();
}

const wchar_t* cStringArrayT::GetCurrent() const {
  return currentIndex >= 0 && currentIndex < Count() ? items[currentIndex] : nullptr;
}

int cStringArrayT::LoadLines(const void* text, uint64_t size, const wchar_t* prefix,
                             bool forceWide) {
  RemoveAll();
  if (!text || size == 0) return 0;
  cStringBuffer reader;
  reader.SetTabSeparates(tabSeparates);
  reader.Attach(text, size);
  if (forceWide) reader.SetWide(true);
  // The strings are kept from line to line, and each item is a copy of the size of its text.
  cWCS line, next, prefixed;
  while (reader.ReadLineStr(line)) {
    while (joinContinuedLines && line.GetAtFromEnd(0) == L'\\') {
      line.SetLength(line.Length() - 1);
      if (!reader.ReadLineStr(next)) break;
      line.Append(next.Text(), next.Length());
    }
    const cWCS* whole = &line;
    if (!IsEmptyStrW(prefix)) {
      prefixed.Assign(prefix);
      prefixed.Append(line.Text(), line.Length());
      whole = &prefixed;
    }
    wchar_t* item = CopyArrayString(whole->Text(), whole->Length(), false);
    if (!item || AddOwned(item) == 0) {
      FreeArrayString(item);
      return 0;
    }
  }
  return Count();
}

}  // namespace orvelline
