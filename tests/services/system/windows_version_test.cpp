#include "services/system/windows_version.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/import_patch.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

constexpr DWORD kNt = VER_PLATFORM_WIN32_NT;
constexpr DWORD k9x = VER_PLATFORM_WIN32_WINDOWS;
constexpr char kWindows10[] = "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a";
constexpr char kWindows81[] = "1f676c76-80e1-4239-95bb-83d0f6d0da78";

struct Reported {
  DWORD platform;
  DWORD major;
  DWORD minor;
  DWORD build;
  WORD suites = 0;
};

// Makes GetVersionExA report `version`, whatever record it is given.
auto Report(const Reported& version) {
  return PATCH_IMPORT(ThisProgram(), GetVersionExA, [&version](OSVERSIONINFOA* record) {
    record->dwPlatformId = version.platform;
    record->dwMajorVersion = version.major;
    record->dwMinorVersion = version.minor;
    record->dwBuildNumber = version.build;
    if (record->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXA)) {
      reinterpret_cast<OSVERSIONINFOEXA*>(record)->wSuiteMask = version.suites;
    }
    return TRUE;
  });
}

std::string Describe(const Reported& version) {
  return std::to_string(version.platform) + ":" + std::to_string(version.major) + "." +
         std::to_string(version.minor) + "." + std::to_string(version.build);
}

std::string Declaring(std::initializer_list<const char*> ids) {
  std::string manifest = "<assembly><compatibility><application>";
  for (const char* id : ids) manifest += std::string("<supportedOS Id=\"{") + id + "}\"/>";
  return manifest + "</application></compatibility></assembly>";
}

// Makes this program appear to lie in `folder` as `name`, so that its manifest is looked for
// there.
auto PretendProgramAt(std::wstring path) {
  return PATCH_IMPORT(ThisProgram(), GetModuleFileNameW,
                      [path](HMODULE module, wchar_t* out, DWORD size) -> DWORD {
                        if (module) return REAL(GetModuleFileNameW)(module, out, size);
                        wcsncpy(out, path.c_str(), size);
                        return static_cast<DWORD>(path.size());
                      });
}

TEST(WindowsVersion, PlainTestsFollowTheReportedNumbers) {
  const struct {
    Reported version;
    bool w2000, xpAny, vista, seven, sevenSp1, w98, me, home;
  } rows[] = {
      {{k9x, 4, 0, 0x04000395}, false, false, false, false, false, false, false, false},
      {{k9x, 4, 10, 0x040A07CE}, false, false, false, false, false, true, false, false},
      {{k9x, 4, 90, 0x045A0BB8}, false, false, false, false, false, true, true, false},
      {{kNt, 5, 0, 2195}, true, false, false, false, false, false, false, false},
      {{kNt, 5, 1, 2600, VER_SUITE_PERSONAL}, true, true, false, false, false, false, false, true},
      {{kNt, 5, 2, 3790}, true, true, false, false, false, false, false, false},
      {{kNt, 6, 0, 6002}, true, true, true, false, false, false, false, false},
      {{kNt, 6, 1, 7600}, true, true, true, true, false, false, false, false},
      {{kNt, 6, 1, 7601}, true, true, true, true, true, false, false, false},
      {{kNt, 10, 0, 19045, VER_SUITE_PERSONAL}, true, true, true, true, true, false, false, true},
  };
  for (const auto& row : rows) {
    const auto patch = Report(row.version);
    const std::string where = Describe(row.version);
    EXPECT_EQ(IsWindows2000OrLater(), row.w2000) << where;
    EXPECT_EQ(IsWindowsXPOrLaterAny(), row.xpAny) << where;
    EXPECT_EQ(IsWindowsVistaOrLater(), row.vista) << where;
    EXPECT_EQ(IsWindows7OrLater(), row.seven) << where;
    EXPECT_EQ(IsWindows7SP1OrLater(), row.sevenSp1) << where;
    EXPECT_EQ(IsWindows98OrLater9x(), row.w98) << where;
    EXPECT_EQ(IsWindowsMe(), row.me) << where;
    EXPECT_EQ(IsHomeEdition(), row.home) << where;
  }
}

struct TenAndEightOne {
  Reported version;
  bool ten, tenOrLater, eightOne, eightOneOrLater;
};

void ExpectAnswers(std::initializer_list<TenAndEightOne> rows) {
  for (const auto& row : rows) {
    const auto patch = Report(row.version);
    const std::string where = Describe(row.version);
    EXPECT_EQ(IsWindows10OrLater(false), row.ten) << where;
    EXPECT_EQ(IsWindows10OrLater(true), row.tenOrLater) << where;
    EXPECT_EQ(IsWindows81OrLater(false), row.eightOne) << where;
    EXPECT_EQ(IsWindows81OrLater(true), row.eightOneOrLater) << where;
  }
}

