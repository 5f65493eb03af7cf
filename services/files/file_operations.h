// Composite file operations: copying, replacing a file in use at the next restart, making
// folder trees and deleting them. Nothing is shown; where a function has an `error`, it may be
// null, and the code means something only when the function failed.
#pragma once

#include <windows.h>

namespace orvelline {

// CopyFileExW with its arguments unchanged where the system has it. Elsewhere CopyFileLong copies,
// refusing an existing target when the flags hold COPY_FILE_FAIL_IF_EXISTS, and the progress
// routine, its data and the cancel flag go unused. Non-zero on success.
BOOL CopyFileExLong(const wchar_t* source, const wchar_t* target, LPPROGRESS_ROUTINE progress,
                    void* progressData, BOOL* cancel, DWORD flags);

// Copies the source aside into the temporary folder now, as "OVS", eight hex digits and ".tmp",
// and has the copy take the target's place at the next restart, in one registration that replaces
// the target. The target stays as it is until then. 1 when it is arranged; 0 when any step failed,
// and then nothing is scheduled and no copy is left behind. That move is a rename, which cannot
// leave its volume: a target that is not found to lie on the temporary folder's volume fails
// with ERROR_NOT_SAME_DEVICE before anything is copied.
int ReplaceFileAtReboot(const wchar_t* source, const wchar_t* target);

// Makes the folder and every missing folder above it. A bare drive ("D:") counts as existing.
// Parents longer than MAX_PATH - 2 are not made. 1 when the folder exists afterwards, else 0;
// a file where the folder should be is no folder (ERROR_ALREADY_EXISTS).
int CreateFolderTree(const wchar_t* folder, DWORD* error = nullptr);

// Makes the folders above the file path. 1 when they exist afterwards, else 0.
int EnsureParentFolder(const wchar_t* path);

// CreateFileLong, once more after making the missing folders above the path when the first try
// failed. The handle, or INVALID_HANDLE_VALUE; `error` receives the last error after all tries.
HANDLE CreateFileMakeDirs(const wchar_t* path, DWORD desiredAccess, DWORD shareMode,
                          SECURITY_ATTRIBUTES* security, DWORD creationDisposition,
                          DWORD flagsAndAttributes, HANDLE templateFile, DWORD* error = nullptr);

// Deletes everything in the folder, lifting read-only attributes on the way, and leaves the folder
// itself. Stops at the first file or subfolder that stays, unless `force` is set: then it deletes
// what it can and reports the last failure. What stays keeps its attributes. A folder that does
// not exist has nothing to delete. 1 when nothing stayed, else 0: also for a folder that cannot be
// listed or whose listing breaks off, and for one that cannot be looked up. An empty path and a
// bare drive ("D:", which is the drive's current folder) are refused with ERROR_INVALID_PARAMETER
// before anything is listed. The walk keeps its place on the heap: a tree of any depth fits the
// caller's stack.
int DeleteFolderContents(const wchar_t* folder, DWORD* error = nullptr, bool force = false);

// Deletes the folder, with everything in it when `withContents` is set. A file is deleted only
// with `force`, and otherwise fails with ERROR_INVALID_PARAMETER, untouched. A junction or folder
// link is removed without touching what it leads to. What stays keeps its attributes. 1 when the
// path is gone afterwards or was not there (`error` then untouched), else 0: also when the path
// cannot be looked up, a drive not ready or a share offline, whose error `error` then receives.
// A bare drive ("D:") is refused with ERROR_INVALID_PARAMETER, untouched.
int DeleteFolderTree(const wchar_t* path, bool withContents, DWORD* error = nullptr,
                     bool force = false);

}  // namespace orvelline
