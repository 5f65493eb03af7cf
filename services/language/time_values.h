// The library's time value, and dates and file times as texts.
//
// A time value counts milliseconds since 1970-01-01 00:00 UTC in 64 bits; kNoTime means none and
// kInvalidTime an invalid one. The conversions assume valid input: a FILETIME before 1970 wraps.
#pragma once

#include <windows.h>

#include <cstdint>

namespace orvelline {

using TimeMs = uint64_t;
inline constexpr TimeMs kNoTime = 0;
inline constexpr TimeMs kInvalidTime = UINT64_MAX;

void FileTimeToMs(uint64_t fileTime, TimeMs* out);
void MsToFileTime(TimeMs time, FILETIME* out);
BOOL MsToSystemTime(TimeMs time, SYSTEMTIME* out);
TimeMs SystemTimeToMs(const SYSTEMTIME& time);
void SystemTimeToMsOut(const SYSTEMTIME& time, TimeMs* out);
TimeMs GetSystemTimeMs();
// kNoTime and kInvalidTime pass through these two unchanged.
uint64_t MsToLocalFileTime(TimeMs time);
TimeMs LocalFileTimeToMs(uint64_t localFileTime);
// Seconds since 1970 of a local time, with daylight saving as the zone's rules give it for that
// date; -1 outside the runtime's range.
int64_t SystemTimeToTime(const SYSTEMTIME& localTime);
// Milliseconds since the module was loaded; 64 bits wide, so it never wraps.
uint64_t GetTickMs();

// The user's short date and time without seconds. A null time is now, in local time.
wchar_t* FormatDateTime(wchar_t* out, int capacity, const SYSTEMTIME* time);
// The same in a buffer of the calling thread, overwritten by its next call.
const wchar_t* FormatDateTimeStatic(const SYSTEMTIME* time);
// FormatDateTime of a UTC file time in local time.
wchar_t* FileTimeToText(wchar_t* out, int capacity, const FILETIME& time);
// The last-write time of a file; empty when the file is missing.
wchar_t* GetFileTimeText(wchar_t* out, int capacity, const wchar_t* path);
// "2024/3/5 07:08:09:010". A null output is a buffer of the calling thread.
wchar_t* FormatTimestamp(wchar_t* out, int capacity, const SYSTEMTIME* time);
// The last-write time of a file as "DD.MM.YYYY hh:mm" in local time and, when asked, its size.
// A missing file is reported in a message box, and both texts become "Undefined".
wchar_t* GetFileDateString(const wchar_t* path, wchar_t* date, int dateCapacity, wchar_t* size,
                           int sizeCapacity);
char* GetFileDateStringA(const char* path, char* date, int dateCapacity, char* size,
                         int sizeCapacity);

}  // namespace orvelline
