// One folder listing kept in a record, and a walk over a folder tree that counts its folders and
// files and adds up their sizes.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/memory/find_holder.h"

namespace orvelline {

// A name of this many characters, terminator included, fits behind the folder part of the path.
inline constexpr int kFindNameRoom = MAX_PATH + 1;

// The found entry, the search and the search path (folder, '\' and pattern) of a listing. The
// search is closed and the path wiped at the end of the scope.
struct cFindFile : FindHandleHolder {
  // Characters of the folder part with its '\': where an entry's name goes to make its path.
  int folderLength = 0;
  // ERROR_FILE_NOT_FOUND for an empty folder path or a bare drive, otherwise the error of the last
  // failed search call.
  DWORD lastError = 0;
};

// Empties the record (closing a search that it holds) and, for a folder that is not null, sets up
// the search path with the pattern (null: "*"). An empty folder and a bare drive ("D:", the
// drive's current folder) leave the path empty and set the last error, so that it never lists a
// current folder, nor a drive's root in its place.
void InitFindFile(cFindFile& record, const wchar_t* folder, const wchar_t* pattern = nullptr);

// The bytes of every file and folder below the folder: the sizes in the listing, or with
// `streams` the space on disk of all their data streams. The counts (may be null) go up by the
// folders that hold anything and by the files. Junctions and folder links are descended into at
// the top level only, and not even there with `skipReparsePoints`. A folder that cannot be listed
// adds 0, and so does a bare drive at the top. The walk keeps its place on the heap: a tree of any
// depth fits the caller's stack.
uint64_t GetFolderSize(const wchar_t* folder, DWORD* folderCount, DWORD* fileCount, bool streams,
                       bool skipReparsePoints);

}  // namespace orvelline
