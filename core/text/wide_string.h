// cWCS, the growable UTF-16 string, and the small classes that derive from it.
#pragma once

#include <windows.h>

#include <string_view>

#include "core/text/code_page.h"
#include "core/text/plain_text.h"

namespace orvelline {

// The buffer grows in steps of 4096 bytes and is wiped whenever it is given up.
//
// Counts are in UTF-16 units, and a null text with a count stands for that many NULs. A source may
// lie inside the string itself. Exhausted memory throws std::bad_alloc and a length beyond 32 bits
// gives 0 or null; either way the string stays as it was. One thread at a time.
class cWCS {
 public:
  enum class Transfer : bool { kCopy, kTake };

  enum class Doubling {
    kUndouble,  // A doubled `from` stands for itself and is collapsed.
    kDouble,    // The inverse: a `to` that is already there is doubled.
    kNone,
  };

  enum class SingleQuote : bool { kKeep, kEscape };

  // As an error code: the calling thread's last error.
  static constexpr DWORD kLastError = static_cast<DWORD>(-1);

  cWCS() : cWCS(nullptr, kWholeText) {}
  explicit cWCS(const wchar_t* source, int count = kWholeText) { Append(source, count); }
  // A string of `count` NULs.
  explicit cWCS(int count) : cWCS(nullptr, count) {}
  // Taking leaves the other string without a buffer.
  cWCS(cWCS& other, Transfer transfer);
  // Starts without a buffer and lets `fill` set the text.
  explicit cWCS(void (*fill)(cWCS&));
  cWCS(const cWCS& other) : cWCS(other.text, other.length) {}
  cWCS(cWCS&& other) noexcept { Swap(other); }
  cWCS& operator=(cWCS other) noexcept {
    Swap(other);
    return *this;
  }
  virtual ~cWCS() { Release(); }

  // The text; never null.
  const wchar_t* Text() const { return text ? text : L""; }
  std::wstring_view View() const { return {Text(), static_cast<size_t>(length)}; }
  // The buffer, for a caller to write into after SetLength; null when the string has none.
  wchar_t* Data() { return text; }
  int Length() const { return length; }
  int Capacity() const { return capacity; }
  // Also true for a text that starts with a NUL.
  bool IsEmpty() const { return length == 0 || text[0] == 0; }

  // Outside the text these give 0 and change nothing.
  wchar_t GetAt(int index) const;
  wchar_t GetAtFromEnd(int index) const;
  wchar_t SetAt(int index, wchar_t c);

  // Wipes and frees the buffer. The string stays usable.
  void Release();
  // Hands the buffer to the caller, who gives it to FreeBuffer with the length as its capacity.
  [[nodiscard]] wchar_t* Detach();
  // Exchanges the buffers and returns the new text.
  const wchar_t* Swap(cWCS& other) noexcept;

  // Cuts the text or extends it with NULs. kWholeText adopts what a caller wrote into the buffer.
  // Returns the length + 1.
  int SetLength(int newLength);

  // Returns the number of characters appended + 1.
  int Append(const wchar_t* source, int count = kWholeText);
  int Append(wchar_t c) { return Append(&c, 1); }
  // Appends each byte as the character of the same value. Returns their number.
  virtual int AppendA(const char* source, int count = kWholeText);
  // Appends `count` NULs behind the text's first NUL, and returns the first of them.
  wchar_t* AppendSpace(int count);
  // Appends the text as core/text/quoting.h describes it. Returns the count, or 0 with nothing
  // appended.
  int AppendQuoted(const wchar_t* source, int count = kWholeText);
  // Appends two hex digits for each byte, with the separator between bytes. Returns the count, or 0
  // with nothing appended.
  int AppendHex(const void* bytes, int count, wchar_t separator = 0);
  // The radix runs from 2 to 36; only radix 10 has a minus sign. Returns the new length.
  int AppendInt(int value, int radix = 10);
  // Appends at most 4089 characters made by core/text/format.h.
  const wchar_t* AppendFormat(const wchar_t* format, ...);

