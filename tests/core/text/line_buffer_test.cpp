#include "core/text/line_buffer.h"

#include <clocale>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "tests/support/fenced_buffer.h"
#include "tests/support/heap_watch.h"
#include "tests/support/import_patch.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

using namespace std::literals;
using testing::ElementsAre;
using testing::ElementsAreArray;

struct Piece {
  std::wstring text;
  bool complete;
  bool operator==(const Piece&) const = default;
};

void PrintTo(const Piece& piece, std::ostream* out) {
  *out << testing::PrintToString(piece.text) << (piece.complete ? "" : "...");
}

// Every piece that ReadLineW gives with buffers of `capacity`.
std::vector<Piece> Pieces(cStringBuffer& buffer, int capacity = 64) {
  std::vector<Piece> pieces;
  std::wstring out(capacity, L'#');
  while (pieces.size() < 100 && buffer.ReadLineW(out.data(), capacity)) {
    pieces.push_back({out.c_str(), buffer.LineComplete()});
  }
  return pieces;
}

std::vector<Piece> Pieces(std::string_view bytes, int capacity = 64) {
  cStringBuffer buffer;
  buffer.Attach(bytes.data(), bytes.size());
  return Pieces(buffer, capacity);
}

std::vector<std::wstring> Lines(cStringBuffer& buffer) {
  std::vector<std::wstring> lines;
  cWCS line;
  while (lines.size() < 100 && buffer.ReadLineStr(line)) lines.emplace_back(line.View());
  return lines;
}

TEST(LineBuffer, EndsLinesAtCrOrLfOrBothAndSkipsEmptyOnesWhenAsked) {
  const struct {
    std::string text;
    bool skip, tab;
    std::vector<std::wstring> lines;
  } cases[] = {
      {"A\r\nB", true, false, {L"A", L"B"}},
      {"A\r\rB\n", true, false, {L"A", L"B"}},
      {"A\r\r\nB", false, false, {L"A", L"", L"B"}},
      {"\n\nA", false, false, {L"", L"", L"A"}},
      {"  \n\n", true, false, {L"  "}},
      {"a\tb", true, true, {L"a", L"b"}},
      {"a\tb", true, false, {L"a\tb"}},
      {"", true, false, {}},
      {"\r\n\r\n", true, false, {}},
  };
  for (const auto& row : cases) {
    cStringBuffer buffer;
    buffer.SetSkipEmptyLines(row.skip);
    buffer.SetTabSeparates(row.tab);
    buffer.Attach(row.text.data(), row.text.size());
    EXPECT_EQ(Lines(buffer), row.lines) << testing::PrintToString(row.text);
  }
}

TEST(LineBuffer, WorksOutTheEncodingFromTheFirstBytes) {
  const struct {
    std::string bytes;
    bool wide, utf8;
    uint64_t start;
    std::vector<std::wstring> lines;
  } cases[] = {
      {"\xFE\xFF\0A\0\n"s, true, false, 0, {L"A"}},
      {"\xFF\xFE"
       "A\0"s,
       true,
       false,
       2,
       {L"A"}},
      {"\xEF\xBB\xBF"
       "A\xD0\x96",
       true,
       true,
       3,
       {L"A\u0416"}},
      {"A\0B\0"s, true, false, 0, {L"AB"}},
      {"\0A"s, true, false, 0, {L"\u4100"}},
      {"\0"s, true, false, 0, {}},
      {"A\xE9", false, false, 0, {L"A\u00E9"}},
      {"\xFE\xFF", true, false, 0, {}},
      {"\xFF\xFE"
       "A",
       true,
       false,
       2,
       {}},
      {"\xEF\xBB", false, false, 0, {L"\u00EF\u00BB"}},
      {"", false, false, 0, {}},
  };
  for (const auto& row : cases) {
    FencedBuffer fence;
    const auto placed = fence.Place(row.bytes);
    cStringBuffer buffer;
    buffer.Attach(placed.data(), placed.size());
    EXPECT_EQ(buffer.IsWide(), row.wide) << testing::PrintToString(row.bytes);
    EXPECT_EQ(buffer.IsUtf8(), row.utf8) << testing::PrintToString(row.bytes);
    EXPECT_EQ(buffer.Start(), row.start) << testing::PrintToString(row.bytes);
    EXPECT_EQ(Lines(buffer), row.lines) << testing::PrintToString(row.bytes);
  }
}

