#include "services/system/version_resource.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fenced_buffer.h"
#include "tests/support/import_patch.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

constexpr WORD kGerman = 0x0407;
constexpr WORD kFrench = 0x040C;

std::wstring ThisProgramPath() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

TEST(VersionTexts, CompareNumberByNumber) {
  const struct {
    const wchar_t* a;
    const wchar_t* b;
    int sign;
    int count;
  } rows[] = {
      {L"2.05.4", L"2.5.4.0", 0, 3},
      {L"2.05", L"2.05.4", -1, 2},
      {L"3.10", L"3.9", 1, 2},
      {L"2,0,1,3", L"2.0.1.3", 0, 4},
      {L"no digits", L"0", 0, 0},
      {L"3.04", L"3.4", 0, 2},
      {L"1.2.3.5", L"1.2.3.4", 1, 4},
      {L"", L"0.0.0.1", -1, 0},
      // The numbers before a character that the C locale cannot convert still count.
      {L"8.1.0.0 \u2013 beta", L"8.1", 0, 2},
      {L"2.5\u20139", L"2.4", 1, 2},
  };
  for (const auto& row : rows) {
    int count = -7;
    const int result = CompareVersionTexts(row.a, row.b, &count);
    EXPECT_EQ((result > 0) - (result < 0), row.sign) << testing::PrintToString(row.a);
    EXPECT_EQ(count, row.count) << testing::PrintToString(row.a);
  }
  EXPECT_EQ(CompareVersionTexts(L"3.10", L"3.9"), 1);
}

TEST(VersionTexts, ANullTextReadsNoNumber) {
  int numbers[4] = {};
  EXPECT_EQ(ParseVersion(numbers, nullptr), 0);
  int count = -7;
  EXPECT_LT(CompareVersionNumbers(nullptr, "1", &count), 0);
  EXPECT_EQ(count, 0);
}

TEST(VersionTexts, CutsAnOverlongTextInsteadOfOverrunning) {
  const std::wstring longText = L"1.2.3.4" + std::wstring(300, L'x');
  EXPECT_EQ(CompareVersionTexts(longText.c_str(), L"1.2.3.4"), 0);
  EXPECT_EQ(CompareVersionTexts(L"1.2.3.4", longText.c_str()), 0);
}

TEST(VersionResource, TakesAValueFromTheFirstTranslationThatHasIt) {
  const std::wstring path = ThisProgramPath();
  wchar_t output[64];
  UINT size = 64;
  ASSERT_TRUE(GetFileVersionString(path.c_str(), output, size, L"FileVersion"));
  EXPECT_STREQ(output, L"2.05.4");
  EXPECT_EQ(size, 7u);

  size = 64;
  ASSERT_TRUE(GetFileVersionString(path.c_str(), output, size, L"Comments"));
  EXPECT_STREQ(output, L"zweite");

  size = 64;
  ASSERT_TRUE(GetFileVersionString(path.c_str(), output, size, L"FileVersion", kGerman));
  EXPECT_STREQ(output, L"9.9");

  size = 64;
  EXPECT_FALSE(GetFileVersionString(path.c_str(), output, size, L"Comments", kFrench));
  EXPECT_STREQ(output, L"");
  size = 64;
  EXPECT_FALSE(GetFileVersionString(path.c_str(), output, size, L"Missing"));
  EXPECT_EQ(size, 0u);
}

TEST(VersionResource, ReportsTheRoomNeededWhenTheValueDoesNotFit) {
  const std::wstring path = ThisProgramPath();
  UINT size = 0;
  EXPECT_EQ(GetVersionString(path.c_str(), nullptr, size, L"Comments"), 0);
  EXPECT_EQ(size, 7u);

  wchar_t output[8] = L"xxxxxxx";
  size = 3;
  EXPECT_FALSE(GetFileVersionString(path.c_str(), output, size, L"Comments"));
  EXPECT_EQ(size, 7u);
  EXPECT_STREQ(output, L"");
}

