// Texts of a module's string table, passed through the active translator, and message boxes that
// read right to left when the language does.
//
// A string is read as English char text and looked up as the translation key. When that yields
// nothing, or no translator is active or it holds no language, the module's own wide text is
// read. An entry that holds several zero-separated strings keeps that form: it ends in two zeros
// where there is room.
#pragma once

#include <windows.h>

#include "core/text/wide_string.h"
#include "services/system/app_context.h"

namespace orvelline {

enum class Translate : bool { kNo, kYes };
enum class CheckPlaceholders : bool { kNo, kYes };

// The characters of the text; for a list of strings, the characters up to its last string's
// terminator, which is counted. 0 or less when the string is missing.
int LoadResString(HMODULE module, UINT id, wchar_t* out, int capacity, Translate translate,
                  CheckPlaceholders check);
// The text in the string, whose length excludes the terminator of a single text; "<NULL>" when
// the string is missing or there is no room. Returns the string's text.
const wchar_t* LoadResStringFrom(cWCS& out, HMODULE module, UINT id, Translate translate,
                                 CheckPlaceholders check);
// The same from the module of the application context.
const wchar_t* LoadResStringWCS(cWCS& out, UINT id, Translate translate, CheckPlaceholders check);
// Into a char buffer, translated where possible, with an error text for a missing module or
// string. Returns the length of the output.
int LoadResStringA(HMODULE module, UINT id, char* out, int capacity);
// A heap copy, translated and checked, which the caller frees with delete[]; null when none.
[[nodiscard]] wchar_t* LoadStringAlloc(HMODULE module, UINT id);
// Uses the translated, checked string as format. "<NULL>", with the output untouched, when there
// is no room. Returns the output's text.
const wchar_t* FormatResString(cWCS& out, HMODULE module, UINT id, ...);

// The kinds of ResStringErrorText.
enum ResStringError : int {
  kResStringMissing = 0,
  kResStringNoMemory = 1,
  kResStringNoModule = 2,
};
// A fixed English text for a failure, formatted into the buffer with the value where the kind has
// one. Returns the text, which may be a constant.
const wchar_t* ResStringErrorText(int code, wchar_t* buffer, int capacity, UINT value);

// MessageBoxW, right to left when the active language reads so. An owner that is no longer a
// window is replaced by the desktop.
int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style);
// A null caption becomes the owner's title, or "Attention!" without an owner.
int MsgBox(HWND owner, const wchar_t* text, UINT style, const wchar_t* caption);
// A missing string shows an error box instead.
int MsgBoxRes(HMODULE module, HWND owner, UINT id, UINT style, const wchar_t* caption);
int MsgBoxResA(HMODULE module, HWND owner, UINT id, UINT style, const char* caption);
// MessageBoxA, neither translated nor turned right to left.
int MsgBoxA(HWND owner, const char* text, UINT style, const char* caption);

// Sets the context's module (unless null), its owner window, and its caption from the string
// `captionId` (0: the owner's title, or none).
void InitAppContext(AppContext& context, HMODULE module, HWND owner, UINT captionId);
// The process context's caption becomes the title of the window's parent (or of the window). An
// empty title changes nothing and gives null; otherwise the new caption, valid until it changes.
const wchar_t* SetCaptionFromWindow(HWND window);

}  // namespace orvelline
