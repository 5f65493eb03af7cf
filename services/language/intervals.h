// Durations as short texts in the user's language: "1 Hour 30 Mins ", "50 Secs".
//
// The unit names are translated with three forms each (singular, plural, and the second plural of
// Russian), and a right-to-left language puts the unit before the number. A language that is
// loaded but lacks the unit names leaves durations under 25 hours to the system's own text.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/text/wide_string.h"

namespace orvelline {

enum TimeUnit : int { kSeconds = 0, kMinutes, kHours, kDays, kWeeks };

// Writes the duration into `out`. A precision below 0 picks one significant digit above 2 units,
// else two. With two digits a rest in the next smaller unit is shown as a second part while the
// value is below 5; that part ends in a blank. Weeks are the largest unit. When the system's text
// is asked for and cannot be had, `out` is left as it was.
void FormatInterval(wchar_t* out, int capacity, int64_t seconds, int precision);
// The text in a temporary of the ring (core/text/temporaries.h); "Null" without memory.
const wchar_t* IntervalToTextTemp(int64_t seconds, int precision);
// The text in `out`, set to 64 characters; "Null" without memory.
const wchar_t* IntervalToTextWCS(cWCS& out, int64_t seconds, int precision);
// The text converted by the runtime into `out`, cut to fit and always terminated.
void IntervalToTextA(char* out, int capacity, uint32_t seconds, int precision);

// How many units of `unit` make one of the next: 60, 60, 24, 7, 4, and 12 beyond weeks.
int GetTimeUnitSpan(int unit);
// The translated name of the unit in the form (0 singular, 1 plural, 2 second plural); "XX" for
// an index beyond weeks.
const wchar_t* GetTimeUnitName(int unit, int form);
// Which form a count takes in the active language. Russian (locale 1049) takes the singular for
// counts that end in 1, the plural for 2 to 4 and the second plural for the rest, counts that
// end in 11 to 14 included. `alternative` shifts the forms of 0 and 1 by one.
int GetPluralForm(uint32_t count, bool alternative = false);

// The shell utilities' StrFromTimeIntervalW, bound on first use; 0 without touching `out` when
// it cannot be bound.
int CallStrFromTimeInterval(wchar_t* out, UINT capacity, DWORD milliseconds, int digits);

}  // namespace orvelline