TEST(VersionResource, TerminatesAValueStoredWithoutItsNul) {
  // The value is rewritten in the block itself, where the lookup checks that it lies.
  const auto patch = PATCH_IMPORT(
      ThisProgram(), VerQueryValueW,
      [](const void* block, const wchar_t* path, void** value, UINT* length) {
        const BOOL found = REAL(VerQueryValueW)(block, path, value, length);
        if (!found || !std::wstring_view(path).ends_with(L"\\FileVersion") || *length < 3) {
          return found;
        }
        std::wmemcpy(static_cast<wchar_t*>(*value), L"7.1", 3);
        *length = 3;
        return TRUE;
      });
  const std::wstring path = ThisProgramPath();
  wchar_t output[4];
  std::fill_n(output, 4, L'x');
  UINT size = 3;
  EXPECT_FALSE(GetFileVersionString(path.c_str(), output, size, L"FileVersion"));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(output[0], 0);

  size = 4;
  ASSERT_TRUE(GetFileVersionString(path.c_str(), output, size, L"FileVersion"));
  EXPECT_STREQ(output, L"7.1");

  cWCS text;
  EXPECT_STREQ(text.SetVersionString(path.c_str(), L"FileVersion"), L"7.1");
  EXPECT_EQ(text.Length(), 3);
}

// A node of a version block: its three lengths, its key, its value and its children, each part
// starting on four bytes.
std::vector<BYTE> VersionNode(const wchar_t* key, WORD type, const void* value, size_t valueBytes,
                              WORD valueLength, std::initializer_list<std::vector<BYTE>> children) {
  const auto align = [](std::vector<BYTE>& bytes) {
    bytes.resize((bytes.size() + 3) & ~size_t{3});
  };
  std::vector<BYTE> node(3 * sizeof(WORD));
  const auto* keyBytes = reinterpret_cast<const BYTE*>(key);
  node.insert(node.end(), keyBytes, keyBytes + (std::wcslen(key) + 1) * sizeof(wchar_t));
  align(node);
  const auto* valueStart = static_cast<const BYTE*>(value);
  node.insert(node.end(), valueStart, valueStart + valueBytes);
  for (const auto& child : children) {
    align(node);
    node.insert(node.end(), child.begin(), child.end());
  }
  const WORD lengths[3] = {static_cast<WORD>(node.size()), valueLength, type};
  std::memcpy(node.data(), lengths, sizeof lengths);
  return node;
}

// A block with "FileVersion" = "1.2" under US English, whose translation table comes last.
std::vector<BYTE> SoundVersionBlock() {
  VS_FIXEDFILEINFO fixed{};
  fixed.dwSignature = VS_FFI_SIGNATURE;
  fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
  static const wchar_t kText[] = L"1.2";
  static const WORD kTranslation[] = {0x0409, 0x04B0};
  const auto text = [](const wchar_t* key, std::initializer_list<std::vector<BYTE>> children) {
    return VersionNode(key, 1, nullptr, 0, 0, children);
  };
  return VersionNode(
      L"VS_VERSION_INFO", 0, &fixed, sizeof fixed, sizeof fixed,
      {text(L"StringFileInfo",
            {text(L"040904b0",
                  {VersionNode(L"FileVersion", 1, kText, sizeof kText, std::size(kText), {})})}),
       text(L"VarFileInfo", {VersionNode(L"Translation", 0, kTranslation, sizeof kTranslation,
                                         sizeof kTranslation, {})})});
}

// Sets one of the three lengths of the node named `key` (0: the node's, 1: its value's).
void SetNodeLength(std::vector<BYTE>& block, const wchar_t* key, int which, WORD length) {
  const auto* keyBytes = reinterpret_cast<const BYTE*>(key);
  const auto at = std::search(block.begin(), block.end(), keyBytes,
                              keyBytes + std::wcslen(key) * sizeof(wchar_t));
  ASSERT_NE(at, block.end());
  const auto node = static_cast<size_t>(at - block.begin()) - 3 * sizeof(WORD);
  std::memcpy(block.data() + node + which * sizeof(WORD), &length, sizeof length);
}

