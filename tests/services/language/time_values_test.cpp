/*
 * Checks the time conversions and date texts against fixed moments and against what Win32 computes
 * for the same moment. Where a result depends on the system, a test takes control of it: it
 * replaces the tick counter or the zone query for a scope, or stores its own date formats in the
 * user's settings and restores the old ones. The file tests work in scratch folders and compare
 * the wide functions with the narrow ones.
 */
#include "services/language/time_values.h"

#include <ctime>
#include <string>

#include <gmock/gmock.h>

#include "tests/support/import_patch.h"
#include "tests/support/message_boxes.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

// FILETIME counts units of 100 ns from 1601; this is the distance to 1970, 11644473600 seconds
// times 10000000.
constexpr uint64_t kUnixEpoch = 116444736000000000ULL;

TEST(TimeValues, CountMillisecondsFrom1970) {
  TimeMs time = 1;
  FileTimeToMs(kUnixEpoch, &time);
  EXPECT_EQ(time, 0u);
  FILETIME fileTime{};
  MsToFileTime(0, &fileTime);
  EXPECT_EQ(uint64_t{fileTime.dwHighDateTime} << 32 | fileTime.dwLowDateTime, kUnixEpoch);

  // The third member of SYSTEMTIME is the weekday, so this is Tuesday, 5 March 2024, 07:08:09.010.
  const SYSTEMTIME moment{2024, 3, 2, 5, 7, 8, 9, 10};
  const TimeMs ms = SystemTimeToMs(moment);
  EXPECT_EQ(ms, 1709622489010u);
  SYSTEMTIME back{};
  EXPECT_TRUE(MsToSystemTime(ms, &back));
  EXPECT_EQ(back.wYear, 2024);
  EXPECT_EQ(back.wMilliseconds, 10);
  TimeMs out = 0;
  SystemTimeToMsOut(moment, &out);
  EXPECT_EQ(out, ms);

  // The two special values are marks and not moments, so shifting them by the zone's offset would
  // destroy them.
  for (const TimeMs special : {kNoTime, kInvalidTime}) {
    EXPECT_EQ(MsToLocalFileTime(special), special);
    EXPECT_EQ(LocalFileTimeToMs(special), special);
  }
  EXPECT_EQ(LocalFileTimeToMs(MsToLocalFileTime(ms)), ms);
  const TimeMs now = GetSystemTimeMs();
  EXPECT_GT(now, ms);
  EXPECT_LT(GetTickMs(), 600000u);
}

// A file manager keeps the module for weeks: past 24.8 days a 32-bit millisecond clock has run
// out, and a deadline taken from it never comes.
TEST(TimeValues, TicksKeepCountingInAHostThatHasRunForWeeks) {
  // 28 days are 2419200000 ms, past the signed 32-bit limit of 2147483647; the ULL keeps the
  // product itself from overflowing an int.
  constexpr ULONGLONG kFourWeeks = 28ULL * 24 * 60 * 60 * 1000;
  const uint64_t before = GetTickMs();
  // REAL reaches the unpatched function, so the replacement adds to a running clock instead of
  // calling itself.
  const auto weeksLater = PATCH_IMPORT(ThisProgram(), GetTickCount64,
                                       [] { return REAL(GetTickCount64)() + kFourWeeks; });
  const uint64_t after = GetTickMs();
  EXPECT_GE(after, before + kFourWeeks);
  EXPECT_LT(after, before + kFourWeeks + 60000);
}

TEST(TimeValues, BreakDownIntoTheRuntimesSeconds) {
  const SYSTEMTIME noon{2024, 3, 0, 5, 12, 0, 0, 0};
  const int64_t seconds = SystemTimeToTime(noon);
  SYSTEMTIME local{};
  FILETIME utc{};
  FILETIME localFile{};
  MsToFileTime(static_cast<TimeMs>(seconds) * 1000, &utc);
  FileTimeToLocalFileTime(&utc, &localFile);
  FileTimeToSystemTime(&localFile, &local);
  EXPECT_EQ(local.wHour, 12);
  EXPECT_EQ(local.wDay, 5);
  EXPECT_EQ(SystemTimeToTime(SYSTEMTIME{1000, 1, 0, 1, 0, 0, 0, 0}), -1);
}

// The runtime reads the user's zone from the system, whose answer the test replaces: Wine's zone
// is the host's, which may keep no summer time. Berlin's is an hour ahead of UTC, and two from
// the last Sunday of March to the last Sunday of October.
TEST(TimeValues, SummerTimeFollowsTheZonesRules) {
  TIME_ZONE_INFORMATION berlin{};
  // UTC is local time plus the biases in minutes: noon in January is 11:00 UTC, and in July, with
  // DaylightBias added, 10:00.
  berlin.Bias = -60;
  // With a year of 0 the day counts weekdays within the month, and 5 means the last one; the 0
  // before it is Sunday.
  berlin.StandardDate = SYSTEMTIME{0, 10, 0, 5, 3, 0, 0, 0};
  berlin.DaylightDate = SYSTEMTIME{0, 3, 0, 5, 2, 0, 0, 0};
  berlin.DaylightBias = -60;
  {
    const auto zone = PATCH_IMPORT(GetModuleHandleW(L"ucrtbase.dll"), GetTimeZoneInformation,
                                   [&berlin](TIME_ZONE_INFORMATION* out) {
                                     *out = berlin;
                                     return DWORD{TIME_ZONE_ID_DAYLIGHT};
                                   });
    // The runtime keeps the zone it has read, so it must read it again while the replacement is in
    // place, and once more after the scope to get the host's zone back.
    _tzset();
    for (const SYSTEMTIME& local :
         {SYSTEMTIME{2026, 7, 3, 15, 12, 0, 0, 0}, SYSTEMTIME{2026, 1, 4, 15, 12, 0, 0, 0}}) {
      SYSTEMTIME utc{};
      ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(&berlin, &local, &utc));
      EXPECT_EQ(utc.wHour, local.wMonth == 7 ? 10 : 11);
      EXPECT_EQ(SystemTimeToTime(local), static_cast<int64_t>(SystemTimeToMs(utc) / 1000))
          << "month " << local.wMonth;
    }
  }
  _tzset();
}