TEST(LineBuffer, ReadsTheCallersWideTextWhereItLies) {
  const wchar_t text[] = L"\uFEFFone\ntwo";
  cStringBuffer buffer(text);
  EXPECT_EQ(buffer.Start(), 2u);
  EXPECT_EQ(buffer.Data(), reinterpret_cast<const uint8_t*>(text));
  EXPECT_THAT(Lines(buffer), ElementsAre(L"one", L"two"));
  cStringBuffer counted(L"abc", 2);
  EXPECT_THAT(Lines(counted), ElementsAre(L"ab"));
}

TEST(LineBuffer, HandsOutALongLineInPiecesThatLoseNothing) {
  EXPECT_THAT(Pieces("ABCDEFG\n", 4),
              ElementsAre(Piece{L"ABC", false}, Piece{L"DEF", false}, Piece{L"G", true}));
  EXPECT_THAT(Pieces("ABC\nDEF", 4), ElementsAre(Piece{L"ABC", true}, Piece{L"DEF", true}));

  // Neither a UTF-8 sequence nor an ANSI line is cut to the buffer and dropped.
  EXPECT_THAT(
      Pieces("\xEF\xBB\xBF"
             "ab\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80z",
             4),
      ElementsAre(Piece{L"ab\u0416", false}, Piece{L"\u20AC\U0001F600", false}, Piece{L"z", true}));
  EXPECT_THAT(Pieces("\xEF\xBB\xBF\xE2\x82\xAC\xE2\x82\xAC", 2),
              ElementsAre(Piece{L"\u20AC", false}, Piece{L"\u20AC", true}));
  EXPECT_THAT(Pieces("abcdefghi\xE9", 4),
              ElementsAre(Piece{L"abc", false}, Piece{L"def", false}, Piece{L"ghi", false},
                          Piece{L"\u00E9", true}));

  // What the code page makes of a character outside the basic plane is its own affair.
  const wchar_t* text = L"\u0416xy\U0001F600";
  char whole[16];
  WideCharToMultiByte(CP_ACP, 0, text, -1, whole, 16, nullptr, nullptr);
  cStringBuffer buffer(text);
  char out[3];
  std::string joined;
  while (buffer.ReadLineA(out, 3)) joined += out;
  EXPECT_EQ(joined, whole);
}

TEST(LineBuffer, ReadsNothingIntoABufferWithoutRoomForACharacter) {
  for (const std::string& bytes : {"ab"s,
                                   "\xEF\xBB\xBF"
                                   "ab"s,
                                   "\xFF\xFE"
                                   "a\0b\0"s}) {
    for (const int capacity : {1, 0, -1}) {
      cStringBuffer buffer;
      buffer.Attach(bytes.data(), bytes.size());
      char narrow[2] = "#";
      wchar_t units[2] = L"#";
      EXPECT_FALSE(buffer.ReadLineA(narrow, capacity)) << capacity;
      EXPECT_FALSE(buffer.ReadLineW(units, capacity)) << capacity;
      EXPECT_EQ(buffer.Position(), buffer.Start());
      EXPECT_THAT(Pieces(buffer), ElementsAre(Piece{L"ab", true}));
    }
  }
}

// A code page of two bytes for every character beyond ASCII, as East Asian ones have.
int WideToDoubleBytes(UINT, DWORD, const wchar_t* text, int count, char* out, int room, const char*,
                      BOOL*) {
  std::string bytes;
  for (int i = 0; count < 0 ? i == 0 || text[i - 1] != 0 : i < count; ++i) {
    if (text[i] < 0x80) {
      bytes += static_cast<char>(text[i]);
    } else {
      bytes += "\x82"s + static_cast<char>(0x40 + text[i] % 64);
    }
  }
  if (room == 0) return static_cast<int>(bytes.size());
  if (room < static_cast<int>(bytes.size())) return FailWith(ERROR_INSUFFICIENT_BUFFER, 0);
  std::memcpy(out, bytes.data(), bytes.size());
  return static_cast<int>(bytes.size());
}