TEST(VersionResource, ADamagedBlockGivesNoValueAndIsNotReadPastItsEnd) {
  const std::vector<BYTE> sound = SoundVersionBlock();
  const auto blockLength = static_cast<WORD>(sound.size());
  const struct {
    const char* damage;
    const wchar_t* key;
    int which;
    WORD length;
    const wchar_t* name;
  } rows[] = {
      {"none", L"VS_VERSION_INFO", 0, blockLength, L"FileVersion"},
      {"the tree is longer than the block", L"VS_VERSION_INFO", 0,
       static_cast<WORD>(blockLength + 4), L"FileVersion"},
      {"the value runs past the end", L"FileVersion", 1, 0x4000, L"FileVersion"},
      {"the translation table runs past the end", L"Translation", 1, 0x4000, L"Missing"},
  };
  for (const auto& row : rows) {
    std::vector<BYTE> block = sound;
    SetNodeLength(block, row.key, row.which, row.length);
    FencedBuffer fence;
    const void* placed = fence.Place(block).data();
    const wchar_t* value = L"untouched";
    UINT length = 99;
    const int found = QueryVersionString(placed, static_cast<DWORD>(block.size()), &value, length,
                                         0xFFFF, row.name, kAnyLanguage);
    if (&row == &rows[0]) {
      EXPECT_EQ(found, 1);
      ASSERT_NE(value, nullptr);
      EXPECT_STREQ(value, L"1.2");
      EXPECT_EQ(length, 4u);
    } else {
      EXPECT_EQ(found, 0) << row.damage;
      EXPECT_EQ(value, nullptr) << row.damage;
      EXPECT_EQ(length, 0u) << row.damage;
    }
  }
  const wchar_t* value = L"untouched";
  UINT length = 99;
  FencedBuffer fence;
  EXPECT_EQ(QueryVersionString(fence.Place(sound).data(), 1, &value, length, 0xFFFF, L"FileVersion",
                               kAnyLanguage),
            0);
  EXPECT_EQ(value, nullptr);
}

TEST(VersionResource, MissingFilesCompareAsOlder) {
  ScratchFolder folder;
  const std::wstring missing = folder.Path(L"absent.exe");
  const std::wstring noResource = folder.File(L"plain.exe", "MZ");
  const std::wstring program = ThisProgramPath();
  EXPECT_EQ(CompareFileVersions(missing.c_str(), L"0.0"), -1);
  EXPECT_EQ(CompareFileVersions(noResource.c_str(), L"0.0"), -1);
  EXPECT_EQ(CompareFileVersions(program.c_str(), L"2.5.4"), 0);
  EXPECT_LT(CompareFileVersions(program.c_str(), L"2.6"), 0);
  EXPECT_EQ(CompareFileVersionsOfFiles(missing.c_str(), program.c_str()), -100);
  EXPECT_EQ(CompareFileVersionsOfFiles(program.c_str(), missing.c_str()), 100);
  EXPECT_EQ(CompareFileVersionsOfFiles(program.c_str(), program.c_str()), 0);

  UINT size = 5;
  EXPECT_FALSE(GetFileVersionString(missing.c_str(), nullptr, size, L"FileVersion"));
  EXPECT_EQ(size, 5u);
  EXPECT_FALSE(FileExistsW(nullptr));
  EXPECT_TRUE(FileExistsW(folder.Path().c_str()));
}

TEST(VersionResource, ReadsTheValuesOfAModule) {
  cWCS text(L"old");
  EXPECT_STREQ(GetModuleVersionString(text, nullptr, L"Comments"), L"zweite");
  EXPECT_EQ(text.Length(), 6);
  EXPECT_EQ(GetModuleVersionString(text, nullptr, L"Missing"), nullptr);
  // The notice is read once: asking for another module's leaves the text that a caller holds.
  const wchar_t* notice = GetLegalNotice(nullptr);
  EXPECT_STREQ(notice, L"Nobody in particular");
  EXPECT_EQ(GetLegalNotice(GetModuleHandleW(L"kernel32.dll")), notice);
  EXPECT_STREQ(notice, L"Nobody in particular");

  wchar_t output[16];
  UINT size = 16;
  EXPECT_TRUE(GetModuleVersionValue(nullptr, output, size, L"FileVersion"));
  EXPECT_STREQ(output, L"2.05.4");
}

TEST(VersionResource, CharFormsTryEveryTranslation) {
  const std::string path = ToUtf8(ThisProgramPath());
  char output[16];
  UINT size = 16;
  ASSERT_TRUE(GetFileVersionStringA(path.c_str(), output, size, "Comments"));
  EXPECT_STREQ(output, "zweite");
  EXPECT_EQ(size, 7u);
  size = 16;
  EXPECT_FALSE(GetFileVersionStringA(path.c_str(), nullptr, size, "Comments"));
  size = 2;
  EXPECT_FALSE(GetFileVersionStringA(path.c_str(), output, size, "FileVersion"));
  EXPECT_EQ(size, 7u);
}

}  // namespace
}  // namespace orvelline
