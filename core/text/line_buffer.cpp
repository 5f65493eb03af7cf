#include "core/text/line_buffer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>

#include "core/text/bounded_text.h"
#include "core/text/conversion.h"

namespace orvelline {
namespace {

constexpr int kWholeLinePiece = 4096;
constexpr int kKeyPiece = 2048;

int WideUnits(const wchar_t* /*chars*/, int count) {
  return count;
}

int AnsiBytes(const wchar_t* chars, int count) {
  return std::max(1, WcsToMbs(nullptr, 0, chars, count, CP_ACP));
}

// A block for `count` elements, owned by `buffer`: the one that it holds when that is large
// enough, so that a block kept from one read to the next serves them all, else a new zero-filled
// one.
template <class T>
T* Room(cMemBuffer& buffer, int64_t count) {
  const int64_t bytes = count * static_cast<int64_t>(sizeof(T));
  if (bytes > INT_MAX) return nullptr;
  if (buffer.Size() >= bytes) return reinterpret_cast<T*>(buffer.Data());
  return reinterpret_cast<T*>(buffer.Alloc(static_cast<int>(bytes)));
}

// The conversions of a terminated piece that the reads need: UTF-8 to UTF-16, and UTF-16 to the
// ANSI code page. A null `out` asks for the size.
int ConvertPiece(wchar_t* out, int room, const char* piece) {
  return MbsToWcsMulti(out, room, piece, kWholeText, TextList::kSingle, CP_UTF8);
}
int ConvertPiece(char* out, int room, const wchar_t* piece) {
  return WcsToMbs(out, room, piece, kWholeText, CP_ACP);
}

// Converts a terminated piece into `out`, cut to `room` - 1 units should it not fit whole.
template <class Out, class In>
void ConvertPieceCut(const In* piece, Out* out, int room) {
  if (ConvertPiece(out, room, piece) > 0) return;
  const int needed = ConvertPiece(static_cast<Out*>(nullptr), 0, piece);
  cMemBuffer whole;
  auto* converted = Room<Out>(whole, needed);
  const int kept = converted ? ConvertPiece(converted, needed, piece) : 0;
  StrCopy<Out>(out, converted, std::min(room, std::max(kept, 1)), Terminator::kForce);
}

}  // namespace

// Moves to the start of the whole text for one operation, and back to where reading stood once
// the operation ends, however it ends.
class cStringBuffer::WholeText {
 public:
  explicit WholeText(cStringBuffer& buffer) : buffer(buffer), atStart(buffer.RewindText(place)) {}
  WholeText(const WholeText&) = delete;
  WholeText& operator=(const WholeText&) = delete;
  ~WholeText() { buffer.ReturnTo(place); }

  bool AtStart() const { return atStart; }

