#include "services/files/file_times.h"

#include <string>

#include <gtest/gtest.h>

#include "core/memory/owned.h"
#include "tests/support/import_patch.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

FILETIME Time(uint64_t value) {
  return {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

uint64_t Number(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

struct Stamp {
  uint64_t creation;
  uint64_t lastWrite;
  DWORD attributes;
};

Stamp StampOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  Require(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data), "read the times");
  return {Number(data.ftCreationTime), Number(data.ftLastWriteTime), data.dwFileAttributes};
}

// Gives the file other times and attributes, as an editor that rewrites it would.
void Disturb(const std::wstring& path) {
  const FILETIME later = Time(Number(Time(0x01DB000000000000)) + 123456789);
  Require(SetFileTimesByName(path.c_str(), &later, &later, &later), "change the times");
  Require(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN), "change the attributes");
}

void PutOldTimes(const std::wstring& path, DWORD attributes) {
  const FILETIME old = Time(0x01C0000011112222);
  Require(SetFileTimesByName(path.c_str(), &old, &old, &old), "set old times");
  Require(SetFileAttributesW(path.c_str(), attributes), "set attributes");
}

void ExpectRestored(const std::wstring& path, bool basicInfoExpected) {
  const Stamp before = StampOf(path);
  FileTimesSnapshot snapshot{};
  ASSERT_EQ(SaveFileTimes(snapshot, path.c_str()), 1);
  EXPECT_EQ(snapshot.basicInfoSaved, basicInfoExpected ? 1 : 0);
  Disturb(path);
  ASSERT_NE(StampOf(path).lastWrite, before.lastWrite);
  EXPECT_EQ(RestoreFileTimes(snapshot, path.c_str()), 1);
  const Stamp after = StampOf(path);
  EXPECT_EQ(after.creation, before.creation);
  EXPECT_EQ(after.lastWrite, before.lastWrite);
  EXPECT_EQ(after.attributes, before.attributes);
}

TEST(FileTimes, PutsBackTheTimesAndAttributesOfAFile) {
  const ScratchFolder scratch;
  const std::wstring file = scratch.File(L"f", "data");
  PutOldTimes(file, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  ExpectRestored(file, true);
}

TEST(FileTimes, PutsThemBackWithoutTheExtendedCalls) {
  const HiddenExport hiddenGet(ThisProgram(), "GetFileInformationByHandleEx");
  const HiddenExport hiddenSet(ThisProgram(), "SetFileInformationByHandle");
  const ScratchFolder scratch;
  const std::wstring file = scratch.File(L"f", "data");
  PutOldTimes(file, FILE_ATTRIBUTE_ARCHIVE);
  ExpectRestored(file, false);

  char buffer[64] = {};
  EXPECT_EQ(GetFileInfoByNameEx(file.c_str(), FileBasicInfo, buffer, sizeof(FILE_BASIC_INFO)), 0);
}

TEST(FileTimes, PutsBackTheTimesOfAFolder) {
  const ScratchFolder scratch;
  const std::wstring folder = scratch.Folder(L"folder");
  PutOldTimes(folder, FILE_ATTRIBUTE_DIRECTORY);
  // Without backup semantics the extended calls cannot open a folder; the times still can.
  ExpectRestored(folder, false);
}

TEST(FileTimes, ReportsAMissingFile) {
  const ScratchFolder scratch;
  const std::wstring missing = scratch.Path(L"missing");
  FileTimesSnapshot snapshot{};
  EXPECT_EQ(SaveFileTimes(snapshot, missing.c_str()), 0);
  EXPECT_EQ(snapshot.lastError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RestoreFileTimes(snapshot, missing.c_str()), 0);
  EXPECT_FALSE(SetFileTimesByName(nullptr, nullptr, nullptr, nullptr));
  FILE_BASIC_INFO basic{};
  EXPECT_EQ(SetFileInfoByName(missing.c_str(), FileBasicInfo, &basic, sizeof(basic)), 0);
  EXPECT_FALSE(IsOnDisk(missing));
}

TEST(FileTimes, OrdersTimesAsUnsignedNumbers) {
  const struct {
    uint64_t first;
    uint64_t second;
    int order;
  } cases[] = {
      {5, 5, 0},
      {0x00000001FFFFFFFF, 0x0000000200000000, -1},
      {0x0000000180000000, 0x000000017FFFFFFF, 1},
      {0x80000000, 0x7FFFFFFF, 1},
      {0xFFFFFFFF00000000, 0x7FFFFFFFFFFFFFFF, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareFileTimes(Time(c.first), Time(c.second)), c.order) << std::hex << c.first;
    EXPECT_EQ(CompareFileTimes(Time(c.second), Time(c.first)), -c.order) << std::hex << c.first;
  }
}

TEST(FileTimes, ComparesTheLastWriteTimesOfTwoFiles) {
  const ScratchFolder scratch;
  const std::wstring older = scratch.File(L"older");
  const std::wstring newer = scratch.File(L"newer");
  const FILETIME early = Time(0x01C0000000000000);
  const FILETIME late = Time(0x01C0000000000001);
  Require(SetFileTimesByName(older.c_str(), nullptr, nullptr, &early), "set a time");
  Require(SetFileTimesByName(newer.c_str(), nullptr, nullptr, &late), "set a time");

  bool both = false;
  EXPECT_EQ(CompareFileModTimes(newer.c_str(), older.c_str(), &both), 1);
  EXPECT_TRUE(both);
  EXPECT_EQ(CompareFileModTimes(older.c_str(), newer.c_str()), -1);
  EXPECT_EQ(CompareFileModTimes(older.c_str(), older.c_str()), 0);

  const std::wstring missing = scratch.Path(L"missing");
  EXPECT_EQ(CompareFileModTimes(missing.c_str(), missing.c_str(), &both), -100);
  EXPECT_FALSE(both);
  EXPECT_EQ(CompareFileModTimes(older.c_str(), missing.c_str(), &both), 100);
  EXPECT_FALSE(both);
}

}  // namespace
}  // namespace orvelline
