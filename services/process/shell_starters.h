// Starting Windows' own Explorer and Notepad for the user, from the Windows folder.
#pragma once

#include <windows.h>

namespace orvelline {

// Explorer with the path selected; both stand in double quotes. True when Explorer was started.
bool ExplorerSelect(const wchar_t* path);
// The same from Windows XP on, for a path that exists; false otherwise and when Explorer could
// not be started.
bool ShowInExplorer(const wchar_t* path);
// Notepad with the file, which may also be a name beside the module of the application context.
// A file found in neither place is shown in an error box, and the answer is false; so is a
// Notepad that could not be started. With `wait`, returns when Notepad has ended.
bool OpenInNotepad(const wchar_t* path, bool wait);

}  // namespace orvelline
