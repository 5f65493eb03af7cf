#include "shellext/launch/launchers.h"

#include "core/text/wide_string.h"
#include "services/language/resource_strings.h"
#include "services/process/process_starter.h"
#include "shellext/launch/command_line.h"

namespace orvelline {
namespace {

constexpr wchar_t kCaption[] = L"Orvelline Shell Extension";
constexpr int kProgramLine = 1300;

}  // namespace

void ShowLauncherError(const wchar_t* text) {
  ShowMessageBox(nullptr, text, kCaption, MB_ICONERROR);
}

void ShowStartError(DWORD error, const wchar_t* commandLine) {
  cWCSF text;
  text.Format(L"Error %d in starting process\nCommand line:\n>%s", static_cast<int>(error),
              commandLine ? commandLine : L"");
  ShowLauncherError(text.Text());
}

HRESULT RunCommandLine(const wchar_t* commandLine) {
  DWORD error = 0;
  HANDLE process = RunProcess(commandLine, {.result = &error});
  if (process != kRunFailed) {
    if (process) CloseHandle(process);
    return S_OK;
  }
  if (error == ERROR_ELEVATION_REQUIRED) {
    error = 0;
    process = RunProcess(commandLine, {.result = &error, .elevate = true});
    if (process != kRunFailed) {
      if (process) CloseHandle(process);
      return error == kCannotElevate ? kCannotElevateResult : S_OK;
    }
  }
  if (error == ERROR_CANCELLED) return kNotStarted;
  ShowStartError(error, commandLine);
  return kNotStarted;
}

int RunProgram(bool wait, const wchar_t* program, const wchar_t* a1, const wchar_t* a2,
               const wchar_t* a3, const wchar_t* a4) {
  wchar_t buffer[kProgramLine];
  cCommandLine line(buffer, kProgramLine, program);
  for (const wchar_t* argument : {a1, a2, a3, a4}) {
    if (!argument) break;
    line.Arg(argument);
  }
  if (!line.IsComplete()) return kNotStarted;
  if (!wait) return RunCommandLine(line.Text());
  DWORD exitCode = static_cast<DWORD>(kNotStarted);
  if (RunProcess(line.Text(), {.wait = Wait::kBlocking, .result = &exitCode}) == kRunFailed) {
    return kNotStarted;
  }
  return static_cast<int>(exitCode);
}

}  // namespace orvelline
