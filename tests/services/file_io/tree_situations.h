// The situations that the folder walks exist for: a current folder that is not its drive's root,
// and a tree deeper than a thread's stack would hold with a listing on it for each level.
#pragma once

#include <windows.h>

#include <malloc.h>

#include <string>

#include "core/memory/owned.h"
#include "tests/support/scratch.h"

namespace orvelline {

// The process's current folder, and so the current folder on its drive, for the scope.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::wstring& folder) {
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, previous);
    Require(length > 0 && length < MAX_PATH, "read the current folder");
    Require(SetCurrentDirectoryW(folder.c_str()), "enter a folder");
  }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;
  ~CurrentFolder() { SetCurrentDirectoryW(previous); }

 private:
  wchar_t previous[MAX_PATH] = {};
};

// What is left of a thread's stack where a host calls in deep in calls of its own; a search
// record kept on it for each folder level fills it long before a tree of a few hundred levels
// ends.
inline constexpr ULONG_PTR kStackLeft = ULONG_PTR{64} * 1024;

// Levels of a tree that a walk with a search record on the stack for each could not finish in
// kStackLeft; their path, of 600 characters, is long but well inside what the system allows.
// Wine takes time in proportion to a path's depth for each call on it, so that a walk's time
// grows with the square of the depth: deleting a tree of 800 levels took some 20 s.
inline constexpr int kDeepTreeLevels = 300;

// Makes `depth` folders one inside the other below `top`, each named "d", and returns the
// deepest.
inline std::wstring MakeDeepTree(const std::wstring& top, int depth) {
  std::wstring path = top;
  for (int level = 0; level < depth; ++level) {
    path += L"\\d";
    Require(CreateDirectoryW((LR"(\\?\)" + path).c_str(), nullptr), "make a folder of a deep tree");
  }
  return path;
}

// Runs `body` to its end on a thread of its own with no more than kStackLeft of stack below it.
// The rest is taken up first, since Wine gives a thread at least 1 MiB whatever size it asks for.
// Under Wine 8 a body that overflowed the stack was seen to end its thread alone, leaving its
// results unset.
template <class Body>
void RunWithLittleStack(Body body) {
  const auto run = [](void* context) -> DWORD {
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    const auto here = reinterpret_cast<ULONG_PTR>(&low);
    volatile char* const taken = static_cast<char*>(_alloca(here - low - kStackLeft));
    taken[0] = 0;
    (*static_cast<Body*>(context))();
    return 0;
  };
  const HandleHolder thread(CreateThread(nullptr, 0, run, &body, 0, nullptr));
  Require(static_cast<bool>(thread), "start a thread");
  WaitForSingleObject(thread.Get(), INFINITE);
}

}  // namespace orvelline
