// The header lines of language files that the library reads itself (locale number, display name,
// resource scripts, help file), the search for language files in a folder tree, and the
// translation folder's place near the program and in the registry.
//
// A language file is text in any of the encodings that cStringBuffer detects. Key lines start
// with the key in double quotes ("LANGUAGE_LOCALE_NUMBER"="0x419"); the rest of such a line
// begins right behind the key, blanks included. The header ends at "// Resource file start".
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/memory/array.h"
#include "core/text/string_array.h"

namespace orvelline {

// ParseIntW's answer for text that is no number.
inline constexpr uint64_t kNotANumber = ~uint64_t{0};

// Reads the number out of a locale value as ="0x419", 0x419, ="1049" or 1049, in that order, with
// nothing skipped in front. False when none of the forms gives a number.
bool ParseLocaleValue(const wchar_t* text, int* number);

// The locale number of a ".txt" language file.
bool GetLanguageFileLocale(const wchar_t* path, int* number);
// The display name of the language in `name` (capacity in characters): the "// NativeName = "
// line, else the quoted LANGUAGE_NAME_NEUTRAL, else the quoted LANGUAGE_NAME_NATIVE. With
// `number`, the quoted locale number is read first; a file without one gives -1 and false.
bool GetLanguageFileInfo(wchar_t* name, int capacity, const wchar_t* path, int* number);

// The text between the first two double quotes of the line. False when there is no such pair or
// it does not fit `out` with its terminator.
bool GetQuotedValue(wchar_t* out, int capacity, const wchar_t* line);
// Reads an integer behind leading blanks: "0x" switches to base 16 and may be followed by "I64",
// then an optional minus and the digits. Behind the digits, unless the text ends there, blanks
// and tabs are skipped and `terminator` must follow (0 accepts anything; a blank or tab
// terminator is looked for without skipping). Text without digits, a missing terminator and an
// overflow give kNotANumber. `end` (may be null) receives where reading stopped.
uint64_t ParseIntW(const wchar_t* text, int base, const wchar_t** end = nullptr,
                   wchar_t terminator = 0);
// The position of `expected` behind the blanks and tabs at `position`, or null when another
// character stands there. An expected 0 accepts any character; an expected blank or tab is
// looked for at the position itself.
const wchar_t* SkipBlanksExpect(const wchar_t* position, wchar_t expected);

// Collects the language files of the folder tree: "<baseName>.txt" when there is one, else
// "vocaset.txt", in each folder. Files with a name and a locale number go into `paths` once,
// with their names and numbers into the other two lists when those are given. The walk ends
// after the subfolder that brings the list to 100 paths, and at once at a path met a second
// time. True when `paths` is not empty; false when the folder cannot be listed.
bool EnumLanguageFiles(cStringArrayT& paths, cStringArrayT* names, const wchar_t* folder,
                       const wchar_t* baseName, U32Array* numbers);

// Looks for a "Translation" folder beside the program's folder or above it, never in a drive's
// root, and in it for the program's own folder or else the product's. `out` holds MAX_PATH
// characters and gets the folder on success. A null or empty program means this process's.
bool FindTranslationFolder(wchar_t* out, const wchar_t* programPath);
// Records the folder of `path` (the path itself unless it names a file) as "TranslationFolder"
// of the family and of the product (null: the host program's) under the maker's key. Both values
// are written; true when the product's was.
bool WriteTranslationFolder(HKEY root, const wchar_t* path, const wchar_t* productBaseName,
                            const wchar_t* maker);
// Creates the key if need be and sets a REG_SZ value; a null text writes an empty one.
bool RegWriteStringValue(HKEY root, const wchar_t* subkey, const wchar_t* valueName,
                         const wchar_t* text);

}  // namespace orvelline