  // Returns the new length, + 1 when a new buffer was needed.
  int Assign(const wchar_t* source, int count = kWholeText);
  // Assigns only when the present buffer is large enough.
  bool AssignInPlace(const wchar_t* source, int count = kWholeText);
  // Converts a char text; one that does not convert gives an empty string. Returns the length.
  int AssignMultiByte(const char* source, int count = kWholeText, UINT codePage = kTextCodePage);
  // Assigns what lies between two markers. A null start marker means the beginning, a null or
  // missing end marker the end. False, with nothing changed, when the start marker is not found.
  bool AssignBetween(const wchar_t* source, const wchar_t* startMarker, const wchar_t* endMarker);
  // Skips `skip` lines of the source and keeps the next `keep`.
  const wchar_t* AssignLines(const wchar_t* source, int skip, int keep);
  // The folder, a backslash unless the folder is empty or ends in one, and the name.
  const wchar_t* PathJoin(const wchar_t* folder, const wchar_t* name);
  // Assigns the unquoted source, or own text for null. A count that ends before the closing quote
  // keeps what follows the opening one; a whole text that ends before it, or an escape that the
  // count cuts, is broken quoting and leaves the string empty. Returns what Assign returns, or 0
  // with the text as it was when no copy of the source can be made.
  int Unquote(const wchar_t* source = nullptr, int count = kWholeText);
  // The system's text for an error code, followed by the code: "Access denied. (0x5)".
  const wchar_t* SetSystemMessage(DWORD code = kLastError);
  // The value `name` of the file's version resource; null, with the string empty, when it has
  // none. Defined with the version resources in services/system.
  const wchar_t* SetVersionString(const wchar_t* path, const wchar_t* name);

  // Appends the source with a backslash escape for each backslash, double quote, tab, carriage
  // return, line feed and backspace, and single quote when asked; the string's own text is
  // replaced by its escaped form instead. Returns the text. (core/text/url_coding.cpp)
  const wchar_t* SetEscaped(const wchar_t* source, SingleQuote singleQuote = SingleQuote::kKeep);

  // Writes over the text from `position` on, extending it with NULs up to there if need be.
  const wchar_t* OverwriteAt(int position, const wchar_t* source, int count);
  // Ends the text at its `count`-th line feed, and at the first for a count below 1.
  const wchar_t* KeepLines(int count);
  const wchar_t* ToLower();
  const wchar_t* ToUpper();
  // Null, with the text as it was, when the doubled text would be too long for a string.
  const wchar_t* ReplaceChar(wchar_t from, wchar_t to, Doubling doubling = Doubling::kNone);
  // Replaces each occurrence, left to right; replacements are not searched again. Null, with the
  // text as it was, when the result would be too long for a string.
  const wchar_t* ReplaceAll(const wchar_t* word, const wchar_t* replacement);

  // An uninitialised buffer for at least `needed` characters; on failure null and a capacity of 0.
  [[nodiscard]] static wchar_t* AllocBuffer(int64_t needed, int& bufferCapacity);
  // Wipes `bufferCapacity` characters, frees the buffer and sets the capacity to 0.
  static void FreeBuffer(wchar_t* buffer, int& bufferCapacity);

 private:
  void Init();

  wchar_t* text = nullptr;
  int capacity = 0;
  int length = 0;
};

class cWCSF : public cWCS {
 public:
  using cWCS::cWCS;

  // Replaces the text by at most 4089 characters made by core/text/format.h. The format and the
  // arguments may point into the string itself.
  const wchar_t* Format(const wchar_t* format, ...);
};

class cWCStr : public cWCSF {
 public:
  using cWCSF::cWCSF;

  // Formats at most 4095 characters straight into the string's own buffer, into which neither the
  // format nor the arguments may point.
  const wchar_t* Format(const wchar_t* format, ...);
};

// A char text, converted with the text code page.
class cWCSFromMbs : public cWCS {
 public:
  explicit cWCSFromMbs(const char* source) { AssignMultiByte(source); }
};

// Holds the "\\?\" form of a path.
class cLongName : public cWCS {};

// One search-and-replace pass over a text that outlives it. The string collects the result.
class cFindWord : public cWCS {
 public:
  // Finds the first occurrence. An empty word is never found.
  bool Start(const wchar_t* searched, const wchar_t* wanted);
  bool FindNext();
  // Appends the text up to the current occurrence, then the replacement. False when the result
  // cannot grow, after which the string holds a part of it.
  bool ReplaceCurrent(const wchar_t* replacement);
  bool AppendRest() { return Append(rest) != 0; }

 private:
  const wchar_t* rest = nullptr;
  const wchar_t* word = nullptr;
  int wordLength = 0;
  const wchar_t* match = nullptr;
};

}  // namespace orvelline
