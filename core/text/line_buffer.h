// cStringBuffer, which reads a text in memory line by line, whatever its encoding.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/memory/mem_buffer.h"
#include "core/text/plain_text.h"
#include "core/text/wide_string.h"

namespace orvelline {

// The encoding is worked out once, when a text is attached: a byte-order mark for UTF-16
// little-endian, UTF-16 big-endian or UTF-8; else UTF-16 when the first or second byte is 0; else
// ANSI. A big-endian text is read from a copy in native order, every other text where it lies.
//
// Lines end at CR, LF or CRLF, and at TAB when asked. Empty lines are skipped unless asked
// otherwise. A line longer than the caller's buffer comes in pieces: each read gives what fits,
// and the rest comes with the next reads. No character is lost at a seam and a UTF-8 sequence is
// never split there. LineComplete tells whether the piece just read ended its line.
//
// Positions and sizes count bytes, also in UTF-16 texts. A buffer's capacity is in its units and
// holds the terminator, so a piece has at most capacity - 1 of them; a capacity below 2 reads
// nothing. A character that does not fit even an empty buffer of that size is cut. Pieces are
// gathered and converted in blocks that the buffer keeps from one read to the next and wipes when
// it is destroyed. One thread at a time; nothing here shows a message.
class cStringBuffer {
 public:
  cStringBuffer() { Attach(nullptr, 0); }
  // Reads the caller's UTF-16 text where it lies, behind a byte-order mark if it has one.
  explicit cStringBuffer(const wchar_t* text, int length = kWholeText);
  cStringBuffer(const cStringBuffer&) = delete;
  cStringBuffer& operator=(const cStringBuffer&) = delete;
  virtual ~cStringBuffer() = default;

  // The first line from the start of the whole text that begins with `key`, compared
  // case-sensitively, or with `restOnly` what follows the key. Reading then goes on where it
  // stood. Not found empties `out`, except that the wide form leaves it untouched. An empty key
  // matches the first line.
  //
  // The char form reads the bytes as 8-bit lines, whatever the encoding, in pieces of 2047 bytes,
  // and tests each piece on its own; it copies what fits into `out`.
  virtual bool GetKeyValueA(char* out, int capacity, const char* key, bool restOnly);
  // Cuts the value to fit `out`, and fills the rest of it with zeros.
  virtual bool GetKeyValueW(wchar_t* out, int capacity, const wchar_t* key, bool restOnly);
  virtual bool GetKeyValueStr(cWCS& out, const wchar_t* key, bool restOnly);

  // Makes a text current, works out its encoding and rewinds. Null attaches no text.
  void Attach(const void* bytes, uint64_t size);
  // Makes a text current as 8-bit data, without looking at its encoding, and rewinds.
  void AttachRaw(const void* bytes, uint64_t size);
  // Reads from a copy of the bytes, which the buffer keeps until the next copy or its end. With
  // `reattach` the encoding of the copy is worked out and reading starts over. False when less
  // than all of the bytes could be copied.
  bool AttachCopy(const void* bytes, uint32_t count, bool reattach);

  // One piece of a line as it lies: 8-bit units, or 16-bit units of a UTF-16 text. False at the
  // end of the text, with nothing consumed when the derived class's OnBufferEnd refuses.
  bool ReadCharsA(char* buffer, int capacity, bool* complete = nullptr);
  bool ReadCharsW(wchar_t* buffer, int capacity, bool* complete = nullptr);
  // The next piece in the ANSI code page, whatever the encoding. Characters that the code page
  // lacks become its default character.
  bool ReadLineA(char* buffer, int capacity);
  // The next piece in UTF-16, whatever the encoding. ANSI text is converted by the runtime in its
  // current locale.
  bool ReadLineW(wchar_t* buffer, int capacity);
  // The same for a text read through UTF-16: a UTF-16 or a UTF-8 text.
  bool ReadLineWCore(wchar_t* buffer, int capacity);
  // The next whole line, joined from pieces of 4095 characters. The pieces are read into a block
  // of the buffer's own, taken by its first whole line and kept for the others. False at the end
  // of the text; a read that fails within a line leaves what came before in `line`.
  bool ReadLineStr(cWCS& line);