// Gives the user a format of their own, and puts back what was stored before.
class UserFormat {
 public:
  UserFormat(LCTYPE item, const wchar_t* valueName, const wchar_t* format)
      : item(item), name(valueName) {
    // The old value has to be read before SetLocaleInfoW overwrites it.
    DWORD size = sizeof stored;
    hadOne = RegGetValueW(HKEY_CURRENT_USER, kInternational, name, RRF_RT_REG_SZ, nullptr, stored,
                          &size) == ERROR_SUCCESS;
    Require(SetLocaleInfoW(LOCALE_USER_DEFAULT, item, format), "setting a format of the user");
  }
  UserFormat(const UserFormat&) = delete;
  UserFormat& operator=(const UserFormat&) = delete;
  ~UserFormat() {
    if (hadOne) {
      SetLocaleInfoW(LOCALE_USER_DEFAULT, item, stored);
    } else {
      // Where no value was stored before, writing one back would leave a setting that the user
      // never had, so the value is removed.
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kInternational, name);
    }
  }

 private:
  static constexpr wchar_t kInternational[] = L"Control Panel\\International";
  LCTYPE item;
  // The pointer is kept, not the text, which has to outlive the object as the literals passed
  // below do.
  const wchar_t* name;
  wchar_t stored[100] = L"";
  bool hadOne = false;
};

TEST(DateTexts, FollowTheUsersFormats) {
  const UserFormat date(LOCALE_SSHORTDATE, L"sShortDate", L"dd|MM|yyyy");
  // The user's format has seconds, but the date and time text is expected to stop at the minutes.
  const UserFormat clock(LOCALE_STIMEFORMAT, L"sTimeFormat", L"HH.mm.ss");
  const SYSTEMTIME moment{2024, 3, 2, 5, 7, 8, 9, 10};
  wchar_t out[256];
  EXPECT_STREQ(FormatDateTime(out, 256, &moment), L"05|03|2024 07.08");
  EXPECT_STREQ(FormatDateTimeStatic(&moment), out);
  EXPECT_STREQ(FormatTimestamp(out, 256, &moment), L"2024/3/5 07:08:09:010");
  // The timestamp keeps its own layout whatever the user's formats are, and its text comes back
  // even without a buffer.
  EXPECT_STREQ(FormatTimestamp(nullptr, 0, &moment), L"2024/3/5 07:08:09:010");
}

TEST(FileDates, AreSixteenCharactersOfLocalTime) {
  const ScratchFolder folder;
  const std::wstring path = folder.File(L"file.bin", std::string(1536, 'x'));
  const HandleHolder file(
      CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  const SYSTEMTIME written{2023, 11, 0, 24, 18, 30, 0, 0};
  FILETIME utc{};
  SystemTimeToFileTime(&written, &utc);
  ASSERT_TRUE(SetFileTime(file.Get(), nullptr, nullptr, &utc));

  FILETIME local{};
  SYSTEMTIME shown{};
  FileTimeToLocalFileTime(&utc, &local);
  FileTimeToSystemTime(&local, &shown);
  wchar_t expected[32];
  swprintf(expected, 32, L"%02d.%02d.%04d %02d:%02d", shown.wDay, shown.wMonth, shown.wYear,
           shown.wHour, shown.wMinute);

  wchar_t date[32];
  wchar_t size[32];
  EXPECT_STREQ(GetFileDateString(path.c_str(), date, 32, size, 32), expected);
  EXPECT_EQ(std::wstring(date).size(), 16u);
  EXPECT_STREQ(size, L"1.5 KB");
  // Room for seven characters and the terminator, so the narrow date is expected to be cut.
  char dateA[8];
  char sizeA[32];
  GetFileDateStringA(ToUtf8(path).c_str(), dateA, 8, sizeA, 32);
  EXPECT_EQ(std::string(dateA), ToUtf8(expected).substr(0, 7));
  EXPECT_STREQ(sizeA, "1.5 KB");

  wchar_t text[256];
  wchar_t whole[256];
  EXPECT_STREQ(GetFileTimeText(text, 256, path.c_str()), FileTimeToText(whole, 256, utc));
  EXPECT_STREQ(GetFileTimeText(text, 256, folder.Path(L"missing").c_str()), L"");
}

TEST(FileDates, OfAMissingFileAreUndefinedAndReported) {
  const ScratchFolder folder;
  const std::wstring path = folder.Path(L"missing.txt");
  MessageBoxes boxes;
  wchar_t date[32];
  wchar_t size[4];
  EXPECT_STREQ(GetFileDateString(path.c_str(), date, 32, size, 4), L"Undefined");
  EXPECT_STREQ(size, L"Und");
  char dateA[32];
  GetFileDateStringA(ToUtf8(path).c_str(), dateA, 32, nullptr, 0);
  EXPECT_STREQ(dateA, "Undefined");
  // One box for each call, in call order; the wide function's text ends in a full stop and the
  // narrow one's does not.
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].caption, L"Error in reading file");
  EXPECT_EQ(boxes.Shown()[0].text, L"File '" + path + L"'\ndoes not exist or access is denied.");
  EXPECT_EQ(boxes.Shown()[1].text, L"File '" + path + L"'\ndoes not exist or access is denied");
}

}  // namespace
}  // namespace orvelline
