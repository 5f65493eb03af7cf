#include "shellext/launch/launchers.h"

#include "core/text/format.h"
#include "services/language/resource_strings.h"
#include "services/process/process_starter.h"
#include "shellext/launch/command_line.h"

namespace orvelline {
namespace {

constexpr int kProgramLineChars = 1300;
constexpr wchar_t kLauncherCaption[] = L"Orvelline Shell Extension";

// Closes what a start without a wait hands back; true when a process was started.
bool Started(HANDLE process) {
  if (process == kRunFailed || !process) return false;
  CloseHandle(process);
  return true;
}

}  // namespace

int RunCommandLine(const wchar_t* commandLine) {
  DWORD error = 0;
  if (Started(RunProcess(commandLine, {.result = &error}))) return 0;
  if (error == ERROR_ELEVATION_REQUIRED) {
    error = 0;
    const HANDLE elevated = RunProcess(commandLine, {.result = &error, .elevate = true});
    if (elevated != kRunFailed) {
      Started(elevated);
      return static_cast<int>(error);
    }
  }
  if (error == ERROR_CANCELLED) return kNotStarted;
  wchar_t text[kProgramLineChars + 100];
  FormatBuf(text, static_cast<int>(std::size(text)), L"Error %d in starting process\nCommand line:\n>%s",
            static_cast<int>(error), commandLine);
  ShowMessageBox(nullptr, text, kLauncherCaption, MB_ICONERROR);
  return kNotStarted;
}

int RunProgram(bool wait, const wchar_t* program, const wchar_t* a1, const wchar_t* a2,
               const wchar_t* a3, const wchar_t* a4) {
  wchar_t line[kProgramLineChars] = {};
  if (!AppendArg(line, kProgramLineChars, program)) return kNotStarted;
  for (const wchar_t* argument : {a1, a2, a3, a4}) {
    if (!argument) break;
    if (!AppendArg(line, kProgramLineChars, argument)) return kNotStarted;
  }
  if (!wait) return RunCommandLine(line);
  DWORD exitCode = 0;
  // A failed start leaves its Windows error in the result, which must not pass for an exit code.
  const HANDLE ended = RunProcess(line, {.wait = Wait::kBlocking, .result = &exitCode});
  if (ended == kRunFailed || !ended) return kNotStarted;
  return static_cast<int>(exitCode);
}

}  // namespace orvelline
