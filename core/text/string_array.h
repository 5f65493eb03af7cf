// cStringArrayT, an ordered list of wide strings that it owns.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/memory/array.h"
#include "core/text/plain_text.h"
#include "core/text/wide_string.h"

namespace orvelline {

// A buffer for `count` characters from the wide-string allocator, zero-filled. Null when the
// count is beyond 32 bits; exhausted memory throws std::bad_alloc.
[[nodiscard]] wchar_t* AllocStringBuffer(int count);
// Wipes a string of AllocStringBuffer (or one detached from a cWCS) and frees it. Null is
// accepted.
void FreeArrayString(const wchar_t* text);
// Whether the text holds a backslash directly followed by the digit 0.
bool HasEscapedZero(const wchar_t* text, int length = kWholeText);
// A copy of the text, or of its first `length` characters when it has that many. With `quoteFix`, a
// quoted text that holds an escaped zero gets one more in front of its closing quote, unless one is
// there already. Null when the copy cannot be made.
[[nodiscard]] wchar_t* CopyArrayString(const wchar_t* text, int length, bool quoteFix);

// Every item is a copy of its own, never null, wiped when it leaves. Searches run from the last
// item down, so the highest index among equal items is found. Failures give 0, false, null or
// -1; only exhausted memory throws. The virtual operations are where a derived list may change
// how items come and go. One thread at a time.
class cStringArrayT : public cADBlock<const wchar_t*> {
 public:
  cStringArrayT() = default;
  // Adds copies of the first `count` texts.
  cStringArrayT(const wchar_t* const* texts, int count);
  // The same for char texts in the text code page.
  cStringArrayT(const char* const* texts, int count);
  cStringArrayT(const cStringArrayT&) = delete;
  cStringArrayT& operator=(const cStringArrayT&) = delete;
  virtual ~cStringArrayT() { cStringArrayT::RemoveAll(); }

  virtual void RemoveAll();
  // These return the new count, or 0 when nothing was added. `index` receives where the text went.
  virtual int Add(const wchar_t* text);
  // A copy that cannot be made empties the whole list, so that a caller never goes on with a
  // part of it.
  virtual int AddCopy(const wchar_t* text, int length = kWholeText, bool quoteFix = false,
                      int* index = nullptr);
  // Adds nothing, and reports the item's index, when an item begins with the first `length`
  // characters of the text.
  virtual int AddUnique(const wchar_t* text, int length = kWholeText, int* index = nullptr);
  // Takes over a string of AllocStringBuffer. When the list cannot grow it stays the caller's.
  virtual int AddOwned(wchar_t* text, int* index = nullptr);
  virtual bool RemoveAt(int index);

  bool ReplaceAt(int index, const wchar_t* text, int length = kWholeText, bool quoteFix = false);
  // Adds copies of the texts and returns their number, whatever became of each.
  int AddTexts(const wchar_t* const* texts, int count, bool quoteFix = false);
  // Adds copies of the other list's items, after emptying this list unless `append`. True when
  // there was nothing to add or something was added.
  bool AddArray(const cStringArrayT* other, bool append, bool quoteFix = false);
  // Adds the other list's items as AddUnique does, and returns how many were added.
  int MergeUnique(const cStringArrayT& other);

  // Compared without regard to case.
  int FindNoCase(const wchar_t* text) const;
  bool ContainsNoCase(const wchar_t* text) const { return FindNoCase(text) != -1; }
  bool RemoveNoCase(const wchar_t* text);
  // The item that begins with the first `length` characters of the text; `rest` receives where
  // the item goes on behind them.
  int FindPrefix(const wchar_t* text, int length = kWholeText,
                 const wchar_t** rest = nullptr) const;
  // The item, not empty and at most `length` characters long, with which the text begins.
  int FindPrefixOf(const wchar_t* text, int length = kWholeText) const;
  // 1 when an item of `b` is missing from `a`, else -1 when an item of `a` is missing from `b`,
  // else 0. Case is ignored.
  static int CompareSets(const cStringArrayT& a, const cStringArrayT& b);
  // Appends the items to `out`, separated by ", ". Returns the text of `out`.
  const wchar_t* Join(cWCS& out) const;
  // The item at the current index, or null outside the list.
  const wchar_t* GetCurrent() const;

  // Replaces the items by the lines of a text in any encoding that the line buffer reads, with
  // empty lines skipped and `prefix` in front of each. `forceWide` reads the text as UTF-16.
  // Returns the count, or 0 when an item could not be taken (the items before it stay).
  int LoadLines(const void* text, uint64_t size, const wchar_t* prefix = nullptr,
                bool forceWide = false);

  // Adds the strings of a registry value (REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ), each ended by a
  // zero, up to the first empty one. True when at least one was added. Defined beside the registry
  // access of the services layer.
  bool LoadFromRegistry(HKEY key, const wchar_t* subkey, const wchar_t* valueName);
  // Writes the items, each followed by a zero, as a REG_EXPAND_SZ value, which LoadFromRegistry
  // reads back. Defined beside the registry access of the services layer.
  bool SaveToRegistry(HKEY key, const wchar_t* subkey, const wchar_t* valueName) const;

  void SetTabSeparates(bool separates) { tabSeparates = separates; }
  // A line that ends with a backslash goes on in the next line.
  void SetJoinContinuedLines(bool join) { joinContinuedLines = join; }
  void SetCurrentIndex(int index) { currentIndex = index; }
  int CurrentIndex() const { return currentIndex; }
  uint32_t Tag() const { return tag; }

 private:
  // "sarr" in memory.
  uint32_t tag = 0x72726173;
  bool tabSeparates = false;
  int currentIndex = 0;
  bool joinContinuedLines = false;
};

}  // namespace orvelline
