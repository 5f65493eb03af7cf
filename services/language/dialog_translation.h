// Translation of whole dialogs, property pages and property sheets through the active translator.
//
// These run on the window's thread and show nothing. An untranslated dialog keeps its resource
// texts.
#pragma once

#include <windows.h>

namespace orvelline {

// False without an active translator, or when it holds no language. The layout is left alone.
bool TranslateDialog(HWND window);
// Translates the page, and its caption into the sheet's header title for the page. False when the
// page was not translated or is not part of a sheet.
bool TranslatePropertyPage(HWND page);
// Translates the sheet, and each page's caption into its header title.
bool TranslatePropertySheet(HWND sheet);

// A window procedure that translates its window, layout included, on WM_CREATE, and passes every
// message on to the procedure set with SetTranslatingWndProcTarget. Register a window class with
// it to have its windows translated as they are made.
LRESULT CALLBACK TranslatingWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The procedure that does the work; returns the one it replaces. Without one, messages give 0.
WNDPROC SetTranslatingWndProcTarget(WNDPROC target);

// Fills the translator's name, e-mail and web address into the three controls; an address that
// the language lacks is left empty, and a missing name leaves its control alone. Without a bound
// translator the group is hidden and the dialog shortened to end 3 pixels below the group's top.
// True when the credits are shown.
bool ShowTranslatorInfo(HWND dialog, int groupId, int nameId, int emailId, int webId);

}  // namespace orvelline
