// What a folder search keeps together: the found entry, the search handle and a text.
#pragma once

#include <windows.h>

#include "core/memory/owned.h"
#include "core/text/wide_string.h"

namespace orvelline {

// At the end of its scope the search is closed first, then the text is wiped and freed.
struct FindHandleHolder {
  FindHandleHolder() = default;
  FindHandleHolder(const FindHandleHolder&) = delete;
  FindHandleHolder& operator=(const FindHandleHolder&) = delete;
  ~FindHandleHolder() { handle.Close(); }

  WIN32_FIND_DATAW data{};
  SearchHolder handle;
  cWCS text;
};

}  // namespace orvelline
