#include "services/language/intervals.h"

#include <windows.h>

#include <shlwapi.h>

#include <cstdlib>

#include "core/binding/bound_function.h"
#include "core/text/format.h"
#include "core/text/temporaries.h"
#include "services/language/string_translation.h"
#include "services/language/translator.h"

namespace orvelline {
namespace {

constexpr int kUnitCount = 5;
constexpr int kRussianLocale = 1049;
// Below this many seconds a language without unit names gets the system's text.
constexpr int64_t kSystemTextLimit = 90000;
constexpr int kIntervalTextCapacity = 64;

constexpr const wchar_t* kUnitNames[3][kUnitCount] = {
    {L"Sec", L"Min", L"Hour", L"Day", L"Week"},
    {L"Secs", L"Mins", L"Hours", L"Days", L"Weeks"},
    {L"SecS", L"MinS", L"HourS", L"DayS", L"WeekS"},
};

int DecimalDigits(int64_t value) {
  int digits = 0;
  for (; value != 0; value /= 10) ++digits;
  return digits;
}

// Drops `digits` decimal digits one at a time, each rounded half up, and scales back: 145 with 2
// gives 200.
int64_t RoundDecimal(int64_t value, int digits) {
  int64_t scale = 1;
  for (int i = 0; i < digits; ++i) {
    const int64_t dropped = value % 10;
    value = value / 10 + (dropped >= 5 ? 1 : 0);
    scale *= 10;
  }
  return value * scale;
}

void DecimalText(wchar_t (&text)[16], int64_t value) {
  _itow_s(static_cast<int32_t>(value), text, 10);
}

}  // namespace

int GetTimeUnitSpan(int unit) {
  static constexpr int kSpans[kUnitCount] = {60, 60, 24, 7, 4};
  return unit >= 0 && unit < kUnitCount ? kSpans[unit] : 12;
}

const wchar_t* GetTimeUnitName(int unit, int form) {
  if (unit < 0 || unit >= kUnitCount) return L"XX";
  const int table = form == 1 || form == 2 ? form : 0;
  return TranslateText(kUnitNames[table][unit]);
}

int GetPluralForm(uint32_t count, bool alternative) {
  cTranslateDll* translator = g_translator.load();
  if (translator && translator->getLastError() == CDll::kBound &&
      translator->GetLocaleNumber() == kRussianLocale) {
    const uint32_t lastTwo = count % 100;
    if (lastTwo >= 11 && lastTwo <= 14) return 2;
    const uint32_t last = count >= 20 ? count % 10 : count;
    if (last > 4) return 2;
    if (last == 0) return alternative ? 1 : 2;
    if (last == 1) return alternative ? 1 : 0;
    return 1;
  }
  if (count > 1) return 1;
  if (count == 1) return alternative ? 1 : 0;
  return alternative ? 0 : 1;
}

int CallStrFromTimeInterval(wchar_t* out, UINT capacity, DWORD milliseconds, int digits) {
  return BoundFunction<"shlwapi.dll", "StrFromTimeIntervalW",
                       decltype(::StrFromTimeIntervalW)>::Call(out, capacity, milliseconds, digits);
}

// An interval as it is shown: a count of `unit`, and beside it, with `twoParts`, `rest` of the
// unit below.
struct ShownInterval {
  int64_t value = 0;
  int64_t rest = 0;
  int unit = kSeconds;
  bool twoParts = false;
};

// `seconds` in the largest unit that it fills (weeks at most), with the rest in the unit below,
// rounded to `precision` significant digits (negative: 1 for a count above 2, else 2).
ShownInterval RoundInterval(int64_t seconds, int precision) {
  ShownInterval shown;
  shown.value = seconds;
  int64_t span = 0;
  while (shown.value >= GetTimeUnitSpan(shown.unit) && shown.unit != kWeeks) {
    span = GetTimeUnitSpan(shown.unit);
    shown.rest = shown.value % span;
    shown.value /= span;
    ++shown.unit;
  }
  if (precision < 0) precision = shown.value > 2 ? 1 : 2;

  const int digits = DecimalDigits(shown.value);
  if (digits >= precision) {
    shown.value = RoundDecimal(shown.value, digits - precision);
    return shown;
  }
  const int needed = precision - digits;
  const int restDigits = DecimalDigits(shown.rest);
  if (restDigits < needed) {
    shown.twoParts = shown.rest != 0 && shown.value < 5;
    return shown;
  }
  shown.rest = RoundDecimal(shown.rest, restDigits - needed);
  // A rest below 3 is too small to show; one that rounds to the span, or lies within 3 of it,
  // carries.
  const bool carries = shown.rest == span || (shown.rest >= 3 && shown.rest > span - 3);
  if (carries) {
    ++shown.value;
  } else if (shown.rest >= 3) {
    shown.twoParts = shown.value < 5;
  }
  return shown;
}

void FormatInterval(wchar_t* out, int capacity, int64_t seconds, int precision) {
  if (!out || capacity <= 0) return;
  if (seconds == 0) {
    FormatBuf(out, capacity, TranslateText(L"Less than 1 Sec"));
    return;
  }

  bool found = true;
  bool rightToLeft = false;
  cTranslateDll* translator = g_translator.load();
  if (translator && translator->getLastError() == CDll::kBound) {
    rightToLeft = translator->IsRightToLeft();
    wchar_t weeks[64];
    translator->TranslateStr(weeks, 64, "Weeks", 0, &found, true);
  }
  if (seconds < kSystemTextLimit && !found) {
    CallStrFromTimeInterval(out, static_cast<UINT>(capacity), static_cast<DWORD>(seconds * 1000),
                            precision < 0 ? 1 : precision);
    return;
  }

  const ShownInterval shown = RoundInterval(seconds, precision);
  wchar_t valueText[16];
  DecimalText(valueText, shown.value);
  const wchar_t* valueUnit =
      GetTimeUnitName(shown.unit, GetPluralForm(static_cast<uint32_t>(shown.value)));
  if (!shown.twoParts) {
    FormatBuf(out, capacity, rightToLeft ? L"%2 %1" : L"%1 %2", valueText, valueUnit);
    return;
  }
  const wchar_t* pattern = rightToLeft ? L"%3 %2 %1" : L"%1 %2 %3";
  wchar_t restText[16];
  DecimalText(restText, shown.rest);
  wchar_t second[100] = {};
  FormatBuf(second, 100, pattern, restText,
            GetTimeUnitName(shown.unit - 1, GetPluralForm(static_cast<uint32_t>(shown.rest))), L"");
  FormatBuf(out, capacity, pattern, valueText, valueUnit, second);
}

const wchar_t* IntervalToTextWCS(cWCS& out, int64_t seconds, int precision) {
  if (out.SetLength(kIntervalTextCapacity) == 0 || !out.Data()) return L"Null";
  FormatInterval(out.Data(), kIntervalTextCapacity, seconds, precision);
  out.SetLength(kWholeText);
  return out.Text();
}

const wchar_t* IntervalToTextTemp(int64_t seconds, int precision) {
  return IntervalToTextWCS(GetTempWCS(), seconds, precision);
}

void IntervalToTextA(char* out, int capacity, uint32_t seconds, int precision) {
  if (!out || capacity <= 0) return;
  cWCS wide(capacity);
  if (!wide.Data()) {
    out[0] = 0;
    return;
  }
  FormatInterval(wide.Data(), capacity, seconds, precision);
  size_t converted = 0;
  // The runtime stops before a character that would not fit.
  wcstombs_s(&converted, out, static_cast<size_t>(capacity), wide.Data(), _TRUNCATE);
}

}  // namespace orvelline
