#include "services/system/version_resource.h"

#include <string>

#include <gtest/gtest.h>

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
      {L"2.05.4", L"2.5.4.0", 0, 3},  {L"2.05", L"2.05.4", -1, 2}, {L"3.10", L"3.9", 1, 2},
      {L"2,0,1,3", L"2.0.1.3", 0, 4}, {L"no digits", L"0", 0, 0},  {L"3.04", L"3.4", 0, 2},
      {L"1.2.3.5", L"1.2.3.4", 1, 4}, {L"", L"0.0.0.1", -1, 0},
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
  static const wchar_t kBare[] = {L'7', L'.', L'1'};
  const auto patch =
      PATCH_IMPORT(ThisProgram(), VerQueryValueW,
                   [](const void* block, const wchar_t* path, void** value, UINT* length) {
                     if (!std::wstring_view(path).ends_with(L"\\FileVersion")) {
                       return REAL(VerQueryValueW)(block, path, value, length);
                     }
                     *value = const_cast<wchar_t*>(kBare);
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
  EXPECT_STREQ(GetLegalNotice(nullptr), L"Nobody in particular");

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
