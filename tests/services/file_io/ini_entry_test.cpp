#include "services/files/ini_entry.h"

#include <string>

#include <gtest/gtest.h>

#include "core/memory/owned.h"
#include "tests/support/import_patch.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

// The text's characters as bytes of UTF-16 in the given order.
std::string Utf16(std::wstring_view text, bool bigEndian = false) {
  std::string bytes;
  for (wchar_t c : text) {
    const char low = static_cast<char>(c & 0xFF);
    const char high = static_cast<char>(c >> 8);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

constexpr wchar_t kBefore[] =
    L"; top\r\n\r\n[mounts]\r\ndrive=X\r\ndrive=Y\r\n\r\ndrives=X\r\n[other]\r\n\r\ndrive=X\r\n";
constexpr wchar_t kAfter[] =
    L"; top\r\n\r\n[mounts]\r\ndrive=Y\r\ndrives=X\r\n[other]\r\n\r\ndrive=X\r\n";

TEST(IniEntry, RemovesTheEntryInEveryEncodingAndKeepsTheMark) {
  const std::string utf8Before = ToUtf8(kBefore);
  const std::string utf8After = ToUtf8(kAfter);
  const struct {
    const wchar_t* name;
    std::string before;
    std::string after;
  } cases[] = {
      {L"ansi", utf8Before, utf8After},
      {L"utf-8", "\xEF\xBB\xBF" + utf8Before, "\xEF\xBB\xBF" + utf8After},
      {L"utf-16", "\xFF\xFE" + Utf16(kBefore), "\xFF\xFE" + Utf16(kAfter)},
      {L"utf-16 unmarked", Utf16(kBefore), Utf16(kAfter)},
      {L"utf-16 big-endian", "\xFE\xFF" + Utf16(kBefore, true), "\xFE\xFF" + Utf16(kAfter, true)},
  };
  const ScratchFolder scratch;
  for (const auto& c : cases) {
    const std::wstring path = scratch.File(c.name, c.before);
    EXPECT_EQ(RemoveIniEntry("mounts", "drive", "X", ToUtf8(path).c_str()), 1);
    EXPECT_EQ(FileBytes(path), c.after) << ToUtf8(c.name);
  }
}

TEST(IniEntry, KeepsLongLinesWholeAndTranslatedTextAsItIs) {
  const std::string longLine = "comment=" + std::string(5000, 'c');
  const std::string before = "[s]\r\nk=v\r\n" + longLine + "\r\nname=\xC3\xA9t\xC3\xA9\r\n";
  const ScratchFolder scratch;
  const std::wstring path = scratch.File(L"f.ini", before);
  EXPECT_EQ(RemoveIniEntry("s", "k", "v", ToUtf8(path).c_str()), 1);
  EXPECT_EQ(FileBytes(path), "[s]\r\n" + longLine + "\r\nname=\xC3\xA9t\xC3\xA9\r\n");

  const std::wstring wide = L"[s]\r\nk=v\r\nlong=" + std::wstring(3000, L'\u0416') + L"\r\n";
  const std::wstring widePath = scratch.File(L"w.ini", "\xFF\xFE" + Utf16(wide));
  EXPECT_EQ(RemoveIniEntry("s", "k", "v", ToUtf8(widePath).c_str()), 1);
  EXPECT_EQ(FileBytes(widePath),
            "\xFF\xFE" + Utf16(L"[s]\r\nlong=" + std::wstring(3000, L'\u0416') + L"\r\n"));
}

TEST(IniEntry, MatchesOnlyTheExactEntryOfTheExactSection) {
  const std::string before =
      "[s] \r\nk=v\r\n[S]\r\nk=v\r\n[s]\r\nk=vv\r\nkk=v\r\nk =v\r\nK=v\r\nk=V\r\nk=v\nk=v\r";
  const ScratchFolder scratch;
  const std::wstring path = scratch.File(L"f.ini", before);
  EXPECT_EQ(RemoveIniEntry("s", "k", "v", ToUtf8(path).c_str()), 1);
  EXPECT_EQ(FileBytes(path),
            "[s] \r\nk=v\r\n[S]\r\nk=v\r\n[s]\r\nk=vv\r\nkk=v\r\nk =v\r\nK=v\r\nk=V\r\n");
}

TEST(IniEntry, LeavesAFileWithNothingToRemoveUntouched) {
  const ScratchFolder scratch;
  const std::string before = "\n[s]\nk=w\n[t]\n\nk=v";
  const std::wstring path = scratch.File(L"f.ini", before);
  EXPECT_EQ(RemoveIniEntry("s", "k", "v", ToUtf8(path).c_str()), 1);
  EXPECT_EQ(FileBytes(path), before);

  const std::wstring missing = scratch.Path(L"missing.ini");
  EXPECT_EQ(RemoveIniEntry("s", "k", "v", ToUtf8(missing).c_str()), 1);
  EXPECT_FALSE(IsOnDisk(missing));
}

TEST(IniEntry, EmptiesAFileWhoseEveryLineGoes) {
  const ScratchFolder scratch;
  const std::wstring path = scratch.File(L"f.ini", "k=v\r\n");
  // Lines before the first section belong to none, so a section is needed for them to go.
  EXPECT_EQ(RemoveIniEntry("s", "k", "v", ToUtf8(path).c_str()), 1);
  EXPECT_EQ(FileBytes(path), "k=v\r\n");
  const std::wstring sectioned = scratch.File(L"g.ini", "[s]\r\nk=v\r\n");
  EXPECT_EQ(RemoveIniEntry("s", "k", "v", ToUtf8(sectioned).c_str()), 1);
  EXPECT_EQ(FileBytes(sectioned), "[s]\r\n");
}

TEST(IniEntry, ReportsARewriteThatFailed) {
  const ScratchFolder scratch;
  const std::wstring path = scratch.File(L"f.ini", "[s]\r\nk=v\r\n");
  Require(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY), "make the file read-only");
  EXPECT_EQ(RemoveIniEntry("s", "k", "v", ToUtf8(path).c_str()), 0);
  EXPECT_EQ(FileBytes(path), "[s]\r\nk=v\r\n");
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(IniEntry, ReportsAFileThatIsThereButCannotBeRead) {
  const ScratchFolder scratch;
  const std::string before = "[s]\r\nk=v\r\n";
  const std::wstring path = scratch.File(L"f.ini", before);
  {
    const HandleHolder locked(
        CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(locked);
    EXPECT_EQ(RemoveIniEntry("s", "k", "v", ToUtf8(path).c_str()), 0);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_SHARING_VIOLATION});
  }
  {
    const auto patch = PATCH_IMPORT(ThisProgram(), GetFileSize, [](HANDLE, DWORD*) {
      return FailWith(ERROR_IO_DEVICE, INVALID_FILE_SIZE);
    });
    EXPECT_EQ(RemoveIniEntry("s", "k", "v", ToUtf8(path).c_str()), 0);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_IO_DEVICE});
  }
  {
    const auto patch =
        PATCH_IMPORT(ThisProgram(), CreateFileMappingA,
                     [](HANDLE, SECURITY_ATTRIBUTES*, DWORD, DWORD, DWORD, const char*) -> HANDLE {
                       return FailWith(ERROR_NOT_ENOUGH_MEMORY, nullptr);
                     });
    EXPECT_EQ(RemoveIniEntry("s", "k", "v", ToUtf8(path).c_str()), 0);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_NOT_ENOUGH_MEMORY});
  }
  EXPECT_EQ(FileBytes(path), before);
}

}  // namespace
}  // namespace orvelline
