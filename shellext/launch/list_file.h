// The selection's file list, and the list file that carries it to the family's programs: UTF-16
// with a byte-order mark, one path per line, each ended by CR and LF.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <string_view>
#include <type_traits>

#include "core/text/wide_string.h"

namespace orvelline {

class cFileList {
 public:
  // The list is the caller's and stays so.
  explicit cFileList(HDROP drop) : drop(drop) {}
  cFileList(const cFileList&) = delete;
  cFileList& operator=(const cFileList&) = delete;
  // Forgets the list file's path; the file itself stays.
  ~cFileList();

  // The number of names; 0 without a list.
  UINT GetCount() const;
  // Name `index`, whole, into `output`. False without a list, for an index beyond it or beyond
  // the list's block, for a name that would not fit `capacity` characters
  // (ERROR_FILENAME_EXCED_RANGE): a cut path names another file; and for a name that is no full
  // path (ERROR_INVALID_NAME). Only the names up to the index are walked.
  bool GetFile(UINT index, wchar_t* output, UINT capacity) const;

  // Calls `visit(name)` for each name in order, walking the list's block once. False when the
  // list is missing or malformed, or as soon as `visit` answers false.
  template <class Visit>
  bool ForEachFile(Visit&& visit) const;

  // Writes the list file: `firstLine` (may be null) first, then every name. The file's path, or
  // null with the last error set when nothing usable was written: a name that does not fit a
  // path, as it is given or as its share's path on a mapped drive
  // (ERROR_FILENAME_EXCED_RANGE), is no full path or holds a line break (ERROR_INVALID_NAME) is
  // refused, so no line can ever name another file. The file is never deleted.
  const wchar_t* WriteListFile(const wchar_t* firstLine);

  const wchar_t* ListPath() const { return listPath; }

 private:
  bool Walk(bool (*visit)(void* context, std::wstring_view name), void* context) const;

  HDROP drop;
  wchar_t listPath[MAX_PATH] = {};
};

template <class Visit>
bool cFileList::ForEachFile(Visit&& visit) const {
  using Callable = std::remove_reference_t<Visit>;
  return Walk(
      [](void* context, std::wstring_view name) {
        return static_cast<bool>((*static_cast<Callable*>(context))(name));
      },
      const_cast<void*>(static_cast<const void*>(&visit)));
}

// Writes one line, `path` and CR LF. With `rewrite`, a path on a mapped network drive is written
// as the share's path, so that a program without the user's mappings finds it. True when the
// whole line was written; false, with nothing written and the last error set, for a path that
// the list file refuses.
bool WriteListLine(HANDLE file, const wchar_t* path, bool rewrite);

// Splits "X:\rest" into "X:\" and "rest": the text up to the character after the first colon,
// and what follows. False, with both untouched, for a path without a colon.
bool SplitDrivePath(cWCS& drive, cWCS& rest, const wchar_t* path);

}  // namespace orvelline
