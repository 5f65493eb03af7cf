// The pieces of the context menu that stand on their own: name and path tests, and the items of
// the host's menu.
#pragma once

#include <windows.h>

#include "core/text/wide_string.h"

namespace orvelline {

// A host menu's item whose state was changed, and the state that it had before.
struct HostItemState {
  UINT position;
  UINT state;
};

// Greys the host menu's own "&Delete" or "Delete" item among its first 50. True when one was;
// `greyed` (may be null) then receives its position and former state.
bool DisableExplorerDelete(HMENU menu, HostItemState* greyed = nullptr);

// Attaches the item bitmap (Vista and later) or the check-mark bitmap as both check marks.
void SetMenuItemBitmap(MENUITEMINFOW& item, HBITMAP itemBitmap, HBITMAP checkBitmap);

// Whether `name` ends with one of the extensions, without regard to case; a null one ends them.
bool EndsWithAny(const wchar_t* name, const wchar_t* first, const wchar_t* second = nullptr,
                 const wchar_t* third = nullptr);

// `name` with `extension` in place of its own, or behind it with `append`. Only a dot among the
// last four characters of the last path component counts as the start of an extension. The
// result goes to `output` (MAX_PATH characters; null: back into `name`, which then holds
// MAX_PATH). False, with the output untouched, when the result would not fit.
bool ReplaceExtension(wchar_t* name, const wchar_t* extension, wchar_t* output, bool append);

// The path without ".ovf" when it ends so and has more than those four characters.
bool StripOvfExtension(const wchar_t* path, cWCS& output);

// Whether the path is a folder. False for a missing or empty path: a move is never offered
// without a real target folder.
bool HasDirectoryAttribute(const wchar_t* path);

// Whether the path exists and is a folder: IsDirectory, under the name the pages know.
bool IsExistingDirectory(const wchar_t* path);

}  // namespace orvelline