TEST(LineBuffer, NeverSplitsACharacterOfAMultiByteCodePage) {
  const auto doubleBytes = PATCH_IMPORT(ThisProgram(), WideCharToMultiByte, WideToDoubleBytes);
  cStringBuffer wide(L"a\u0416\u0416b\u0416");
  char out[4];
  std::vector<std::string> pieces;
  while (wide.ReadLineA(out, 4)) pieces.push_back(out);
  EXPECT_THAT(pieces, ElementsAre("a\x82V",
                                  "\x82V"
                                  "b",
                                  "\x82V"));

  // Shift-JIS, which the runtime reads two bytes at a time.
  ASSERT_NE(std::setlocale(LC_ALL, ".932"), nullptr);
  EXPECT_THAT(Pieces("\x82\xA0\x82\xA0z", 2),
              ElementsAre(Piece{L"\u3042", false}, Piece{L"\u3042", false}, Piece{L"z", true}));
  std::setlocale(LC_ALL, "C");
}

TEST(LineBuffer, JoinsTheWholeLineFromPieces) {
  std::wstring line;
  for (int i = 0; i < 5000; ++i) line += static_cast<wchar_t>(L'a' + i % 26);
  const std::wstring text = line + L"\r\nend";
  cStringBuffer buffer(text.c_str());
  EXPECT_THAT(Lines(buffer), ElementsAre(line, L"end"));

  const std::string utf8 = "\xEF\xBB\xBF" + ToUtf8(std::wstring(3000, L'\u0416'));
  buffer.Attach(utf8.data(), utf8.size());
  EXPECT_THAT(Lines(buffer), ElementsAre(std::wstring(3000, L'\u0416')));
}

TEST(LineBuffer, FindsKeysFromTheStartAndKeepsThePosition) {
  const std::string text = "first\nLang=de\nName=x\nLang=fr\n";
  cStringBuffer buffer;
  buffer.Attach(text.data(), text.size());
  wchar_t first[16];
  buffer.ReadLineW(first, 16);
  const uint64_t position = buffer.Position();

  char value[8] = "";
  EXPECT_TRUE(buffer.GetKeyValueA(value, 8, "Lang=", true));
  EXPECT_STREQ(value, "de");
  EXPECT_TRUE(buffer.GetKeyValueA(value, 4, "Name", false));
  EXPECT_STREQ(value, "Nam");
  EXPECT_TRUE(buffer.GetKeyValueA(value, 8, "", false));
  EXPECT_STREQ(value, "first");
  EXPECT_FALSE(buffer.GetKeyValueA(value, 8, "lang", false));
  EXPECT_STREQ(value, "");

  cWCS found(L"old");
  EXPECT_TRUE(buffer.GetKeyValueStr(found, L"Name=", true));
  EXPECT_EQ(found.View(), L"x");
  EXPECT_FALSE(buffer.GetKeyValueStr(found, L"Missing", true));
  EXPECT_EQ(found.Length(), 0);

  wchar_t wide[3] = L"ab";
  EXPECT_TRUE(buffer.GetKeyValueW(wide, 3, L"Lang=", false));
  EXPECT_STREQ(wide, L"La");
  EXPECT_FALSE(buffer.GetKeyValueW(wide, 3, L"Missing", false));
  EXPECT_STREQ(wide, L"La");
  EXPECT_EQ(buffer.Position(), position);
  EXPECT_EQ(buffer.CountLines(), 4);
  EXPECT_EQ(buffer.Position(), position);
}

