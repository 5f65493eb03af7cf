// The situations that the folder walks exist for: a current folder that is not its drive's root,
// and a tree deeper than a thread's stack would hold with a listing on it for each level.
#pragma once

#include <windows.h>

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

// Makes `depth` folders one inside the other below `top`, each named by one letter, and returns
// the deepest.
inline std::wstring MakeDeepTree(const std::wstring& top, int depth) {
  std::wstring path = top;
  for (int level = 0; level < depth; ++level) {
    path += L"\\d";
    Require(CreateDirectoryW((LR"(\\?\)" + path).c_str(), nullptr), "make a folder of a deep tree");
  }
  return path;
}

// A stack that a thread of a host may well have, and that one search record per folder level
// fills long before a tree of a few hundred levels ends.
inline constexpr SIZE_T kHostThreadStack = SIZE_T{256} * 1024;

// Runs `body` to its end on a thread of its own whose stack is kHostThreadStack.
template <class Body>
void RunOnHostSizedStack(Body body) {
  const auto run = [](void* context) -> DWORD {
    (*static_cast<Body*>(context))();
    return 0;
  };
  const HandleHolder thread(CreateThread(nullptr, kHostThreadStack, run, &body,
                                         STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  Require(static_cast<bool>(thread), "start a thread");
  WaitForSingleObject(thread.Get(), INFINITE);
}

}  // namespace orvelline