  // The value of `key` in the section that opens with the line [section]: what follows the '='
  // behind the key, blanks around it skipped, to the end of the line. Only the first line in the
  // section that begins with the key counts. `capacity` is always set to the length + 1 that the
  // value needs; false when `out` is smaller. The whole text is searched, and reading then goes
  // on where it stood.
  bool GetIniValue(wchar_t* out, uint32_t* capacity, const wchar_t* section, const wchar_t* key);
  // The number of whole lines in the whole text. Reading then goes on where it stood.
  int CountLines();

  void SetSkipEmptyLines(bool skip) { skipEmptyLines = skip; }
  void SetTabSeparates(bool separates) { tabSeparates = separates; }
  // Reads the text as UTF-16 from now on, whatever was detected.
  void SetWide(bool isWide) { wide = isWide; }

  bool IsWide() const { return wide; }
  bool IsUtf8() const { return utf8; }
  bool LineComplete() const { return lineComplete; }
  uint64_t Position() const { return position; }
  uint64_t Start() const { return start; }
  const uint8_t* Data() const { return data; }
  uint64_t Size() const { return size; }

 protected:
  // Where reading stands, as an operation on the whole text saves it and goes back to it.
  struct ReadPlace {
    // Where the part of the text that is being read begins; 0 for a text in one part.
    uint64_t part;
    uint64_t position;
    uint64_t start;
    bool wide;
    bool utf8;
    bool bigEndian;
  };

  // Called before every read with the read's arguments; a read that gets false reports no line.
  // A derived class may move to another part of its text here, through the fields below.
  virtual bool OnBufferEnd(void* buffer, int capacity, bool* complete);
  // Saves where reading stands and moves to the start of the whole text, for an operation on the
  // whole of it. False when the start cannot be reached: the operation then finds nothing.
  // ReturnTo follows in either case, also when the operation throws.
  virtual bool RewindText(ReadPlace& from);
  virtual void ReturnTo(const ReadPlace& place);

  // Reads from a copy, in native order, of UTF-16 big-endian bytes that carry no mark; an odd
  // last byte becomes 0. No text when the copy cannot be made.
  void AttachSwapped(const uint8_t* bytes, uint64_t count);
  // ReadLineStr through another reader of pieces.
  bool ReadWholeLine(cWCS& line, bool (cStringBuffer::*read)(wchar_t*, int));

  cMemBuffer ownCopy;
  const uint8_t* data = nullptr;
  uint64_t size = 0;
  bool skipEmptyLines = true;
  uint64_t position = 0;
  // Where the text proper begins, behind a byte-order mark.
  uint64_t start = 0;
  // Lines go through UTF-16: set for UTF-16 and UTF-8 texts.
  bool wide = false;
  bool utf8 = false;
  // The text is UTF-16 big-endian, and `data` is its copy in native order.
  bool bigEndian = false;
  bool tabSeparates = false;
  bool lineComplete = false;

 private:
  struct Chunk;
  class WholeText;
  using Cost = int (*)(const wchar_t* chars, int count);

  template <class Unit, class Measure>
  bool ReadPiece(Unit* buffer, int room, int budget, bool* complete, Measure measure);
  bool ReadWide(wchar_t* buffer, int room, int budget, Cost cost);
  template <class Unit>
  bool HasUnitAt(uint64_t offset) const;
  template <class Unit>
  Unit UnitAt(uint64_t offset) const;

  // Blocks that reads keep for the next, each taken by the first read that needs it: the one into
  // which whole lines are read, the UTF-16 form of a char piece, and the bytes of a piece of
  // UTF-8 or ANSI text before they are converted.
  cMemBuffer linePiece;
  cMemBuffer wideScratch;
  cMemBuffer byteScratch;
};

}  // namespace orvelline
