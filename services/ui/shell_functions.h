// The shell's folder pickers, item-id lists and file information, the command line without the
// program's name, and numbers as texts.
#pragma once

#include <windows.h>

#include <shlobj.h>

namespace orvelline {

// BrowseForFolder with the title from the module's string table (translated, checked).
bool BrowseForFolderRes(HMODULE module, UINT titleId, HWND owner, wchar_t* path, UINT flags,
                        int rootCsidl = 0);
// The classic folder browser, rooted at the special folder (0: the desktop). True when the user
// chose a folder that has a file-system path, which then is in `path` (MAX_PATH characters);
// otherwise `path` is as it was.
bool BrowseForFolder(const wchar_t* title, HWND owner, wchar_t* path, UINT flags,
                     int rootCsidl = 0);
// The common item dialog in folder mode, on a thread that has initialised COM. On success `path`
// holds the folder, cut to `size` - 1 characters, and `size` the full length + 1, so that a cut
// name tells the room needed. A cancelled dialog gives the cancellation code.
HRESULT PickFolderDialog(wchar_t* path, DWORD* size, const wchar_t* title,
                         const wchar_t* startFolder, HWND owner);

// The item-id list of a path, which the caller frees with the shell's allocator; null on failure.
// With `initialiseCom`, COM is initialised for the call, and a failure to do so gives null.
LPITEMIDLIST PathToIdList(const wchar_t* path, bool initialiseCom);
// SHGetFileInfoW, with COM initialised for the call when asked; 0 when that fails.
DWORD_PTR GetShellFileInfo(const wchar_t* path, DWORD attributes, SHFILEINFOW* info, UINT infoSize,
                           UINT flags, bool initialiseCom);
// SHGetFileInfoW of a special folder. False when the folder has no location, or SHGetFileInfoW
// answers 0.
bool GetSpecialFolderInfo(SHFILEINFOW* info, UINT flags, int csidl);

// A copy of the process's command line, or with `skipProgram` what follows the program's name
// and the blanks behind it. The text stays as it is until unload, whatever other threads call;
// the empty text when memory ran out.
const wchar_t* GetCommandLineArgs(bool skipProgram);

// The value in the radix, in a temporary of the ring (core/text/temporaries.h). Outside radix 10
// a negative value shows as its 64-bit two's complement; a radix outside 2 to 36 gives "".
const wchar_t* IntToText(int value, int radix);

}  // namespace orvelline