TEST(LineBuffer, ReadsAnIniValueOnlyInItsSection) {
  const wchar_t* text =
      L"key=outside\n[other]\nkey=0\n[sec]\nkeyX=1\nkey=2\n[sec2]\nkey = two words \n"
      L"[next]\nname=3\n[last]\n[ next]\nname=4\n";
  cStringBuffer buffer(text);
  const struct {
    const wchar_t *section, *key;
    bool found;
    const wchar_t* value;
  } cases[] = {
      {L"sec", L"key", false, L""},  // keyX comes first and decides
      {L"sec2", L"key", true, L"two words "}, {L"other", L"key", true, L"0"},
      {L"last", L"name", false, L""},  // the next section ends the search
      {L"missing", L"key", false, L""},
  };
  for (const auto& row : cases) {
    wchar_t value[32] = L"";
    uint32_t capacity = 32;
    EXPECT_EQ(buffer.GetIniValue(value, &capacity, row.section, row.key), row.found)
        << testing::PrintToString(std::wstring(row.section));
    EXPECT_STREQ(value, row.value);
  }
  cStringBuffer abc(L"[s]\nv=abc");
  wchar_t value[3] = L"";
  uint32_t capacity = 3;
  EXPECT_FALSE(abc.GetIniValue(value, &capacity, L"s", L"v"));
  EXPECT_EQ(capacity, 4u);
  capacity = 0;
  EXPECT_FALSE(abc.GetIniValue(nullptr, &capacity, L"s", L"v"));
  EXPECT_EQ(capacity, 4u);
}

// The blocks that the program takes from its heap and from global memory while `action` runs.
template <class Action>
int BlocksTaken(Action action) {
  int taken = 0;
  const auto heap = PATCH_IMPORT(ThisProgram(), malloc, [&](size_t size) {
    ++taken;
    return REAL(malloc)(size);
  });
  const auto global = PATCH_IMPORT(ThisProgram(), GlobalAlloc, [&](UINT flags, SIZE_T size) {
    ++taken;
    return REAL(GlobalAlloc)(flags, size);
  });
  RunOpaque(action);
  return taken;
}

TEST(LineBuffer, ReadsTakeNoBlockForEachLine) {
  const auto text = [](int count) {
    std::wstring lines;
    for (int i = 0; i < count; ++i) lines += L"line " + std::to_wstring(i) + L"\r\n";
    return lines;
  };
  const struct {
    const char* name;
    std::string (*encode)(const std::wstring&);
  } encodings[] = {
      {"UTF-16", [](const std::wstring& lines) { return "\xFF\xFE" + Utf16Bytes(lines); }},
      {"UTF-8", [](const std::wstring& lines) { return "\xEF\xBB\xBF" + ToUtf8(lines); }},
      {"ANSI", [](const std::wstring& lines) { return ToUtf8(lines); }},
  };
  const struct {
    const char* name;
    void (*run)(cStringBuffer&);
  } operations[] = {
      {"CountLines", [](cStringBuffer& buffer) { buffer.CountLines(); }},
      {"GetKeyValueStr",
       [](cStringBuffer& buffer) {
         cWCS found;
         buffer.GetKeyValueStr(found, L"missing", false);
       }},
      {"GetKeyValueW",
       [](cStringBuffer& buffer) {
         wchar_t found[8];
         buffer.GetKeyValueW(found, 8, L"missing", false);
       }},
      {"GetIniValue",
       [](cStringBuffer& buffer) {
         wchar_t value[8];
         uint32_t capacity = 8;
         buffer.GetIniValue(value, &capacity, L"missing", L"key");
       }},
      {"ReadLineStr",
       [](cStringBuffer& buffer) {
         cWCS line;
         while (buffer.ReadLineStr(line)) continue;
       }},
      {"ReadLineA",
       [](cStringBuffer& buffer) {
         char piece[64];
         while (buffer.ReadLineA(piece, 64)) continue;
       }},
  };
  for (const auto& encoding : encodings) {
    const std::string few = encoding.encode(text(10)), many = encoding.encode(text(1000));
    for (const auto& operation : operations) {
      cStringBuffer fewLines, manyLines;
      fewLines.Attach(few.data(), few.size());
      manyLines.Attach(many.data(), many.size());
      EXPECT_EQ(BlocksTaken([&] { operation.run(manyLines); }),
                BlocksTaken([&] { operation.run(fewLines); }))
          << encoding.name << ": " << operation.name;
    }
  }
}

