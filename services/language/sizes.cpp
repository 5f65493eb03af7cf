#include "services/language/sizes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <string>
#include <string_view>

#include "core/memory/zero_buffer.h"
#include "core/text/bounded_text.h"
#include "services/language/translator.h"
#include "services/ui/window_controls.h"

namespace orvelline {
namespace {

constexpr int kStep = 1024;
constexpr int kLastUnit = 8;
constexpr const char* kUnitNames[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
constexpr int kSmallStringSize = 80;
constexpr int kUnitNameSize = 64;
// Fraction digits beyond these are below a byte in any unit, and would overflow the scale.
constexpr int kFractionDigits = 19;

struct InputUnit {
  const char* english;
  uint64_t multiplier;
};
constexpr std::array<InputUnit, 5> kInputUnits{{
    {"B", 1},
    {"KB", 1ULL << 10},
    {"MB", 1ULL << 20},
    {"GB", 1ULL << 30},
    {"TB", 1ULL << 40},
}};
constexpr int kDefaultUnit = 0;

// What the last division by 1024 leaves. Doubles beyond the 64-bit range would make the
// conversion undefined, and are multiples of 1024 anyway.
uint64_t RestOf(double value) {
  if (!(value >= 0) || value >= 18446744073709551616.0) return 0;
  return static_cast<uint64_t>(value) % kStep;
}

int64_t ToSigned(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775808.0) return INT64_MAX;
  if (value < -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(value);
}

// Each byte becomes the character of the same value, as in the runtime's default locale.
void Widen(std::string_view text, wchar_t* out, int capacity) {
  const int count = std::min(static_cast<int>(text.size()), capacity - 1);
  std::transform(text.begin(), text.begin() + count, out,
                 [](char c) { return static_cast<unsigned char>(c); });
  out[count] = 0;
}

bool IsUnitBlank(wchar_t c) {
  return IsBlankW(c);
}

// Whether the text is a leading part of the name, ignoring case.
bool IsLeadingPart(std::wstring_view text, const wchar_t* name) {
  return !IsEmptyStrW(name) && text.size() <= std::wcslen(name) &&
         _wcsnicmp(std::wstring(text).c_str(), name, text.size()) == 0;
}

}  // namespace

const char* FormatSizeA(char* out, int capacity, BytesOnly bytesOnly, double size) {
  if (!out) return "NULL";
  if (capacity < 1) return out;
  int unit = 0;
  int tenths = 0;
  bool fraction = false;
  if (bytesOnly == BytesOnly::kNo) {
    while (size >= kStep && unit < kLastUnit) {
      const uint64_t rest = RestOf(size);
      fraction = fraction || rest != 0;
      size *= 1.0 / kStep;
      ++unit;
      tenths = static_cast<int>((rest * 100 / kStep + 5) / 10);
    }
  }
  char decimal[3] = "";
  if (fraction) {
    decimal[0] = GetDecimalSeparator();
    if (tenths == 10) {
      size += 1;
      decimal[1] = '0';
    } else {
      decimal[1] = static_cast<char>('0' + tenths);
    }
  }
  _snprintf(out, capacity, "%lld%s %s", static_cast<long long>(ToSigned(size)), decimal,
            kUnitNames[unit]);
  out[capacity - 1] = 0;
  return out;
}

wchar_t* FormatSize(wchar_t* out, int capacity, BytesOnly bytesOnly, double size) {
  if (!out || capacity < 1) return nullptr;
  out[0] = 0;
  cZeroBuffer narrow;
  char* chars = reinterpret_cast<char*>(narrow.Reserve(capacity));
  if (!chars) return out;
  FormatSizeA(chars, capacity, bytesOnly, size);
  const std::string_view text = chars;
  const size_t blank = text.find(' ');
  cTranslateDll* translator = g_translator;
  if (translator && blank != std::string_view::npos && blank + 1 < text.size()) {
    cWCStr unit;
    bool found = false;
    if (unit.SetLength(capacity)) {
      translator->TranslateStr(unit.Data(), capacity, text.data() + blank + 1, 0, &found, true);
    }
    if (found) {
      Widen(text.substr(0, blank + 1), out, capacity);
      StrAppendW(out, unit.Data(), capacity, Terminator::kForce);
      return out;
    }
  }
  Widen(text, out, capacity);
  return out;
}

wchar_t* SizeToText(wchar_t* out, int capacity, uint64_t size, BytesOnly bytesOnly) {
  return FormatSize(out, capacity, bytesOnly, static_cast<double>(size));
}

wchar_t* SizeToText64(wchar_t* out, int capacity, DWORD low, DWORD high) {
  return SizeToText(out, capacity, uint64_t{high} << 32 | low, BytesOnly::kNo);
}

const char* SizeToTextA64(char* out, int capacity, DWORD low, DWORD high) {
  return FormatSizeA(out, capacity, BytesOnly::kNo,
                     static_cast<double>(uint64_t{high} << 32 | low));
}

const wchar_t* SizeToTextWCSd(cWCS& out, BytesOnly bytesOnly, const wchar_t* zeroText,
                              double size) {
  if (!out.SetLength(kSmallStringSize)) {
    out.Assign(L"Null");
    return out.Text();
  }
  if (size == 0 && zeroText) {
    out.Assign(zeroText);
    return out.Text();
  }
  FormatSize(out.Data(), kSmallStringSize, bytesOnly, size);
  out.SetLength(kWholeText);
  return out.Text();
}

const wchar_t* SizeToTextWCS(cWCS& out, uint64_t size, BytesOnly bytesOnly,
                             const wchar_t* zeroText) {
  return SizeToTextWCSd(out, bytesOnly, zeroText, static_cast<double>(size));
}

const wchar_t* SizeToTextStatic(uint64_t size) {
  thread_local wchar_t text[kSmallStringSize];
  return SizeToText(text, kSmallStringSize, size, BytesOnly::kNo);
}

uint64_t ParseSizeText(const wchar_t* text, uint64_t* multiplier) {
  if (!text) text = L"";
  while (IsUnitBlank(*text)) ++text;
  bool overflow = false;
  uint64_t whole = 0;
  for (; IsDigitW(*text); ++text) {
    overflow = overflow || __builtin_mul_overflow(whole, 10, &whole) ||
               __builtin_add_overflow(whole, *text - L'0', &whole);
  }
  uint64_t fraction = 0;
  uint64_t scale = 1;
  if (*text == L'.' || *text == static_cast<unsigned char>(GetDecimalSeparator())) {
    int digits = 0;
    for (++text; IsDigitW(*text); ++text) {
      if (digits++ >= kFractionDigits) continue;
      fraction = fraction * 10 + (*text - L'0');
      scale *= 10;
    }
  }
  while (IsUnitBlank(*text)) ++text;
  const uint64_t unit = ParseSizeUnit(text);
  if (unit == kInvalidSize) return kInvalidSize;
  if (multiplier) *multiplier = unit;

  const uint64_t fractionBytes =
      static_cast<uint64_t>(static_cast<unsigned __int128>(fraction) * unit / scale);
  uint64_t bytes = 0;
  overflow = overflow || __builtin_mul_overflow(whole, unit, &bytes) ||
             __builtin_add_overflow(bytes, fractionBytes, &bytes);
  if (unit > 1 && fractionBytes != 0)
    overflow = overflow || __builtin_add_overflow(bytes, 1, &bytes);
  return overflow ? kInvalidSize : bytes;
}

uint64_t ParseSizeUnit(const wchar_t* unit) {
  std::wstring_view text = unit ? unit : L"";
  while (!text.empty() && IsUnitBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsUnitBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return kInputUnits[kDefaultUnit].multiplier;

  cTranslateDll* translator = g_translator;
  for (auto row = kInputUnits.rbegin(); row != kInputUnits.rend(); ++row) {
    const std::wstring english(row->english, row->english + std::strlen(row->english));
    if (IsLeadingPart(text, english.c_str())) return row->multiplier;
    if (!translator) continue;
    cZeroBuffer translated;
    wchar_t* name = translated.ReserveW(kUnitNameSize);
    bool found = false;
    if (name) translator->TranslateStr(name, kUnitNameSize, row->english, 0, &found, true);
    if (found && IsLeadingPart(text, name)) return row->multiplier;
  }
  return kInvalidSize;
}

uint64_t GetDlgItemSize(const AppContext& context, int item, uint64_t* multiplier) {
  HWND control = GetDlgItem(context.ownerWindow, item);
  if (!control) return kInvalidSize;
  cWCStr text;
  return ParseSizeText(GetWindowTextWCS(text, control), multiplier);
}

char GetDecimalSeparator() {
  static std::atomic<char> cached{0};
  if (const char separator = cached) return separator;
  char buffer[100] = "";
  const char separator =
      GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, sizeof buffer) && buffer[0]
          ? buffer[0]
          : '.';
  cached = separator;
  return separator;
}

}  // namespace orvelline
