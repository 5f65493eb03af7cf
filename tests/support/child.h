// Starting the stand-in child program (stand_ins/child) and making sure that it ends.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "core/memory/owned.h"
#include "tests/support/scratch.h"

namespace orvelline {

// The command line that starts the child with these arguments.
inline std::wstring ChildCommand(std::wstring_view arguments) {
  return L'"' + BuiltFile(L"child.exe") + L"\" " + std::wstring(arguments);
}

// Ends a process at the end of the scope unless it has ended by itself.
class EndsProcess {
 public:
  explicit EndsProcess(DWORD processId)
      : process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId)) {}
  ~EndsProcess() {
    if (process) {
      TerminateProcess(process.Get(), 99);
      WaitForSingleObject(process.Get(), 5000);
    }
  }
  EndsProcess(const EndsProcess&) = delete;
  EndsProcess& operator=(const EndsProcess&) = delete;

  // Whether it ends within the time.
  bool Ends(DWORD milliseconds) const {
    return WaitForSingleObject(process.Get(), milliseconds) == WAIT_OBJECT_0;
  }

 private:
  HandleHolder process;
};

}  // namespace orvelline
