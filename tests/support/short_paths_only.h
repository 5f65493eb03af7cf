// Plays a Windows without long-path support, which Wine is not: a drive path of MAX_PATH
// characters or more fails unless it carries the "\\?\" prefix.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/support/import_patch.h"

namespace orvelline {

// `start` continued by folder names to exactly `length` characters.
inline std::wstring PathOfLength(std::wstring start, size_t length) {
  while (start.size() < length) {
    size_t name = std::min<size_t>(length - start.size() - 1, 90);
    // Leave room for at least a backslash and one letter, or nothing.
    if (length - start.size() - 1 - name == 1) --name;
    start += L'\\' + std::wstring(name, static_cast<wchar_t>(L'a' + start.size() % 26));
  }
  return start;
}

class ShortPathsOnly {
 public:
  // Records the path arguments of one call, and tells whether this Windows refuses them.
  template <class... Arguments>
  bool Refuses(Arguments... arguments) {
    std::vector<std::wstring>& paths = calls.emplace_back();
    bool refused = false;
    const auto look = [&]<class Argument>(Argument argument) {
      if constexpr (std::is_same_v<Argument, const wchar_t*>) {
        paths.push_back(argument ? argument : L"<null>");
        refused |=
            argument && argument[0] && argument[1] == L':' && std::wcslen(argument) >= MAX_PATH;
      }
    };
    (look(arguments), ...);
    return refused;
  }

  // The path arguments of each call, in order.
  std::vector<std::vector<std::wstring>> calls;
};

// While the result lives, `function` of this program fails with ERROR_PATH_NOT_FOUND and
// `failure` for the paths that `windows` refuses.
#define SHORT_PATHS_ONLY(windows, function, failure)                               \
  PATCH_IMPORT(ThisProgram(), function, [&windows](auto... arguments) {            \
    return windows.Refuses(arguments...) ? FailWith(ERROR_PATH_NOT_FOUND, failure) \
                                         : REAL(function)(arguments...);           \
  })

}  // namespace orvelline
