// Running a program of the build's to its end and reading what it wrote.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace orvelline {

struct ProgramRun {
  bool ended = false;  // false: it was still running at the limit, and was ended
  DWORD exitCode = 0;
  std::string output;  // its output and error output together
};

// Runs `commandLine` with these variables added to the environment, for at most `milliseconds`.
ProgramRun RunProgram(const std::wstring& commandLine,
                      const std::vector<std::pair<std::wstring, std::wstring>>& variables,
                      DWORD milliseconds);

}  // namespace orvelline
