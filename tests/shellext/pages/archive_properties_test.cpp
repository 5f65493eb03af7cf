/*
 * Feeds byte strings to the reader of archive property files and compares the field and value
 * pairs that it finds. Read places the bytes in a FencedBuffer and copies the rows into strings of
 * their own; ExpectRows runs a table of cases through it and also checks which form, text or
 * zero-separated strings, was detected. Small helpers encode the files. The last test sends random
 * bytes the same way and checks only limits that hold for whatever input.
 */
#include "shellext/pages/archive_properties.h"

#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "tests/support/fenced_buffer.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

using Rows = std::vector<std::pair<std::wstring, std::wstring>>;

Rows Read(const std::string& file) {
  FencedBuffer fence;
  Rows rows;
  for (const ArchiveProperty& row : ReadArchiveProperties(
           fence.Place(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size())))) {
    rows.emplace_back(row.field, row.value);
  }
  return rows;
}

std::string Utf16WithMark(std::wstring_view text) {
  return "\xFF\xFE" + Utf16Bytes(text);
}

std::string Utf16BigEndian(std::wstring_view text) {
  std::string bytes = Utf16Bytes(text);
  // Swaps the two bytes of each UTF-16 unit: 'F' goes from 46 00 to 00 46.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  return "\xFE\xFF" + bytes;
}

struct Case {
  const char* name;
  std::string file;
  Rows rows;
};

void ExpectRows(std::span<const Case> cases, PropertiesForm form) {
  for (const Case& c : cases) {
    const std::span bytes(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size());
    EXPECT_EQ(DetectPropertiesForm(bytes), form) << c.name;
    EXPECT_EQ(Read(c.file), c.rows) << c.name;
  }
}

// Each string with its terminator.
std::string Terminated(std::initializer_list<std::string_view> strings) {
  std::string joined;
  // The zero is added as a character, since a literal "\0" would append nothing. {"Files", "12"}
  // becomes nine bytes: 5 + 1 + 2 + 1.
  for (const std::string_view text : strings) (joined += text) += '\0';
  return joined;
}

TEST(ArchiveProperties, ReadsTextLinesInPairs) {
  const Rows two{{L"Files", L"12"}, {L"Size", L"4 KB"}};
  // Empty lines are dropped and do not shift the pairs, but a line of blanks counts. A field that
  // ends the file gets an empty value. The UTF-8 literal is split before its e because a hex
  // escape takes in every hex digit that follows.
  const Case kCases[] = {
      {"UTF-16 with mark", Utf16WithMark(L"Files\r\n12\r\nSize\r\n4 KB\r\n"), two},
      {"empty lines between", Utf16WithMark(L"Files\r\n12\r\n\r\n\nSize\r4 KB"), two},
      {"UTF-16 without mark", Utf16Bytes(L"Files\n12\nSize\n4 KB\n"), two},
      {"UTF-16 big-endian", Utf16BigEndian(L"Files\n12\nSize\n4 KB"), two},
      {"UTF-8 with mark",
       "\xEF\xBB\xBFGr\xC3\xB6\xC3\x9F"
       "e\r\n4 KB\r\n",
       {{L"Gr\u00F6\u00DFe", L"4 KB"}}},
      {"field without value",
       Utf16WithMark(L"Files\r\n12\r\nSize\r\n"),
       {{L"Files", L"12"}, {L"Size", L""}}},
      {"blanks are a line", Utf16WithMark(L"  \n\t"), {{L"  ", L"\t"}}},
      {"odd last byte", Utf16WithMark(L"A\nB") + "\n", {{L"A", L"B"}}},
      {"mark only", "\xFF\xFE", {}},
  };
  ExpectRows(kCases, PropertiesForm::kText);
}

TEST(ArchiveProperties, TakesALongLineInPieces) {
  // 511 + 89 = 600, so this one line fills both the field and the value of the first row.
  const std::wstring line(600, L'x');
  const Rows rows = Read(Utf16WithMark(line + L"\r\n" + std::wstring(511, L'y') + L"\r\nz"));
  // 511 characters, then the rest; a piece that fills up right before the line end is whole.
  EXPECT_EQ(rows, (Rows{{std::wstring(511, L'x'), std::wstring(89, L'x')},
                        {std::wstring(511, L'y'), L"z"}}));
}

TEST(ArchiveProperties, ReadsZeroSeparatedStringsInPairs) {
  const std::string all = Terminated({"Files", "12", "Size", "4 KB"});
  const Rows two{{L"Files", L"12"}, {L"Size", L"4 KB"}};
  // Unlike in the text form, a field at the end without a value gives no row. Only a last value
  // may lack its terminator.
  const Case kCases[] = {
      {"terminated", all, two},
      {"last value unterminated", all.substr(0, all.size() - 1), two},
      {"empty value", Terminated({"Files", "", "Size", "4"}), {{L"Files", L""}, {L"Size", L"4"}}},
      {"field at the end without value", Terminated({"Files", "12", "Size"}), {{L"Files", L"12"}}},
      {"one string", Terminated({"Files"}), {}},
      {"no terminator", "Files", {}},
      {"empty", "", {}},
  };
  ExpectRows(kCases, PropertiesForm::kStrings);
}

TEST(ArchiveProperties, FindsOnlyTerminatorsBeforeTheLastByte) {
  // The zero at index 1 moves position to 2, the start of the next string. The zero at index 3 is
  // the last byte, nothing can follow it, and position stays.
  const char buffer[] = {'a', 0, 'b', 0};
  size_t position = 0;
  EXPECT_TRUE(NextString(buffer, 4, position));
  EXPECT_EQ(position, 2u);
  EXPECT_FALSE(NextString(buffer, 4, position));
  EXPECT_EQ(position, 2u);
  EXPECT_FALSE(NextString(buffer, 0, position));
}

TEST(ArchiveProperties, SurviveRandomAndTruncatedFiles) {
  std::mt19937 random(29122026);
  const std::string_view starts[] = {"\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF", "", "A"};
  for (int round = 0; round < 3000; ++round) {
    std::string file(starts[random() % std::size(starts)]);
    // The length 8 is given because the view would otherwise end at the first zero of the
    // alphabet.
    file += RandomText<char>(random, std::string_view("ab\r\n\0\0\xC3\xFF", 8), 1400);
    // Keeps anything from nothing to the whole file, so a mark or a two-byte unit may be cut in
    // half.
    file.resize(random() % (file.size() + 1));

    for (const auto& [field, value] : Read(file)) {
      if (DetectPropertiesForm(std::span(reinterpret_cast<const uint8_t*>(file.data()),
                                         file.size())) == PropertiesForm::kText) {
        ASSERT_FALSE(field.empty());
        ASSERT_LE(field.size(), kMaxPropertyLine);
        ASSERT_LE(value.size(), kMaxPropertyLine);
      } else {
        ASSERT_LE(field.size() + value.size(), file.size());
      }
    }
  }
}

}  // namespace
}  // namespace orvelline