TEST(LineBuffer, KeepsAndReattachesItsOwnCopy) {
  std::string text =
      "\xFF\xFE"
      "a\0\n\0b\0"s;
  cStringBuffer buffer;
  EXPECT_TRUE(buffer.AttachCopy(text.data(), static_cast<uint32_t>(text.size()), true));
  text.assign(text.size(), 'x');
  EXPECT_TRUE(buffer.IsWide());
  EXPECT_THAT(Lines(buffer), ElementsAre(L"a", L"b"));

  buffer.AttachRaw(
      "\xFF\xFE"
      "c",
      3);
  EXPECT_FALSE(buffer.IsWide());
  EXPECT_EQ(Pieces(buffer).size(), 1u);

  const auto failing =
      PATCH_IMPORT(ThisProgram(), GlobalAlloc, [](UINT, SIZE_T) -> HGLOBAL { return nullptr; });
  const std::string larger(100, 'x');
  EXPECT_FALSE(buffer.AttachCopy(larger.data(), 100, true));
  EXPECT_EQ(buffer.Size(), 0u);
  EXPECT_THAT(Pieces(buffer), ElementsAre());
}

// Refuses the reads after the first few, as a derived text would whose next part cannot be had.
class Refusing : public cStringBuffer {
 public:
  explicit Refusing(int allowed) : left(allowed) {}

 protected:
  bool OnBufferEnd(void*, int, bool*) override { return left-- > 0; }

 private:
  int left;
};

TEST(LineBuffer, AReadThatIsRefusedConsumesNothing) {
  Refusing buffer(1);
  buffer.Attach("ab\ncd", 5);
  char out[8];
  EXPECT_TRUE(buffer.ReadLineA(out, 8));
  const uint64_t position = buffer.Position();
  EXPECT_FALSE(buffer.ReadLineA(out, 8));
  EXPECT_EQ(buffer.Position(), position);
  cWCS line;
  EXPECT_FALSE(buffer.ReadLineStr(line));
}

// The lines of a text in one encoding, and what the reader should make of them.
struct RandomLines {
  std::string bytes;
  std::vector<std::wstring> wide;
  std::vector<std::string> ansi;
};

