// What the library expects of the family's translation DLL, which it binds at run time.
//
// A language is held by a handle; kNoLanguage means none. Source texts are English char keys: a
// string of the module's string table, a literal of the library, or a header key of the language
// file, whose translation is that key's value. A key of several zero-separated strings counts
// each zero and a closing second one in its length.
#pragma once

#include <windows.h>

#include <cstdint>

namespace orvelline {

using LanguageHandle = uint32_t;
inline constexpr LanguageHandle kNoLanguage = 0xFFFFFFFF;

// The library's own result for a dialog that was left as it is.
inline constexpr int kDialogNotTranslated = -1;

inline constexpr wchar_t kTranslationDllName[] = L"vocaset2.dll";

// Non-zero when the file was taken and the handle filled.
using VsLoadLangFn = BYTE (*)(const wchar_t* path, LanguageHandle* handle);
// The handle is not used again. A handle from an earlier binding of the DLL is accepted.
using VsResetFn = void (*)(LanguageHandle handle);
// Writes the translation, or the source itself, and returns the characters written; 0 or less
// when nothing was. A `sourceLength` of 0 means up to the source's terminator.
using VsTranslateStrWFn = int (*)(LanguageHandle handle, wchar_t* out, int capacity,
                                  const char* source, int sourceLength);
// The same, but writes and answers above 0 only when the language holds the source.
using VsTryTranslateStrWFn = VsTranslateStrWFn;
using VsTranslateDialogWFn = int (*)(LanguageHandle handle, HWND dialog);
using VsSetDialogLayoutFn = void (*)(HWND dialog, BOOL rightToLeft);
using VsTranslateMenuWFn = int (*)(LanguageHandle handle, HMENU menu);
using VsSetTextDirectionFn = void (*)(HWND window, BOOL rightToLeft);

}  // namespace orvelline
