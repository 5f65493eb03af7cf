// Text operations on paths: splitting, joining, relative parts, environment variables, and the
// search for a file beside a module.
#pragma once

#include <windows.h>

#include <climits>
#include <string_view>

#include "core/text/wide_string.h"

namespace orvelline {

// Characters that a folder or name part may have for the buffers of SplitPathAt, without its
// terminator; such a buffer holds at least kPathPartRoom characters.
inline constexpr int kPathPartRoom = MAX_PATH - 1;

// Splits at the last `separator`: the folder part before it, the name part behind it. Returns the
// position behind the separator, or 0 when there is none or a part does not fit. A folder part
// that does not fit writes nothing; a name part that does not fit leaves the name empty, behind
// a folder part already written. Without a separator the folder is empty and the name is the
// whole path, when that fits. The name is zero-filled to kPathPartRoom characters.
int SplitPathAt(const wchar_t* path, wchar_t* folder, wchar_t* name, wchar_t separator = L'\\');

// The same at the last '\', into strings and without a limit.
int SplitPath(const wchar_t* path, cWCS* folder, cWCS* name);

// The char form. A backslash at the very start of the path does not count as a separator. The
// folder buffer must hold the path; the name buffer holds MAX_PATH bytes, and a name that does
// not fit leaves it empty.
int SplitPathA(const char* path, char* folder, char* name);

// Whether the path names the same item whatever the current folder and drive: a drive letter, a
// colon and a backslash, or two backslashes (a share, or a device or long path).
bool IsFullPath(std::wstring_view path);

// Whether the path is a drive's two characters alone ("D:"); false for null. To Windows that is
// the current folder on the drive, while "D:\" and every path built behind it lie in its root.
bool IsBareDrive(const wchar_t* path);

// Joins the parts that are given into MAX_PATH characters, cutting what does not fit. A
// backslash follows the drive and the folder, and a '.' comes before an extension without one.
void MakePath(wchar_t* output, const wchar_t* drive, const wchar_t* folder, const wchar_t* name,
              const wchar_t* extension);

// Appends a relative path to a folder, with each leading "..\" taking away the folder's last
// part. A trailing backslash of the folder stays. Returns the folder's text.
const wchar_t* AppendRelativePath(cWCS& folder, const wchar_t* relative);

// Expands the environment variables in `text`, and takes away the quotes of a quoted result.
// When expansion fails, `out` receives the text as it is. `expanded` (may be null) tells whether
// the system could expand it; variables without a value stay as they are.
const wchar_t* ExpandEnvStrings(cWCS& out, const wchar_t* text, bool* expanded = nullptr);

// The length of the current folder's path, placed in `out`; 0 on failure.
int GetCurrentDirWCS(cWCS& out);

// Reads a path into `out` by the system's two calls: `ask(nullptr, 0)` answers the room needed,
// terminator included, and `ask(buffer, room)` the length written. `extraRoom` widens the room
// for a call whose first answer falls short by that much. The length; 0 when either call fails,
// or when the path grew in between and no longer fits, and then `out` is empty unless it was the
// first call.
template <class Ask>
int AskTwice(cWCS& out, Ask ask, int extraRoom = 0) {
  const DWORD needed = ask(nullptr, 0);
  if (needed == 0 || needed > INT_MAX - 1 - static_cast<DWORD>(extraRoom) ||
      !out.SetLength(static_cast<int>(needed) + extraRoom)) {
    return 0;
  }
  const DWORD room = needed + extraRoom;
  DWORD length = ask(out.Data(), room);
  if (length >= room) length = 0;
  out.SetLength(static_cast<int>(length));
  return static_cast<int>(length);
}

enum NearModuleFlags : DWORD {
  kNearModuleOnly = 0,
  kClimbToParents = 1,        // Tries each folder above the module's, up to the root.
  kAcceptFirstCandidate = 2,  // Takes the name beside the module, there or not.
};

// Looks for `name` in the folder of `module` (null: the program), then in its `subfolder` (may
// be null). A name found beside the module comes back as the file system stores it. True with
// the path in `out`.
bool FindFileNearModule(cWCS& out, const wchar_t* name, HMODULE module, DWORD flags,
                        const wchar_t* subfolder = nullptr);

}  // namespace orvelline
