#include "services/language/string_translation.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>

#include "core/text/format.h"
#include "core/text/narrow_string.h"
#include "services/language/translator.h"

namespace orvelline {
namespace {

constexpr int kRingTextSize = 64;
constexpr int kRingSize = 3;
constexpr int kWideResultSize = 1024;

template <class Char>
const Char* FindPercent(const Char* text) {
  while (text && (text = std::char_traits<Char>::find(text, std::char_traits<Char>::length(text),
                                                      Char('%')))) {
    if (text[1] == '%') {
      text += 2;
      continue;
    }
    return text[1] == 0 ? nullptr : text;
  }
  return nullptr;
}

template <class Char>
const Char* NextPlaceholder(const Char* placeholder) {
  return placeholder ? FindPercent(placeholder + 2) : nullptr;
}

template <class Char>
int PlaceholderIndex(const Char* placeholder) {
  const Char digit = placeholder[1];
  return digit >= '1' && digit <= '9' ? digit - '0' : 0;
}

template <class Char>
bool MarkPlaceholders(const Char* text, PlaceholderMode mode, PlaceholderFlags& used) {
  used.fill(false);
  int sequence = 0;
  for (const Char* placeholder = FindPercent(text); placeholder;
       placeholder = NextPlaceholder(placeholder)) {
    int number = 0;
    if (mode == PlaceholderMode::kPositional) {
      number = PlaceholderIndex(placeholder);
    } else if (placeholder[1] == 's') {
      number = ++sequence;
    }
    if (number == 0 || number >= static_cast<int>(used.size()) || used[number]) return false;
    used[number] = true;
  }
  return true;
}

template <class Char>
int CheckPlaceholderSet(const Char* text, PlaceholderMode mode) {
  PlaceholderFlags used{};
  if (!MarkPlaceholders(text, mode, used)) return 0;
  const auto highest = std::find(used.rbegin(), used.rend() - 1, true);
  if (highest == used.rend() - 1) return 0;
  const int count = static_cast<int>(used.rend() - highest) - 1;
  return std::all_of(used.begin() + 1, used.begin() + count, [](bool flag) { return flag; }) ? count
                                                                                             : 0;
}

bool SetsAgree(int translationValue, int sourceValue) {
  return translationValue != 0 && translationValue == sourceValue;
}

// The placeholder rules of the family's language files.
bool PlaceholderSetsMatch(const wchar_t* translation, const char* source) {
  const size_t sourceLength = std::strlen(source);
  if (sourceLength > 0 && source[sourceLength - 1] == '%') return true;
  const wchar_t* theirs = FindPercentW(translation);
  const char* ours = FindPercentA(source);
  if (!theirs) return !ours;
  if (PlaceholderIndexW(theirs) != 0) {
    return ours && SetsAgree(CheckPlaceholderSetW(translation, PlaceholderMode::kPositional),
                             CheckPlaceholderSetA(source, PlaceholderMode::kPositional));
  }
  for (; theirs; theirs = NextPlaceholder(theirs), ours = NextPlaceholder(ours)) {
    if (!ours) return false;
    if (SpecEquals(theirs, ours)) continue;
    return PlaceholderIndexA(ours) != 0 &&
           SetsAgree(CheckPlaceholderSetW(translation, PlaceholderMode::kSequential),
                     CheckPlaceholderSetA(source, PlaceholderMode::kPositional));
  }
  return !ours;
}

// Whether the formatter takes, for the translation, no argument more than for the source and
// none of another kind.
bool TakesNoOtherArguments(const wchar_t* translation, const char* source) {
  const std::wstring widened(source, source + std::strlen(source));
  FormatArgumentWalker theirs(translation);
  FormatArgumentWalker ours(widened.c_str());
  for (FormatArgument wanted = theirs.Next(); wanted != FormatArgument::kNone;
       wanted = theirs.Next()) {
    if (ours.Next() != wanted) return false;
  }
  return true;
}

// A list of zero-separated strings is checked string by string up to the end of the count that
// the DLL gave, and may not hold more strings than its source. An empty string is a string like
// any other: a caller that formats the one behind it passes that one's arguments. The buffer of
// the translation ends in a zero.
bool ListPlaceholdersMatch(const wchar_t* translation, int translationLength, const char* source,
                           int sourceLength) {
  const wchar_t* const translationEnd = translation + translationLength;
  const char* const sourceEnd = source + (sourceLength > 0 ? sourceLength : std::strlen(source));
  const char* ours = source;
  for (const wchar_t* theirs = translation; theirs < translationEnd;
       theirs += std::wcslen(theirs) + 1) {
    if (ours >= sourceEnd || !PlaceholdersMatch(theirs, ours)) return false;
    ours += strnlen(ours, sourceEnd - ours) + 1;
  }
  return true;
}

}  // namespace

const char* FindPercentA(const char* text) {
  return FindPercent(text);
}
const wchar_t* FindPercentW(const wchar_t* text) {
  return FindPercent(text);
}
int PlaceholderIndexA(const char* placeholder) {
  return PlaceholderIndex(placeholder);
}
int PlaceholderIndexW(const wchar_t* placeholder) {
  return PlaceholderIndex(placeholder);
}

bool SpecEquals(const wchar_t* wide, const char* narrow) {
  // A char is widened with its sign, as the family's files always were.
  return wide[0] == static_cast<wchar_t>(static_cast<signed char>(narrow[0])) &&
         wide[1] == static_cast<wchar_t>(static_cast<signed char>(narrow[1]));
}

bool MarkPlaceholdersA(const char* text, PlaceholderMode mode, PlaceholderFlags& used) {
  return MarkPlaceholders(text, mode, used);
}
bool MarkPlaceholdersW(const wchar_t* text, PlaceholderMode mode, PlaceholderFlags& used) {
  return MarkPlaceholders(text, mode, used);
}
int CheckPlaceholderSetA(const char* text, PlaceholderMode mode) {
  return CheckPlaceholderSet(text, mode);
}
int CheckPlaceholderSetW(const wchar_t* text, PlaceholderMode mode) {
  return CheckPlaceholderSet(text, mode);
}

bool PlaceholdersMatch(const wchar_t* translation, const char* source) {
  if (!translation || !source) return false;
  return PlaceholderSetsMatch(translation, source) && TakesNoOtherArguments(translation, source);
}

int CopySourceText(wchar_t* out, int capacity, const char* source, int, bool* found) {
  if (found) *found = false;
  if (!out || capacity < 1) return 0;
  const int count = StrLenBoundedA(source, capacity - 1);
  std::transform(source, source + count, out, [](char c) { return static_cast<unsigned char>(c); });
  out[count] = 0;
  return count + 1;
}

int cTranslateDll::TranslateStr(wchar_t* out, int capacity, const char* source, int sourceLength,
                                bool* found, bool check) {
  if (found) *found = false;
  if (!out || capacity < 1 || !source) return CopySourceText(out, capacity, "", 0, found);
  const cOwnerLock::Guard guard(lock, L"cTranslateDll::TranslateStr");
  if (!Translates()) return CopySourceText(out, capacity, source, sourceLength, found);
  // What the DLL wrote is only read up to the end of the buffer.
  const auto accepted = [&](int result) {
    out[capacity - 1] = 0;
    return !check ||
           ListPlaceholdersMatch(out, std::min(result, capacity - 1), source, sourceLength);
  };
  // Nothing of a refused translation stays behind the source, where a list would be read on.
  const auto refuse = [&] {
    std::fill_n(out, capacity, L'\0');
    return CopySourceText(out, capacity, source, sourceLength, found);
  };
  if (found) {
    const int result = tryTranslateStrW(language, out, capacity, source, sourceLength);
    if (result > 0) {
      if (!accepted(result)) return refuse();
      *found = true;
      return result;
    }
  }
  const int result = translateStrW(language, out, capacity, source, sourceLength);
  if (result <= 0) return result;
  return accepted(result) ? result : refuse();
}

int cTranslateDll::TranslateToBuf(char* out, int capacity, const char* source, int sourceLength) {
  if (!out || capacity < 1) return 0;
  cWCStr wide;
  if (!wide.SetLength(capacity)) {
    out[0] = 0;
    return 0;
  }
  const int result = TranslateStr(wide.Data(), capacity, source, sourceLength, nullptr, true);
  // The default locale has a char only for the first 256 characters.
  const wchar_t* text = wide.Data();
  int count = 0;
  for (; count < capacity - 1 && text[count]; ++count) {
    out[count] = text[count] <= 0xFF ? static_cast<char>(text[count]) : '?';
  }
  out[count] = 0;
  return result;
}

const wchar_t* TranslateText(const wchar_t* text) {
  cTranslateDll* translator = g_translator;
  if (!translator || translator->getLastError() != CDll::kBound || !text) return text;
  // Each thread has a ring of its own, so that no other thread can overwrite a result in use.
  struct Ring {
    wchar_t texts[kRingSize][kRingTextSize];
    int counter;
  };
  thread_local Ring ring{};
  ring.counter = (ring.counter + 1) % kRingSize;
  wchar_t* slot = ring.texts[ring.counter];
  const cMbs key(text, kWholeText, TextList::kSingle);
  bool found = false;
  translator->TranslateStr(slot, kRingTextSize, key.Text(), 0, &found, true);
  return found ? slot : text;
}

const wchar_t* TranslateToWCS(cWCS& out, const char* source) {
  cTranslateDll* translator = g_translator;
  if (translator && translator->getLastError() == CDll::kBound) {
    cWCStr translation;
    bool found = false;
    if (translation.SetLength(kWideResultSize)) {
      translator->TranslateStr(translation.Data(), kWideResultSize, source, 0, &found, true);
    }
    if (found) {
      out.Assign(translation.Data());
      return out.Text();
    }
  }
  out.AssignMultiByte(source);
  return out.Text();
}

int TranslateMbsToWcs(wchar_t* out, int capacity, const char* source) {
  cTranslateDll* translator = g_translator;
  // A translator without a language would widen the text byte for byte.
  if (!translator || !translator->Translates()) {
    const UINT codePage = GetTextCodePage();
    if (!out || capacity == 0) return MultiByteToWideChar(codePage, 0, source, -1, nullptr, 0);
    return MultiByteToWideChar(codePage, 0, source, -1, out, capacity);
  }
  return translator->TranslateStr(out, capacity, source, 0, nullptr, true);
}

}  // namespace orvelline
