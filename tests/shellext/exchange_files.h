// The files through which the pages talk with the family's programs, as a test writes and finds
// them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/scratch.h"

namespace orvelline {

// A parameter file: each record's 32-bit length, then its bytes.
inline std::string ParamRecordBytes(const std::vector<std::string>& records) {
  std::string bytes;
  for (const std::string& record : records) {
    const auto length = static_cast<int32_t>(record.size());
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes += record;
  }
  return bytes;
}

// A text as the parameter file carries it: UTF-16LE with its terminator.
inline std::string ParamText(const std::wstring& text) {
  return Utf16Bytes(text + L'\0');
}

// The names in the temporary folder that begin with one of the prefixes.
inline std::vector<std::wstring> TempFilesStartingWith(
    std::initializer_list<std::wstring> prefixes) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  std::vector<std::wstring> found;
  for (const std::wstring& name : NamesIn(folder)) {
    for (const std::wstring& prefix : prefixes) {
      if (name.starts_with(prefix)) found.push_back(name);
    }
  }
  return found;
}

}  // namespace orvelline
