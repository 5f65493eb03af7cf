#include "services/language/time_values.h"

#include <cstdio>
#include <ctime>

#include "core/memory/owned.h"
#include "core/text/bounded_text.h"
#include "core/text/format.h"
#include "core/text/wide_string.h"
#include "services/files/long_path.h"
#include "services/language/resource_strings.h"
#include "services/language/sizes.h"

namespace orvelline {
namespace {

constexpr uint64_t kEpochTicks = 116444736000000000ULL;
constexpr uint64_t kEpochMs = 11644473600000ULL;
constexpr uint64_t kTicksPerMs = 10000;
constexpr int kPartSize = 100;
constexpr int kStaticSize = 256;
constexpr UINT kMissingFileStyle = MB_ICONINFORMATION | MB_TOPMOST;
constexpr wchar_t kMissingFileCaption[] = L"Error in reading file";
constexpr char kUndefinedA[] = "Undefined";
constexpr wchar_t kUndefined[] = L"Undefined";

uint64_t AsTicks(const FILETIME& time) {
  return uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
}

FILETIME AsFileTime(uint64_t ticks) {
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// "DD.MM.YYYY hh:mm" of a UTC file time in local time.
void FormatFileDate(const FILETIME& lastWrite, char* out, int capacity) {
  FILETIME local{};
  SYSTEMTIME time{};
  FileTimeToLocalFileTime(&lastWrite, &local);
  FileTimeToSystemTime(&local, &time);
  char text[kPartSize] = "";
  _snprintf(text, kPartSize - 1, "%02d.%02d.%04d %02d:%02d", time.wDay, time.wMonth, time.wYear,
            time.wHour, time.wMinute);
  StrCopyA(out, text, capacity, Terminator::kForce);
}

bool FindFile(const wchar_t* path, WIN32_FIND_DATAW& found) {
  const SearchHolder search(FindFirstFileLong(path, &found, nullptr));
  return static_cast<bool>(search);
}

}  // namespace

void FileTimeToMs(uint64_t fileTime, TimeMs* out) {
  *out = (fileTime - kEpochTicks) / kTicksPerMs;
}

void MsToFileTime(TimeMs time, FILETIME* out) {
  *out = AsFileTime((time + kEpochMs) * kTicksPerMs);
}

BOOL MsToSystemTime(TimeMs time, SYSTEMTIME* out) {
  FILETIME fileTime{};
  MsToFileTime(time, &fileTime);
  return FileTimeToSystemTime(&fileTime, out);
}

TimeMs SystemTimeToMs(const SYSTEMTIME& time) {
  TimeMs result = 0;
  SystemTimeToMsOut(time, &result);
  return result;
}

void SystemTimeToMsOut(const SYSTEMTIME& time, TimeMs* out) {
  FILETIME fileTime{};
  SystemTimeToFileTime(&time, &fileTime);
  FileTimeToMs(AsTicks(fileTime), out);
}

TimeMs GetSystemTimeMs() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  return SystemTimeToMs(now);
}

uint64_t MsToLocalFileTime(TimeMs time) {
  if (time == kNoTime || time == kInvalidTime) return time;
  FILETIME utc{};
  FILETIME local{};
  MsToFileTime(time, &utc);
  FileTimeToLocalFileTime(&utc, &local);
  return AsTicks(local);
}

TimeMs LocalFileTimeToMs(uint64_t localFileTime) {
  if (localFileTime == kNoTime || localFileTime == kInvalidTime) return localFileTime;
  const FILETIME local = AsFileTime(localFileTime);
  FILETIME utc{};
  LocalFileTimeToFileTime(&local, &utc);
  TimeMs result = 0;
  FileTimeToMs(AsTicks(utc), &result);
  return result;
}

int64_t SystemTimeToTime(const SYSTEMTIME& localTime) {
  std::tm broken{};
  broken.tm_sec = localTime.wSecond;
  broken.tm_min = localTime.wMinute;
  broken.tm_hour = localTime.wHour;
  broken.tm_mday = localTime.wDay;
  broken.tm_mon = localTime.wMonth - 1;
  broken.tm_year = localTime.wYear - 1900;
  // The runtime decides from the zone's rules whether daylight saving applies: a flag of 0 would
  // read every summer time as standard time, an hour late.
  broken.tm_isdst = -1;
  return _mktime64(&broken);
}

// The runtime's clock() is 32 bits wide on Windows and answers -1 once a process has run for
// 24.8 days, which a host that keeps the module for weeks reaches; a deadline taken from it would
// then never come. The system's 64-bit tick count from the module's start does not wrap.
const uint64_t g_moduleStartTick = GetTickCount64();

uint64_t GetTickMs() {
  return GetTickCount64() - g_moduleStartTick;
}

wchar_t* FormatDateTime(wchar_t* out, int capacity, const SYSTEMTIME* time) {
  SYSTEMTIME now{};
  if (!time) {
    GetLocalTime(&now);
    time = &now;
  }
  wchar_t date[kPartSize] = {};
  wchar_t clock[kPartSize] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, time, nullptr, date, kPartSize);
  GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, time, nullptr, clock, kPartSize);
  FormatBuf(out, capacity, L"%s %s", date, clock);
  return out;
}

