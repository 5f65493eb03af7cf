#include "services/system/user_info.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/hash/sha1.h"
#include "core/memory/owned.h"
#include "services/system/registry.h"
#include "services/system/user_name_hash.h"
#include "tests/support/import_patch.h"

namespace orvelline {
namespace {

void Require(bool ok, const char* step) {
  if (!ok) throw std::runtime_error(step);
}

std::wstring PlainUserName() {
  wchar_t name[256];
  DWORD size = 256;
  Require(GetUserNameW(name, &size), "GetUserNameW");
  return name;
}

// Windows answers with a path of its own folder on drive D for these tests.
auto WindowsOnDriveD(int& calls) {
  return PATCH_IMPORT(ThisProgram(), GetWindowsDirectoryW, [&calls](wchar_t* out, UINT size) {
    ++calls;
    return static_cast<UINT>(lstrlenW(lstrcpynW(out, L"D:\\Windows", static_cast<int>(size))));
  });
}

// Makes two first calls at once: the first is held inside Windows' answer until the second has
// come in as well, or until the second had time enough to come and was kept waiting. Returns how
// often Windows was asked.
template <class Answer, class Ask>
int AskTwiceAtOnce(Answer& answer, Ask ask) {
  std::atomic<int> asked{0};
  const HandleHolder inside(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const HandleHolder second(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  answer = [&] {
    if (++asked == 1) {
      SetEvent(inside.Get());
      WaitForSingleObject(second.Get(), 500);
    } else {
      SetEvent(second.Get());
    }
  };
  std::thread first(ask);
  WaitForSingleObject(inside.Get(), INFINITE);
  std::thread other(ask);
  first.join();
  other.join();
  answer = [] {};
  return asked;
}

TEST(SystemCaches, AreFilledOnceWhenTwoThreadsAskFirstAtOnce) {
  std::function<void()> answer = [] {};
  const auto windows =
      PATCH_IMPORT(ThisProgram(), GetWindowsDirectoryW, [&](wchar_t* out, UINT size) {
        answer();
        return static_cast<UINT>(lstrlenW(lstrcpynW(out, L"D:\\Windows", static_cast<int>(size))));
      });
  const auto shell =
      PATCH_IMPORT(ThisProgram(), SHGetSpecialFolderPathW, [&](HWND, wchar_t* out, int, BOOL) {
        answer();
        lstrcpyW(out, L"D:\\Program Files");
        return TRUE;
      });
  const struct {
    const char* name;
    void (*ask)();
  } caches[] = {
      {"windows root", [] { EXPECT_TRUE(IsOnWindowsDrive(L"d:\\", -1)); }},
      {"system drive", [] { EXPECT_STREQ(GetSystemDriveRoot(), L"D:\\"); }},
      {"program files", [] { EXPECT_TRUE(IsInProgramFiles(L"D:\\Program Files\\x")); }},
  };
  for (const auto& cache : caches) {
    EXPECT_EQ(AskTwiceAtOnce(answer, cache.ask), 1) << cache.name;
  }
}

TEST(CurrentUserName, FallsBackToTheAccountNameWhenTheDomainFormCannotBeMapped) {
  EXTENDED_NAME_FORMAT asked = NameUnknown;
  const auto extended = PATCH_EXPORT(ThisProgram(), GetUserNameExW,
                                     [&](EXTENDED_NAME_FORMAT format, wchar_t*, ULONG*) {
                                       asked = format;
                                       return FailWith<BOOLEAN>(ERROR_NONE_MAPPED, FALSE);
                                     });
  wchar_t name[256] = {};
  DWORD size = 256;
  ASSERT_TRUE(GetCurrentUserName(static_cast<EXTENDED_NAME_FORMAT>(0), name, &size));
  EXPECT_EQ(asked, NameDnsDomain);
  EXPECT_EQ(std::wstring(name), PlainUserName());
}

TEST(CurrentUserName, WithoutTheExtendedExportUsesTheAccountName) {
  const HiddenExport missing(ThisProgram(), "GetUserNameExW");
  wchar_t name[256] = {};
  DWORD size = 256;
  ASSERT_TRUE(GetCurrentUserName(NameSamCompatible, name, &size));
  EXPECT_EQ(std::wstring(name), PlainUserName());
}

TEST(CurrentUserName, ReportsTheSizeNeededForAnEmptyBuffer) {
  const auto extended =
      PATCH_EXPORT(ThisProgram(), GetUserNameExW, [](EXTENDED_NAME_FORMAT, wchar_t*, ULONG* size) {
        *size = 42;
        return FailWith<BOOLEAN>(ERROR_MORE_DATA, FALSE);
      });
  DWORD size = 0;
  EXPECT_FALSE(GetCurrentUserName(NameDnsDomain, nullptr, &size));
  EXPECT_EQ(size, 42u);
}

TEST(CurrentUserName, TakesTheExtendedNameAndItsLength) {
  const auto extended = PATCH_EXPORT(ThisProgram(), GetUserNameExW,
                                     [](EXTENDED_NAME_FORMAT, wchar_t* out, ULONG* size) {
                                       lstrcpyW(out, L"example.test\\ann");
                                       *size = 16;
                                       return BOOLEAN{TRUE};
                                     });
  wchar_t name[64] = {};
  DWORD size = 64;
  ASSERT_TRUE(GetCurrentUserName(NameDnsDomain, name, &size));
  EXPECT_EQ(size, 16u);
  EXPECT_STREQ(name, L"example.test\\ann");
}

TEST(UserNameHash, IsTheDigestsFirstWordAndIsAskedOnce) {
  int calls = 0;
  const auto extended = PATCH_EXPORT(ThisProgram(), GetUserNameExW,
                                     [&](EXTENDED_NAME_FORMAT, wchar_t* out, ULONG* size) {
                                       ++calls;
                                       lstrcpyW(out, L"ann");
                                       *size = 3;
                                       return BOOLEAN{TRUE};
                                     });
  uint8_t digest[kSha1DigestBytes];
  ASSERT_EQ(Sha1Buffer(L"ann", 6, digest), 0);
  uint32_t expected = 0;
  std::memcpy(&expected, digest, 4);

  EXPECT_EQ(GetUserNameHash(), expected);
  EXPECT_EQ(GetUserNameHash(), expected);
  EXPECT_EQ(calls, 1);
}

TEST(UserNameHash, AFailureIsKeptAsAllOnes) {
  int calls = 0;
  const auto extended =
      PATCH_EXPORT(ThisProgram(), GetUserNameExW, [&](EXTENDED_NAME_FORMAT, wchar_t*, ULONG*) {
        ++calls;
        return FailWith<BOOLEAN>(ERROR_NONE_MAPPED, FALSE);
      });
  const auto plain = PATCH_EXPORT(ThisProgram(), GetUserNameW, [&](wchar_t*, DWORD*) {
    ++calls;
    return FailWith<BOOL>(ERROR_ACCESS_DENIED, FALSE);
  });
  EXPECT_EQ(GetUserNameHash(), kNoUserNameHash);
  EXPECT_EQ(GetUserNameHash(), kNoUserNameHash);
  EXPECT_EQ(calls, 2);
}

TEST(Wow64, ANativeProcessIsNotUnderWow64) {
  EXPECT_FALSE(IsWow64());
}

TEST(Wow64, WithoutTheNewerExportTheOlderOneAnswers) {
  const HiddenExport newer(ThisProgram(), "IsWow64Process2");
  const auto older = PATCH_EXPORT(ThisProgram(), IsWow64Process, [](HANDLE, BOOL* wow64) {
    *wow64 = TRUE;
    return TRUE;
  });
  EXPECT_TRUE(IsWow64());
}

TEST(SystemDrive, IsTheWindowsFoldersRootAskedOnce) {
  int calls = 0;
  const auto windows = WindowsOnDriveD(calls);
  EXPECT_STREQ(GetSystemDriveRoot(), L"D:\\");
  EXPECT_STREQ(GetSystemDriveRoot(), L"D:\\");
  EXPECT_EQ(calls, 1);
}

TEST(SystemDrive, OnWindowsDriveComparesAsManyCharactersAsAsked) {
  int calls = 0;
  const auto windows = WindowsOnDriveD(calls);
  const struct {
    const wchar_t* path;
    int count;
    bool expected;
  } rows[] = {
      {L"d:\\Windows", -1, false}, {L"d:\\Windows", 3, true}, {L"D:", -1, true},
      {L"d:\\", -1, true},         {L"C:\\", 3, false},       {L"E:\\Data", 3, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(IsOnWindowsDrive(row.path, row.count), row.expected)
        << testing::PrintToString(row.path) << " " << row.count;
  }
}

TEST(ProgramFiles, ComparesTheShellsFolderAsAPrefix) {
  const auto shell = PATCH_IMPORT(ThisProgram(), SHGetSpecialFolderPathW,
                                  [](HWND, wchar_t* out, int folder, BOOL) {
                                    if (folder != CSIDL_PROGRAM_FILES) return FALSE;
                                    lstrcpyW(out, L"D:\\Program Files");
                                    return TRUE;
                                  });
  const struct {
    const wchar_t* path;
    bool expected;
  } rows[] = {
      {L"d:\\program files\\Tool\\tool.exe", true},
      {L"D:\\Program Files (x86)\\Tool", true},
      {L"D:\\Program", false},
      {L"C:\\Program Files\\Tool", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(IsInProgramFiles(row.path), row.expected) << testing::PrintToString(row.path);
  }
}

TEST(ProgramFiles, AnUnknownFolderHoldsNothingAndIsAskedAgain) {
  bool known = false;
  int calls = 0;
  const auto shell =
      PATCH_IMPORT(ThisProgram(), SHGetSpecialFolderPathW, [&](HWND, wchar_t* out, int, BOOL) {
        ++calls;
        if (!known) return FALSE;
        lstrcpyW(out, L"D:\\Program Files");
        return TRUE;
      });
  EXPECT_FALSE(IsInProgramFiles(L"D:\\Program Files\\Tool"));
  EXPECT_FALSE(IsInProgramFiles(L"C:\\anything"));
  known = true;
  EXPECT_TRUE(IsInProgramFiles(L"D:\\Program Files\\Tool"));
  EXPECT_TRUE(IsInProgramFiles(L"D:\\Program Files\\Other"));
  EXPECT_EQ(calls, 3);
}

TEST(ProgramFiles, TheRegistrysFolderAnswersItsFirstCall) {
  wchar_t folder[MAX_PATH];
  ASSERT_TRUE(GetProgramFilesDir(folder, true));
  const std::wstring inside = std::wstring(folder) + L"\\Tool\\tool.exe";
  EXPECT_TRUE(IsInProgramFilesDir(inside.c_str()));
  EXPECT_FALSE(IsInProgramFilesDir(L"Q:\\Elsewhere"));
}

}  // namespace
}  // namespace orvelline
