#include "services/process/non_elevated.h"

#include "core/memory/owned.h"
#include "core/text/wide_string.h"
#include "services/process/access_tokens.h"
#include "services/process/command_line.h"
#include "services/process/process_starter.h"
#include "services/system/windows_version.h"

namespace orvelline {
namespace {

// The escaped form back to a plain command line: a backslash before a quote is dropped and the
// quote kept as it is; any other single quote becomes a double quote.
cWCS Unescape(const wchar_t* commandLine) {
  cWCS plain;
  for (const wchar_t* c = commandLine; *c; ++c) {
    if (*c == L'\\' && (c[1] == L'"' || c[1] == L'\'')) {
      plain.Append(*++c);
      continue;
    }
    plain.Append(*c == L'\'' ? L'"' : *c);
  }
  return plain;
}

// "<system folder>\schtasks.exe" and the words of the command; never a program of that name from
// the current folder or the path.
bool TaskCommand(cWCS& line, const wchar_t* words) {
  cWCS program;
  if (!GetWindowsFolderPath(program, WindowsFolder::kSystem, L"schtasks.exe")) return false;
  line.Assign(L"");
  AppendArgument(line, program.Text(), Quotes::kAlways);
  line.Append(L' ');
  line.Append(words);
  return true;
}

// One SCHTASKS command and the waits for it.
class TaskSteps {
 public:
  TaskSteps(const wchar_t* name, DWORD timeoutMs) : taskName(name), timeout(timeoutMs) {}

  // Starts the command hidden and waits. True when it was started and ended within the time-out.
  bool Run(const cWCS& line, HANDLE token, DWORD* exitCode, bool retryFirstWait = false) {
    RunOptions options;
    options.hidden = true;
    options.token = token;
    const HandleHolder process(RunProcess(line.Text(), options));
    if (!process) return false;
    bool ended = WaitForSingleObject(process.Get(), timeout) == WAIT_OBJECT_0;
    if (!ended && retryFirstWait) {
      ended = WaitForSingleObject(process.Get(), timeout) == WAIT_OBJECT_0;
      // A system that needed a second wait gets twice as long from now on.
      if (ended) timeout *= 2;
    }
    if (ended && exitCode) GetExitCodeProcess(process.Get(), exitCode);
    return ended;
  }

  bool Delete(HANDLE token, bool first) {
    cWCS line;
    if (!TaskCommand(line, L"/Delete /TN")) return false;
    AppendArgument(line, taskName);
    line.Append(L" /F");
    return Run(line, token, nullptr, first);
  }

  const wchar_t* taskName;
  DWORD timeout;
};

// `commandLine` is plain: the task runs it, or the program gets it, exactly as it is.
bool RunThroughTask(const wchar_t* commandLine, const wchar_t* taskName, DWORD timeoutMs,
                    DWORD* exitCode, HANDLE token) {
  TaskSteps steps(taskName ? taskName : kDefaultTaskName, timeoutMs);
  steps.Delete(token, true);

  cWCS create;
  if (TaskCommand(create, L"/Create /SC MONTHLY /TN")) {
    AppendArgument(create, steps.taskName);
    create.Append(L" /TR");
    AppendArgument(create, commandLine);
    create.Append(L" /F");
    steps.Run(create, token, nullptr);
  }

  bool ran = false;
  cWCS run;
  // Before Windows 7 there is no /I, and the two blanks stay.
  if (TaskCommand(run, IsWindows7OrLater() ? L"/Run /I /TN" : L"/Run  /TN")) {
    AppendArgument(run, steps.taskName);
    ran = steps.Run(run, nullptr, exitCode);
  }

  steps.Delete(nullptr, false);
  return ran;
}

bool RunPlainCommand(const wchar_t* commandLine, const wchar_t* taskName, DWORD timeoutMs,
                     DWORD* exitCode, HANDLE token) {
  if (IsVistaOrLater() && !IsLimitedToken()) {
    return RunThroughTask(commandLine, taskName, timeoutMs, exitCode, token);
  }
  const HandleHolder process(RunProcess(commandLine));
  return static_cast<bool>(process);
}

}  // namespace

bool RunNonElevated(const wchar_t* program, const wchar_t* parameters, const wchar_t* taskName,
                    DWORD timeoutMs, DWORD* exitCode, HANDLE token) {
  if (!program) return false;
  // The parameters are already a command line's words and go on unchanged; only the program's
  // path is quoted.
  cWCS commandLine;
  AppendArgument(commandLine, program, Quotes::kAlways);
  if (parameters && parameters[0]) {
    commandLine.Append(L' ');
    commandLine.Append(parameters);
  }
  return RunPlainCommand(commandLine.Text(), taskName, timeoutMs, exitCode, token);
}

bool RunNonElevatedCommand(const wchar_t* commandLine, const wchar_t* taskName, DWORD timeoutMs,
                           DWORD* exitCode, HANDLE token) {
  if (!commandLine) return false;
  return RunPlainCommand(Unescape(commandLine).Text(), taskName, timeoutMs, exitCode, token);
}

}  // namespace orvelline