// Each of these three runs in a process of its own, as the manifest's answers are kept.
TEST(WindowsVersion, AHostThatDeclaresWindows10SeesTheTrueNumbers) {
  ScratchFolder folder;
  const std::wstring program = folder.File(L"host.exe", "MZ");
  folder.File(L"host.exe.manifest", Declaring({kWindows81, kWindows10}));
  const auto where = PretendProgramAt(program);
  ExpectAnswers({
      {{kNt, 10, 0, 19045}, true, true, false, true},
      {{kNt, 11, 0, 30000}, false, true, false, true},
      {{kNt, 6, 3, 9600}, false, false, true, true},
      {{kNt, 6, 2, 9200}, false, false, false, false},
      {{k9x, 4, 90, 0x045A0BB8}, false, false, false, false},
  });
}

TEST(WindowsVersion, AHostThatDeclaresOnly81MaySitOnALaterSystem) {
  ScratchFolder folder;
  const std::wstring program = folder.File(L"host.exe", "MZ" + Declaring({kWindows81}) + "PE");
  const auto where = PretendProgramAt(program);
  ExpectAnswers({
      {{kNt, 6, 3, 9600}, false, true, true, true},
      {{kNt, 6, 3, 9700}, false, true, false, true},
      {{kNt, 6, 2, 9200}, true, true, false, false},
      {{kNt, 6, 1, 7601}, false, false, false, false},
  });
}

TEST(WindowsVersion, AHostWithoutEntriesTakes9200AsWindows8OrLater) {
  ScratchFolder folder;
  const auto where = PretendProgramAt(folder.File(L"host.exe", "MZ"));
  ExpectAnswers({
      {{kNt, 6, 2, 9200}, true, true, false, true},
      {{kNt, 6, 2, 9100}, false, false, false, false},
      {{kNt, 6, 2, 9201}, false, true, false, true},
      {{kNt, 6, 3, 9600}, false, true, false, true},
      {{kNt, 10, 0, 19045}, false, true, false, true},
  });
}

TEST(WindowsVersion, ManifestSearchIsExactAndLooksOnlyAtTheLastMiB) {
  ScratchFolder folder;
  const std::wstring program = folder.Path(L"host.exe");
  const auto where = PretendProgramAt(program);
  EXPECT_FALSE(ManifestSupportsOS(kWindows10));

  std::string upper = kWindows10;
  for (char& c : upper) c = static_cast<char>(toupper(c));
  const std::string singleQuoted = std::string("<supportedOS Id='{") + kWindows10 + "}'/>";
  for (const std::string& bytes : {Declaring({upper.c_str()}), singleQuoted}) {
    PutFile(program, bytes);
    EXPECT_FALSE(ManifestSupportsOS(kWindows10)) << bytes;
  }

  const std::string filler(1 << 20, 'x');
  PutFile(program, filler + Declaring({kWindows10}) + filler + filler);
  EXPECT_FALSE(ManifestSupportsOS(kWindows10));
  PutFile(program, filler + filler + filler + Declaring({kWindows10}));
  EXPECT_TRUE(ManifestSupportsOS(kWindows10));
  EXPECT_FALSE(ManifestSupportsOS(kWindows81));

  // A manifest beside the program is searched instead of the program.
  folder.File(L"host.exe.manifest", Declaring({kWindows81}));
  EXPECT_FALSE(ManifestSupportsOS(kWindows10));
  EXPECT_TRUE(ManifestSupportsOS(kWindows81));
}

TEST(WindowsVersion, CachedAnswersKeepTheFirstReading) {
  {
    const Reported ten{kNt, 10, 0, 19045};
    const auto patch = Report(ten);
    EXPECT_TRUE(IsWindowsXPOrLater());
    EXPECT_TRUE(IsNtMajor7OrLater());
    EXPECT_STREQ(GetOsVersionText(), L"OS: PlatformId 2, Major 10, Minor 0, Build 19045 ");
  }
  const Reported ninetyFive{k9x, 4, 0, 950};
  const auto patch = Report(ninetyFive);
  EXPECT_TRUE(IsWindowsXPOrLater());
  EXPECT_TRUE(IsNtMajor7OrLater());
  EXPECT_FALSE(IsWindowsVistaOrLater());
  EXPECT_STREQ(GetOsVersionText(), L"OS: PlatformId 2, Major 10, Minor 0, Build 19045 ");
}

// Every platform that Windows has reported reads the same in both bases; one it may report later
// need not.
TEST(WindowsVersion, TextGivesThePlatformInHexadecimal) {
  const Reported later{0x1A, 11, 12, 30000};
  const auto patch = Report(later);
  EXPECT_STREQ(GetOsVersionText(), L"OS: PlatformId 1A, Major 11, Minor 12, Build 30000 ");
}

}  // namespace
}  // namespace orvelline
