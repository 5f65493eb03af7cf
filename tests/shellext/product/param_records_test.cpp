#include "shellext/product/param_records.h"

#include <windows.h>

#include <climits>
#include <cstring>
#include <cwchar>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "tests/support/fenced_buffer.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Prefix(int32_t length) {
  Bytes bytes(4);
  std::memcpy(bytes.data(), &length, 4);
  return bytes;
}

// A record as the main program writes it.
Bytes Record(std::string_view data) {
  Bytes bytes = Prefix(static_cast<int32_t>(data.size()));
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<std::string> Split(const Bytes& file) {
  FencedBuffer fence;
  const ParamRecords records = SplitParamRecords(fence.Place(file));
  std::vector<std::string> texts;
  for (int i = 0; i < records.count; ++i) {
    texts.emplace_back(reinterpret_cast<const char*>(records.items[i].data()),
                       records.items[i].size());
  }
  return texts;
}

TEST(ParamRecords, SplitsTheAnswerOfTheMainProgram) {
  const std::string drive = Utf16Bytes(std::wstring(L"X:\\", 4));
  EXPECT_THAT(Split(Join({Record("1"), Record(drive)})), testing::ElementsAre("1", drive));
  EXPECT_THAT(Split(Join({Record(""), Record("x")})), testing::ElementsAre("", "x"));
  EXPECT_THAT(Split({}), testing::IsEmpty());
}

TEST(ParamRecords, ReadsTenRecordsAtMost) {
  Bytes file;
  for (char c = 'a'; c < 'a' + 12; ++c) file = Join({file, Record(std::string(1, c))});
  const std::vector<std::string> texts = Split(file);
  ASSERT_EQ(texts.size(), 10u);
  EXPECT_EQ(texts.back(), "j");
}

TEST(ParamRecords, EndAtARecordThatTheFileDoesNotHold) {
  const struct {
    const char* name;
    Bytes file;
    size_t kept;
  } kCases[] = {
      {"negative length", Join({Record("1"), Prefix(-4), Record("x")}), 1},
      {"length beyond the file", Join({Record("1"), Prefix(0x7FFFFFFF), Bytes(64, 'x')}), 1},
      {"length one beyond", Join({Record("1"), Prefix(3), Bytes(2, 'x')}), 1},
      {"prefix cut short", Join({Record("1"), Bytes(3, 0)}), 1},
      {"exactly to the end", Join({Record("1"), Prefix(3), Bytes(3, 'x')}), 2},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Split(c.file).size(), c.kept) << c.name;
  }
}

TEST(ParamRecords, ParseTheStateAsDecimal) {
  const struct {
    std::string_view record;
    bool parsed;
    int value;
  } kCases[] = {
      {"1", true, 1},
      {"0", true, 0},
      {" \t+12x", true, 12},
      {"-3", true, -3},
      {"99999999999", true, INT_MAX},
      {"-99999999999", true, INT_MIN},
      {"", false, 7},
      {"  ", false, 7},
      {"-", false, 7},
      {"x1", false, 7},
      {std::string_view("\0"
                        "1",
                        2),
       false, 7},
  };
  for (const auto& c : kCases) {
    FencedBuffer fence;
    int value = 7;
    // The record lies right before the fence: a read past it crashes.
    const bool parsed = ParseParamNumber(
        fence.Place(std::span(reinterpret_cast<const uint8_t*>(c.record.data()), c.record.size())),
        value);
    EXPECT_EQ(parsed, c.parsed) << testing::PrintToString(std::string(c.record));
    EXPECT_EQ(value, c.value) << testing::PrintToString(std::string(c.record));
  }
}

TEST(ParamRecords, CopyADriveTextWithinItsBuffer) {
  const auto copy = [](const std::string& record, wchar_t(&output)[MAX_PATH]) {
    std::wmemset(output, L'#', MAX_PATH);
    return CopyParamText(std::span(reinterpret_cast<const uint8_t*>(record.data()), record.size()),
                         output, MAX_PATH);
  };
  wchar_t drive[MAX_PATH];
  ASSERT_TRUE(copy(Utf16Bytes(std::wstring(L"Y:", 3)), drive));
  EXPECT_STREQ(drive, L"Y:");
  // Without a terminator of its own, and as long as allowed: cut to leave room for one.
  ASSERT_TRUE(copy(Utf16Bytes(std::wstring(260, L'd')), drive));
  EXPECT_EQ(std::wstring(drive), std::wstring(259, L'd'));

  EXPECT_FALSE(copy("", drive));
  EXPECT_FALSE(copy(std::string(521, 'd'), drive));
  EXPECT_EQ(drive[0], L'#');
}

TEST(ParamRecords, SurviveRandomAndTruncatedFiles) {
  std::mt19937 random(1229);
  for (int round = 0; round < 3000; ++round) {
    Bytes file;
    while (file.size() < 200 && random() % 6) {
      const int length = random() % 5 ? static_cast<int>(random() % 24)
                                      : static_cast<int>(random());  // also negative and huge
      file = Join({file, Prefix(length), Bytes(random() % 24, static_cast<uint8_t>(random()))});
    }
    file.resize(random() % (file.size() + 1));

    FencedBuffer fence;
    const auto placed = fence.Place(file);
    const ParamRecords records = SplitParamRecords(placed);
    ASSERT_LE(records.count, kMaxParamRecords);
    // The records tile the file from its start, each behind its own prefix.
    const uint8_t* expected = placed.data();
    for (int i = 0; i < records.count; ++i) {
      const auto& record = records.items[i];
      ASSERT_EQ(record.data(), expected + 4);
      ASSERT_LE(record.data() + record.size(), placed.data() + placed.size());
      expected = record.data() + record.size();
      int value = 0;
      ParseParamNumber(record, value);
      wchar_t text[MAX_PATH];
      CopyParamText(record, text, MAX_PATH);
    }
  }
}

}  // namespace
}  // namespace orvelline
