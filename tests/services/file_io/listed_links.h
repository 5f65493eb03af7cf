// Wine creates no junctions: a folder that the listings report as one stands in for it.
#pragma once

#include <windows.h>

#include <string>

#include "tests/support/import_patch.h"

namespace orvelline {

// Runs `body` while `edit` may change every entry that this program's listings find.
template <class Edit, class Body>
void WithListingsEdited(Edit edit, Body body) {
  const auto first =
      PATCH_IMPORT(ThisProgram(), FindFirstFileW, [&](const wchar_t* path, WIN32_FIND_DATAW* data) {
        const HANDLE search = REAL(FindFirstFileW)(path, data);
        if (search != INVALID_HANDLE_VALUE) edit(data);
        return search;
      });
  const auto next =
      PATCH_IMPORT(ThisProgram(), FindNextFileW, [&](HANDLE search, WIN32_FIND_DATAW* data) {
        const BOOL found = REAL(FindNextFileW)(search, data);
        if (found) edit(data);
        return found;
      });
  body();
}

// Runs `body` while every entry named `name` lists with FILE_ATTRIBUTE_REPARSE_POINT.
template <class Body>
void WithFoldersListedAsLinks(const std::wstring& name, Body body) {
  WithListingsEdited(
      [&](WIN32_FIND_DATAW* data) {
        if (name == data->cFileName) data->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
      },
      body);
}

}  // namespace orvelline