const wchar_t* FormatDateTimeStatic(const SYSTEMTIME* time) {
  thread_local wchar_t text[kStaticSize];
  return FormatDateTime(text, kStaticSize, time);
}

wchar_t* FileTimeToText(wchar_t* out, int capacity, const FILETIME& time) {
  FILETIME local{};
  SYSTEMTIME broken{};
  FileTimeToLocalFileTime(&time, &local);
  FileTimeToSystemTime(&local, &broken);
  return FormatDateTime(out, capacity, &broken);
}

wchar_t* GetFileTimeText(wchar_t* out, int capacity, const wchar_t* path) {
  if (capacity > 0) out[0] = 0;
  WIN32_FIND_DATAW found{};
  if (FindFile(path, found)) FileTimeToText(out, capacity, found.ftLastWriteTime);
  return out;
}

wchar_t* FormatTimestamp(wchar_t* out, int capacity, const SYSTEMTIME* time) {
  thread_local wchar_t text[kStaticSize];
  if (!out) {
    out = text;
    capacity = kStaticSize;
  }
  SYSTEMTIME now{};
  if (!time) {
    GetLocalTime(&now);
    time = &now;
  }
  FormatBuf(out, capacity, L"%u/%u/%u %02u:%02u:%02u:%03u", time->wYear, time->wMonth, time->wDay,
            time->wHour, time->wMinute, time->wSecond, time->wMilliseconds);
  return out;
}

wchar_t* GetFileDateString(const wchar_t* path, wchar_t* date, int dateCapacity, wchar_t* size,
                           int sizeCapacity) {
  WIN32_FIND_DATAW found{};
  if (FindFile(path, found)) {
    char text[kPartSize] = "";
    FormatFileDate(found.ftLastWriteTime, text, kPartSize);
    const cWCSFromMbs wide(text);
    StrCopyW(date, wide.Text(), dateCapacity, Terminator::kForce);
    if (size) SizeToText64(size, sizeCapacity, found.nFileSizeLow, found.nFileSizeHigh);
    return date;
  }
  cWCStr message;
  message.Format(L"File '%s'\ndoes not exist or access is denied.", path);
  ShowMessageBox(nullptr, message.Text(), kMissingFileCaption, kMissingFileStyle);
  StrCopyW(date, kUndefined, dateCapacity, Terminator::kForce);
  if (size) StrCopyW(size, kUndefined, sizeCapacity, Terminator::kForce);
  return date;
}

char* GetFileDateStringA(const char* path, char* date, int dateCapacity, char* size,
                         int sizeCapacity) {
  WIN32_FIND_DATAA found{};
  const SearchHolder search(FindFirstFileA(path, &found));
  if (search) {
    FormatFileDate(found.ftLastWriteTime, date, dateCapacity);
    if (size) SizeToTextA64(size, sizeCapacity, found.nFileSizeLow, found.nFileSizeHigh);
    return date;
  }
  const cWCSFromMbs widePath(path);
  cWCStr message;
  message.Format(L"File '%s'\ndoes not exist or access is denied", widePath.Text());
  ShowMessageBox(nullptr, message.Text(), kMissingFileCaption, kMissingFileStyle);
  StrCopyA(date, kUndefinedA, dateCapacity, Terminator::kForce);
  if (size) StrCopyA(size, kUndefinedA, sizeCapacity, Terminator::kForce);
  return date;
}

}  // namespace orvelline