 private:
  cStringBuffer& buffer;
  ReadPlace place{};
  bool atStart;
};

// One character as a read stores it: how many units it takes in the piece, and how many of the
// caller's units it will take once converted.
struct cStringBuffer::Chunk {
  int units;
  int cost;
};

cStringBuffer::cStringBuffer(const wchar_t* text, int length) {
  Attach(nullptr, 0);
  if (!text) return;
  length = ResolveCount(text, length);
  data = reinterpret_cast<const uint8_t*>(text);
  size = uint64_t{static_cast<uint32_t>(length)} * sizeof(wchar_t);
  wide = true;
  if (length >= 1 && text[0] == 0xFEFF) start = position = sizeof(wchar_t);
}

void cStringBuffer::Attach(const void* bytes, uint64_t byteCount) {
  AttachRaw(bytes, byteCount);
  if (!data) return;
  const uint8_t* d = data;
  if (size >= 2 && d[0] == 0xFF && d[1] == 0xFE) {
    wide = true;
    start = position = 2;
  } else if (size >= 2 && d[0] == 0xFE && d[1] == 0xFF) {
    AttachSwapped(d + 2, size - 2);
    wide = bigEndian = true;
    start = position = 0;
  } else if (size >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF) {
    wide = utf8 = true;
    start = position = 3;
  } else if (size >= 1 && (d[0] == 0 || (size >= 2 && d[1] == 0))) {
    wide = true;
  }
}

void cStringBuffer::AttachRaw(const void* bytes, uint64_t byteCount) {
  data = static_cast<const uint8_t*>(bytes);
  size = data ? byteCount : 0;
  start = position = 0;
  wide = utf8 = bigEndian = false;
}

bool cStringBuffer::AttachCopy(const void* bytes, uint32_t count, bool reattach) {
  const uint32_t copied = ownCopy.Append(bytes, count, true);
  data = ownCopy.Data();
  size = static_cast<uint64_t>(ownCopy.Size());
  if (reattach) Attach(data, size);
  return copied == count;
}

void cStringBuffer::AttachSwapped(const uint8_t* bytes, uint64_t count) {
  // The bytes may lie in the present copy, which SetSwapped allows for.
  if (count <= INT_MAX) {
    ownCopy.SetSwapped(bytes, static_cast<int>(count));
  } else {
    ownCopy.Free();
  }
  data = ownCopy.Data();
  size = static_cast<uint64_t>(ownCopy.Size());
}

bool cStringBuffer::OnBufferEnd(void* /*buffer*/, int /*capacity*/, bool* /*complete*/) {
  return true;
}

bool cStringBuffer::RewindText(ReadPlace& from) {
  from = {0, position, start, wide, utf8, bigEndian};
  position = start;
  return true;
}

void cStringBuffer::ReturnTo(const ReadPlace& place) {
  position = place.position;
  start = place.start;
  wide = place.wide;
  utf8 = place.utf8;
  bigEndian = place.bigEndian;
}

template <class Unit>
bool cStringBuffer::HasUnitAt(uint64_t offset) const {
  return offset < size && size - offset >= sizeof(Unit);
}

template <class Unit>
Unit cStringBuffer::UnitAt(uint64_t offset) const {
  Unit unit;
  std::memcpy(&unit, data + offset, sizeof unit);
  return unit;
}

// Stores characters until the line ends or the next one no longer fits: either the room of the
// buffer or the budget of the caller's units after conversion. `measure` sizes the character at
// an offset, which is never a line end.
template <class Unit, class Measure>
bool cStringBuffer::ReadPiece(Unit* buffer, int room, int budget, bool* complete, Measure measure) {
  // The budget is the caller's capacity less its terminator, also where the piece is converted.
  if (room < 2 || budget < 1 || !OnBufferEnd(buffer, room, complete)) return false;
  if (complete) *complete = false;
  int stored = 0, spent = 0;
  for (;;) {
    if (!HasUnitAt<Unit>(position)) {
      if (stored == 0) return false;
      buffer[stored] = 0;
      if (complete) *complete = true;
      return true;
    }
    const Unit c = UnitAt<Unit>(position);
    if (c == '\r' || c == '\n' || (tabSeparates && c == '\t')) {
      buffer[stored] = 0;
      position += sizeof(Unit);
      if (c == '\r' && HasUnitAt<Unit>(position) && UnitAt<Unit>(position) == '\n') {
        position += sizeof(Unit);
      }
      if (stored > 0 || !skipEmptyLines) {
        if (complete) *complete = true;
        return true;
      }
      continue;
    }
    Chunk chunk = measure(position);
    if (stored + chunk.units > room - 1 || spent + chunk.cost > budget) {
      if (stored > 0) {
        buffer[stored] = 0;
        return true;
      }
      chunk.units = std::min(chunk.units, room - 1);
    }
    std::memcpy(buffer + stored, data + position, chunk.units * sizeof(Unit));
    stored += chunk.units;
    spent += chunk.cost;
    position += chunk.units * sizeof(Unit);
  }
}

bool cStringBuffer::ReadCharsA(char* buffer, int capacity, bool* complete) {
  return ReadPiece(buffer, capacity, capacity - 1, complete, [](uint64_t) { return Chunk{1, 1}; });
}

bool cStringBuffer::ReadCharsW(wchar_t* buffer, int capacity, bool* complete) {
  return ReadPiece(buffer, capacity, capacity - 1, complete, [](uint64_t) { return Chunk{1, 1}; });
}

// A piece through UTF-16 that costs at most `budget` of the caller's units.
bool cStringBuffer::ReadWide(wchar_t* buffer, int room, int budget, Cost cost) {
  if (!utf8) {
    return ReadPiece(buffer, room, budget, &lineComplete, [&](uint64_t offset) {
      // A surrogate pair is one character, also to the code page.
      const wchar_t pair[2] = {UnitAt<wchar_t>(offset), HasUnitAt<wchar_t>(offset + 2)
                                                            ? UnitAt<wchar_t>(offset + 2)
                                                            : L'\0'};
      const int units = IsHighSurrogate(pair[0]) && IsLowSurrogate(pair[1]) ? 2 : 1;
      return Chunk{units, cost(pair, units)};
    });
  }
  // Each character of the budget takes 4 bytes at the most.
  const int64_t bytes = 5 * int64_t{room};
  auto* piece = Room<char>(byteScratch, bytes);
  if (!piece) return false;
  const bool read =
      ReadPiece(piece, static_cast<int>(bytes), budget, &lineComplete, [&](uint64_t offset) {
        const int length = std::max(1, Utf8SequenceLength(data + offset, size - offset));
        if (cost == WideUnits) return Chunk{length, length == 4 ? 2 : 1};
        wchar_t decoded[2] = {};
        const int units = MultiByteToWideChar(
            CP_UTF8, 0, reinterpret_cast<const char*>(data + offset), length, decoded, 2);
        return Chunk{length, cost(decoded, std::max(units, 1))};
      });
  if (read) ConvertPieceCut(piece, buffer, room);
  return read;
}

bool cStringBuffer::ReadLineWCore(wchar_t* buffer, int capacity) {
  return utf8 ? ReadWide(buffer, capacity, capacity - 1, WideUnits)
              : ReadCharsW(buffer, capacity, &lineComplete);
}

bool cStringBuffer::ReadLineA(char* buffer, int capacity) {
  if (capacity < 2) return false;
  if (!wide) return ReadCharsA(buffer, capacity, &lineComplete);
  // A character outside the basic plane takes two units and may become a single byte.
  auto* piece = Room<wchar_t>(wideScratch, 2 * int64_t{capacity});
  if (!piece || !ReadWide(piece, 2 * capacity, capacity - 1, AnsiBytes)) return false;
  ConvertPieceCut(piece, buffer, capacity);
  return true;
}

bool cStringBuffer::ReadLineW(wchar_t* buffer, int capacity) {
  if (capacity < 2) return false;
  if (wide) return ReadLineWCore(buffer, capacity);
  // Each character becomes one unit, and the runtime's locale decides how many bytes make one.
  const int64_t bytes = 4 * int64_t{capacity};
  auto* piece = Room<char>(byteScratch, bytes);
  if (!piece) return false;
  const bool read =
      ReadPiece(piece, static_cast<int>(bytes), capacity - 1, &lineComplete, [&](uint64_t offset) {
        const auto* at = reinterpret_cast<const char*>(data + offset);
        std::mbstate_t state{};
        const size_t length =
            std::mbrlen(at, std::min<uint64_t>(size - offset, MB_LEN_MAX), &state);
        if (length < 2 || length > MB_LEN_MAX) return Chunk{1, 1};
        // A line end cuts the character short.
        for (size_t i = 1; i < length; ++i) {
          if (at[i] == '\r' || at[i] == '\n' || (tabSeparates && at[i] == '\t')) return Chunk{1, 1};
        }
        return Chunk{static_cast<int>(length), 1};
      });
  if (!read) return false;
  size_t converted = 0;
  mbstowcs_s(&converted, buffer, capacity, piece, _TRUNCATE);
  return true;
}

bool cStringBuffer::ReadLineStr(cWCS& line) {
  return ReadWholeLine(line, &cStringBuffer::ReadLineW);
}

bool cStringBuffer::ReadWholeLine(cWCS& line, bool (cStringBuffer::*read)(wchar_t*, int)) {
  auto* piece = Room<wchar_t>(linePiece, kWholeLinePiece);
  if (!piece) return false;
  line.SetLength(0);
  do {
    if (!(this->*read)(piece, kWholeLinePiece)) return false;
    line.Append(piece);
  } while (!lineComplete);
  return true;
}

bool cStringBuffer::GetKeyValueA(char* out, int capacity, const char* key, bool restOnly) {
  const WholeText whole(*this);
  const size_t keyLength = key ? std::strlen(key) : 0;
  char piece[kKeyPiece];
  while (whole.AtStart() && ReadCharsA(piece, kKeyPiece)) {
    if (keyLength == 0 || std::strncmp(piece, key, keyLength) == 0) {
      if (out && capacity > 0) {
        strncpy_s(out, capacity, restOnly ? piece + keyLength : piece, _TRUNCATE);
      }
      return true;
    }
  }
  if (out && capacity > 0) out[0] = 0;
  return false;
}

bool cStringBuffer::GetKeyValueStr(cWCS& out, const wchar_t* key, bool restOnly) {
  const WholeText whole(*this);
  if (!key) key = L"";
  const int keyLength = StrLenW(key);
  cWCS line;
  while (whole.AtStart() && ReadLineStr(line)) {
    if (std::wcsncmp(line.Text(), key, keyLength) == 0) {
      out.Assign(line.Text() + (restOnly ? keyLength : 0));
      return true;
    }
  }
  out.SetLength(0);
  return false;
}

bool cStringBuffer::GetKeyValueW(wchar_t* out, int capacity, const wchar_t* key, bool restOnly) {
  cWCS value;
  const bool found = GetKeyValueStr(value, key, restOnly);
  if (found && out && capacity > 0) StrCopyW(out, value.Text(), capacity, Terminator::kForce);
  return found;
}

bool cStringBuffer::GetIniValue(wchar_t* out, uint32_t* capacity, const wchar_t* section,
                                const wchar_t* key) {
  if (!capacity) return false;
  const WholeText whole(*this);
  if (!whole.AtStart()) return false;
  if (!section) section = L"";
  if (!key) key = L"";
  const int sectionLength = StrLenW(section);
  const int keyLength = StrLenW(key);
  cWCS line;
  bool inSection = false;
  while (ReadLineStr(line)) {
    const wchar_t* text = line.Text();
    if (!inSection) {
      inSection = text[0] == L'[' && line.Length() >= sectionLength + 2 &&
                  std::wcsncmp(text + 1, section, sectionLength) == 0 &&
                  text[sectionLength + 1] == L']';
      continue;
    }
    if (text[0] == L'[') return false;
    if (std::wcsncmp(text, key, keyLength) != 0) continue;
    const wchar_t* value = text + keyLength;
    while (*value == L' ') ++value;
    if (*value++ != L'=') return false;
    while (*value == L' ') ++value;
    const uint32_t needed = StrLenW(value) + 1;
    const uint32_t room = std::exchange(*capacity, needed);
    if (!out || room < needed) return false;
    wcsncpy_s(out, room, value, _TRUNCATE);
    return true;
  }
  return false;
}

int cStringBuffer::CountLines() {
  const WholeText whole(*this);
  int count = 0;
  cWCS line;
  while (whole.AtStart() && ReadLineStr(line)) ++count;
  return count;
}

}  // namespace orvelline
