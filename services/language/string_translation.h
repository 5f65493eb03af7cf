// Translation of English texts, and the check that keeps a faulty language file from handing the
// formatter arguments that the program never passes.
//
// A placeholder is a '%' that is not half of "%%", with the character after it. A positional one
// is '%' and a digit from 1 to 9. A translation whose placeholders do not agree with those of its
// source is thrown away and the source is used: the numbers of positional ones must form the same
// set, "%s" in order may stand for positional ones, and the formatter must take no more and no
// other arguments for the translation than for the source. A list of zero-separated strings is
// checked string by string.
//
// Each check has its own flags, so translations may run on several threads at once.
#pragma once

#include <windows.h>

#include <array>

#include "core/text/wide_string.h"

namespace orvelline {

enum class PlaceholderMode {
  kPositional,  // Each placeholder is '%' and a digit, which is its number.
  kSequential,  // Each placeholder is "%s", numbered 1, 2, 3 in text order.
};

// The next placeholder at or after `text`, skipping "%%" pairs; null when there is none, also for
// a '%' that ends the text.
const char* FindPercentA(const char* text);
const wchar_t* FindPercentW(const wchar_t* text);
// 1 to 9 for a positional placeholder, 0 for any other.
int PlaceholderIndexA(const char* placeholder);
int PlaceholderIndexW(const wchar_t* placeholder);
// Whether the two characters of a wide placeholder are those of a char one.
bool SpecEquals(const wchar_t* wide, const char* narrow);

// Flags the number of each placeholder of the text, by index; false when the text breaks the
// mode's rule or uses a number twice.
using PlaceholderFlags = std::array<bool, 10>;
bool MarkPlaceholdersA(const char* text, PlaceholderMode mode, PlaceholderFlags& used);
bool MarkPlaceholdersW(const wchar_t* text, PlaceholderMode mode, PlaceholderFlags& used);
// The highest number when the numbers run from 1 without a gap; 0 for any other text. Two texts
// agree only on a value that is not 0.
int CheckPlaceholderSetA(const char* text, PlaceholderMode mode);
int CheckPlaceholderSetW(const wchar_t* text, PlaceholderMode mode);

// Whether the translation may stand in for the source.
bool PlaceholdersMatch(const wchar_t* translation, const char* source);

// Widens the source byte for byte up to its first zero (the length is not used), cut to the
// capacity. Returns the characters written with the terminator; clears `found` when given.
int CopySourceText(wchar_t* out, int capacity, const char* source, int sourceLength, bool* found);

// The translation of a text through the active translator, or the text itself. A translation
// stays valid until the same thread has asked for two more.
const wchar_t* TranslateText(const wchar_t* text);
// The translation of a char text of the text code page, or that text converted. Returns the text.
const wchar_t* TranslateToWCS(cWCS& out, const char* source);
// Without an active translator that holds a language, a plain conversion with the text code
// page, which for a null output or a capacity of 0 gives the count needed.
int TranslateMbsToWcs(wchar_t* out, int capacity, const char* source);

}  // namespace orvelline