RandomLines MakeLines(std::mt19937& random, int encoding) {
  static constexpr std::wstring_view kAlphabet = L"Aa \u00E9\u0416\u20AC";
  static constexpr std::string_view kAnsiAlphabet = "Aa \xE9\x80\xFF";
  static constexpr std::string_view kEnds[] = {"\n", "\r", "\r\n", "\n\n", "\r\r\n"};
  RandomLines made;
  const std::string_view marks[] = {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", ""};
  made.bytes = marks[encoding];
  const size_t lines = 1 + random() % 4;
  for (size_t i = 0; i < lines; ++i) {
    std::wstring line;
    if (encoding == 3) {
      const std::string ansi = "A" + RandomText(random, kAnsiAlphabet, 12);
      for (const char c : ansi) line += static_cast<wchar_t>(static_cast<uint8_t>(c));
      made.bytes += ansi;
    } else {
      line = L"A" + RandomText(random, kAlphabet, 12);
      if (random() % 3 == 0) line += L"\U0001F600";
      std::string units = encoding == 0 ? ToUtf8(line) : Utf16Bytes(line);
      if (encoding == 2) {
        for (size_t j = 0; j + 1 < units.size(); j += 2) std::swap(units[j], units[j + 1]);
      }
      made.bytes += units;
    }
    std::string end(kEnds[random() % std::size(kEnds)]);
    if (encoding == 1 || encoding == 2) end = Utf16Bytes(FromUtf8(end));
    if (encoding == 2) {
      for (size_t j = 0; j + 1 < end.size(); j += 2) std::swap(end[j], end[j + 1]);
    }
    if (i + 1 < lines || random() % 2) made.bytes += end;
    made.wide.push_back(line);
    std::string ansi(line.size() * 2 + 1, '\0');
    ansi.resize(WideCharToMultiByte(CP_ACP, 0, line.c_str(), -1, ansi.data(),
                                    static_cast<int>(ansi.size()), nullptr, nullptr) -
                1);
    made.ansi.push_back(ansi);
  }
  return made;
}

// Joins the pieces that `read` gives into lines, with buffers that end against a no-access page.
template <class Char, class Read>
std::vector<std::basic_string<Char>> Joined(cStringBuffer& buffer, FencedBuffer& fence,
                                            int capacity, Read read) {
  std::vector<std::basic_string<Char>> lines;
  std::basic_string<Char> line;
  const auto out = fence.Room<Char>(capacity);
  for (int pieces = 0; pieces < 1000 && read(out.data(), capacity); ++pieces) {
    line += out.data();
    if (buffer.LineComplete()) lines.push_back(std::exchange(line, {}));
  }
  return lines;
}

TEST(LineBuffer, SurvivesRandomTextsInEveryEncodingAndLosesNoCharacter) {
  std::mt19937 random(7);
  FencedBuffer input, output;
  for (int round = 0; round < 4000; ++round) {
    const int encoding = round % 4;
    const RandomLines made = MakeLines(random, encoding);
    const auto placed = input.Place(made.bytes);
    cStringBuffer buffer;
    buffer.Attach(placed.data(), placed.size());
    const int capacity = 3 + random() % 8;
    if (random() % 2) {
      const auto lines = Joined<wchar_t>(buffer, output, capacity, [&](wchar_t* out, int room) {
        return buffer.ReadLineW(out, room);
      });
      ASSERT_THAT(lines, ElementsAreArray(made.wide)) << testing::PrintToString(made.bytes);
    } else {
      const auto lines = Joined<char>(buffer, output, capacity, [&](char* out, int room) {
        return buffer.ReadLineA(out, room);
      });
      std::vector<std::string> expected = made.ansi;
      // ANSI comes as it lies.
      if (encoding == 3) {
        for (size_t i = 0; i < expected.size(); ++i) {
          expected[i].assign(made.wide[i].begin(), made.wide[i].end());
        }
      }
      ASSERT_THAT(lines, ElementsAreArray(expected)) << testing::PrintToString(made.bytes);
    }
  }
}

TEST(LineBuffer, SurvivesRandomBytes) {
  std::mt19937 random(11);
  FencedBuffer input, wideOutput, narrowOutput;
  const std::string_view alphabet = "A\r\n\t\0\xEF\xBB\xBF\xFE\xFF\xD0\x96\xF0\x9F\x80\xC3"sv;
  for (int round = 0; round < 20'000; ++round) {
    const auto placed = input.Place(RandomText(random, alphabet, 24));
    cStringBuffer buffer;
    buffer.SetTabSeparates(random() % 2);
    buffer.SetSkipEmptyLines(random() % 2);
    buffer.Attach(placed.data(), placed.size());
    const int capacity = 2 + random() % 6;
    const auto wide = wideOutput.Room<wchar_t>(capacity);
    const auto narrow = narrowOutput.Room<char>(capacity);
    // A piece that was read ends within its buffer.
    const auto checked = [](bool read, auto room) {
      EXPECT_TRUE(!read || std::find(room.begin(), room.end(), 0) != room.end());
      return read;
    };
    int reads = 0;
    for (bool more = true; more; ++reads) {
      ASSERT_LT(reads, 100) << testing::PrintToString(std::string(placed.begin(), placed.end()));
      switch (random() % 5) {
        case 0:
          more = checked(buffer.ReadLineW(wide.data(), capacity), wide);
          break;
        case 1:
          more = checked(buffer.ReadLineA(narrow.data(), capacity), narrow);
          break;
        case 2:
          more = checked(buffer.ReadCharsA(narrow.data(), capacity), narrow);
          break;
        case 3:
          more = checked(buffer.ReadCharsW(wide.data(), capacity), wide);
          break;
        default: {
          cWCS line;
          more = buffer.ReadLineStr(line);
        }
      }
    }
  }
}

}  // namespace
}  // namespace orvelline
