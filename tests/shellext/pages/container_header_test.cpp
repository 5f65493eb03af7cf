/*
 * Builds container headers byte by byte and checks what ReadContainerHeader makes of them: layout,
 * description, ids, owner and whether the header is valid. Header starts as zeros and offers
 * chained calls that overwrite bytes at given offsets, so the later call wins where two overlap.
 * Read passes the bytes through a FencedBuffer and returns the filled info. The tests go from
 * well-formed layouts over refused headers and texts without terminators to short and random
 * input.
 */
#include "shellext/pages/container_header.h"

#include <windows.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "tests/support/fenced_buffer.h"

namespace orvelline {
namespace {

// A header built field by field, zeros elsewhere.
class Header {
 public:
  Header& Put(size_t offset, std::string_view bytes) {
    // Adds no terminator and checks no range: offset plus length must stay within
    // kContainerHeaderSize.
    std::memcpy(bytes_.data() + offset, bytes.data(), bytes.size());
    return *this;
  }
  Header& PutWide(size_t offset, std::wstring_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
      // The low byte goes first, so 'D' becomes 44 00. The text ends at the zeros around it,
      // unless another field follows directly.
      bytes_[offset + 2 * i] = static_cast<uint8_t>(text[i]);
      bytes_[offset + 2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
    return *this;
  }
  Header& Put32(size_t offset, uint32_t value) {
    return Put(offset, std::string_view(reinterpret_cast<const char*>(&value), 4));
  }
  Header& Put16(size_t offset, uint16_t value) {
    return Put(offset, std::string_view(reinterpret_cast<const char*>(&value), 2));
  }
  Header& Owned() { return Put(0, "\x42"); }
  // The blank at the end belongs to the signature, which fills bytes 3 to 10; "VARNE94" followed
  // by a zero is refused.
  Header& Signed() { return Put(3, "VARNE94 "); }
  // The tags have 11 characters and fill bytes 43 to 53, right before the wide layout's key
  // generator at 54.
  Header& Tag(std::string_view tag) { return Put(43, tag); }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_ = std::vector<uint8_t>(kContainerHeaderSize);
};

ContainerHeaderInfo Read(const Header& header) {
  FencedBuffer fence;
  ContainerHeaderInfo info;
  // True means that there were enough bytes. Whether the header was recognised is told by
  // info.valid, so refused headers can be read through here too.
  EXPECT_TRUE(ReadContainerHeader(fence.Place(header.Bytes()), info));
  return info;
}

// Leaves out the signature, because the wide tag is accepted without one; a test that wants it
// adds Signed().
Header WideHeader() {
  return Header()
      .Owned()
      .Tag("OV_KeyGenID")
      .PutWide(15, L"DESK-7")
      .Put16(54, 3)
      .PutWide(62, L"Work disk")
      .Put32(128, 7);
}

TEST(ContainerHeader, ReadsEachLayoutFromItsOwnPlaces) {
  // The layouts keep their ids in different places: the ansi case has 99 at 128, which must be
  // ignored in favour of 2 at 496 and 5 at 500. The tag "RE_KeyGenID" yields no description, no
  // ids and a fixed owner text, while "ReEncrypted" is read as ansi, with ids 0 from its zero
  // bytes. An owner of blanks alone becomes empty, but blanks after a name are kept.
  const struct {
    const char* name;
    Header header;
    HeaderLayout layout;
    const wchar_t* description;
    uint32_t algorithm;
    uint32_t keyGenerator;
    const wchar_t* owner;
  } kCases[] = {
      {"wide", WideHeader().Signed(), HeaderLayout::kWide, L"Work disk", 7, 3, L"DESK-7"},
      {"wide without signature", WideHeader(), HeaderLayout::kWide, L"Work disk", 7, 3, L"DESK-7"},
      {"ansi",
       Header()
           .Owned()
           .Signed()
           .Tag("CryptedDisk")
           .Put(62, "Old disk")
           .Put(256, "LAPTOP")
           .Put32(496, 2)
           .Put32(500, 5)
           .Put32(128, 99),
       HeaderLayout::kAnsi, L"Old disk", 2, 5, L"LAPTOP"},
      {"re-encrypting",
       Header().Owned().Signed().Tag("RE_KeyGenID").Put(62, "ignored").Put32(128, 7),
       HeaderLayout::kReEncrypted, L"", kNoHeaderId, kNoHeaderId, L"<Is Encrypted>"},
      {"other tag",
       Header().Signed().Tag("SomethingXY").Put(62, "Kept").Put32(496, 2).Put(256, "PC"),
       HeaderLayout::kOther, L"Kept", kNoHeaderId, kNoHeaderId, L""},
      {"ansi owner of 15 bytes at most",
       Header().Owned().Signed().Tag("ReEncrypted").Put(256, "ABCDEFGHIJKLMNOPQRST"),
       HeaderLayout::kAnsi, L"", 0, 0, L"ABCDEFGHIJKLMNO"},
      {"blank owner is none", WideHeader().PutWide(15, L"  \t   "), HeaderLayout::kWide,
       L"Work disk", 7, 3, L""},
      {"trailing blanks stay", WideHeader().PutWide(15, L"DESK-7  "), HeaderLayout::kWide,
       L"Work disk", 7, 3, L"DESK-7  "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const ContainerHeaderInfo info = Read(c.header);
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.layout, c.layout);
    EXPECT_STREQ(info.description, c.description);
    EXPECT_EQ(info.algorithmId, c.algorithm);
    EXPECT_EQ(info.keyGeneratorId, c.keyGenerator);
    EXPECT_STREQ(info.owner, c.owner);
  }
}

TEST(ContainerHeader, TellsAnUnreadableHeaderButStillItsOwner) {
  ContainerHeaderInfo zeros = Read(Header());
  EXPECT_FALSE(zeros.valid);
  EXPECT_STREQ(zeros.description, L"");
  EXPECT_EQ(zeros.algorithmId, kNoHeaderId);
  EXPECT_STREQ(zeros.owner, L"");

  // A wrong signature with an old tag: the fields are not read, the owner is.
  const ContainerHeaderInfo wrong =
      Read(Header().Owned().Put(3, "VARNE95 ").Tag("CryptedDisk").Put(62, "x").Put(256, "PC"));
  EXPECT_FALSE(wrong.valid);
  EXPECT_STREQ(wrong.description, L"");
  EXPECT_STREQ(wrong.owner, L"PC");
  // Signature and tag are compared whole and case-sensitively.
  EXPECT_FALSE(Read(Header().Tag("ov_keygenid")).valid);
  EXPECT_FALSE(Read(Header().Put(3, "VARNE94").Tag("CryptedDisk")).valid);
}

TEST(ContainerHeader, EndsTheWideOwnerAtTheTag) {
  // An owner without a terminator runs into the tag; the tag's bytes are no part of the name.
  const ContainerHeaderInfo info =
      Read(WideHeader().PutWide(15, std::wstring(20, L'N')).Tag("OV_KeyGenID"));
  EXPECT_STREQ(info.owner, std::wstring(14, L'N').c_str());
}

TEST(ContainerHeader, KeepsTextsWithinTheHeader) {
  // Descriptions without terminators end at the header's last byte.
  Header wide = WideHeader().Signed();
  // 62 + 2 * 225 = 512, so the text fills the header to its end, running over the algorithm id at
  // 128.
  wide.PutWide(62, std::wstring(225, L'w'));
  EXPECT_STREQ(Read(wide).description, std::wstring(225, L'w').c_str());

  Header ansi = Header().Signed().Tag("CRYPTED_DSK");
  // 62 + 450 = 512: at one byte a character, the description needs room for 450 characters and a
  // terminator.
  ansi.Put(62, std::string(450, 'a'));
  EXPECT_STREQ(Read(ansi).description, std::wstring(450, L'a').c_str());
}

TEST(ContainerHeader, RefusesAShortRead) {
  FencedBuffer fence;
  ContainerHeaderInfo info;
  // A mark that must survive: a read refused for its length leaves the owner as it was.
  info.owner[0] = L'x';
  const std::vector<uint8_t> bytes(kContainerHeaderSize - 1, 0x42);
  EXPECT_FALSE(ReadContainerHeader(fence.Place(bytes), info));
  EXPECT_STREQ(info.owner, L"x");
}

TEST(ContainerHeader, IsKeyGenIdForTheTwoNewTagsOnly) {
  const auto record = [](const Header& header) {
    ContainerHeaderRecord result;
    // Copies the record from the header's start, so the record must be plain data and no longer
    // than the header.
    std::memcpy(&result, header.Bytes().data(), sizeof result);
    return result;
  };
  EXPECT_TRUE(IsKeyGenIdHeader(record(Header().Tag("OV_KeyGenID"))));
  EXPECT_TRUE(IsKeyGenIdHeader(record(Header().Tag("RE_KeyGenID"))));
  EXPECT_FALSE(IsKeyGenIdHeader(record(Header().Tag("ReEncrypted"))));
  EXPECT_FALSE(IsKeyGenIdHeader(record(Header().Signed())));
}

TEST(ContainerHeader, SurvivesRandomAndTruncatedInput) {
  std::mt19937 random(20261229);
  const std::string_view pieces[] = {"VARNE94 ",    "OV_KeyGenID", "RE_KeyGenID",
                                     "CryptedDisk", "\x42",        std::string_view("\0\0", 2)};
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes(kContainerHeaderSize);
    // About three bytes in four are capital letters, so many texts run on without a terminator.
    for (uint8_t& b : bytes)
      b = static_cast<uint8_t>(random() % 4 ? 'A' + random() % 26 : random());
    for (int i = 0; i < 4; ++i) {
      const std::string_view piece = pieces[random() % std::size(pieces)];
      // The places where the layouts keep their mark, signature, owner, tag and description, so
      // that some rounds get past the first comparisons.
      const size_t at = std::vector<size_t>{0, 3, 15, 43, 62, 256}[random() % 6];
      std::memcpy(bytes.data() + at, piece.data(), std::min(piece.size(), bytes.size() - at));
    }
    // About one round in eight is cut below the full size; the others keep it.
    bytes.resize(random() % 8 ? kContainerHeaderSize : random() % kContainerHeaderSize);

    FencedBuffer fence;
    ContainerHeaderInfo info;
    const bool read = ReadContainerHeader(fence.Place(bytes), info);
    ASSERT_EQ(read, bytes.size() == kContainerHeaderSize);
    // wcsnlen returns the size of the array when it finds no terminator, so a smaller result
    // proves that there is one.
    ASSERT_LT(wcsnlen(info.description, std::size(info.description)), std::size(info.description));
    // 15 is the ansi limit; a wide owner ends after 14 characters, and the fixed text for
    // re-encrypting headers has 14.
    ASSERT_LE(wcsnlen(info.owner, std::size(info.owner)), 15u);
  }
}

}  // namespace
}  // namespace orvelline
