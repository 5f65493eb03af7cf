// Running a program with its output captured, and a PowerShell command through it.
#pragma once

#include <windows.h>

#include "core/memory/array.h"
#include "core/text/wide_string.h"
#include "services/process/process_starter.h"

namespace orvelline {

// A pipe whose read end never blocks a read (PIPE_NOWAIT). Neither end is inheritable: RunProcess
// hands the write end to the one program that is to write into it. `bufferSize` 0 is the system's
// default. False, with the error of the failing step, and no handles left open.
bool CreateNoWaitPipe(HANDLE* readEnd, HANDLE* writeEnd, DWORD* error = nullptr,
                      DWORD bufferSize = 0);

// RunProcessCaptureOutput's answers.
enum CaptureResult : int {
  kCaptured = 1,             // The program ran to its end; the result holds its exit code.
  kCaptureNotStarted = 0,    // RunProcess started nothing and answered null.
  kCaptureStartFailed = -1,  // RunProcess failed; the result holds its error.
  kCaptureNeedsWait = -2,    // No wait, or elevation, was asked: the result is ERROR_BAD_COMMAND.
  kCaptureNoOutputPipe = -3,
  kCaptureNoInputPipe = -4,
  kCaptureInputNotFed = -5,  // The input could not be handed over; the result holds the error.
  kCaptureOutputLost = -6,   // The program ran, but wrote more than an array holds (2 GiB).
};

// Starts the command line directly with `options` and collects all that it writes to standard
// output and error into `output`, which keeps its earlier content unless the program ran. The
// options' own output and input handles are not used, and their wait decides only whether the
// thread's messages are taken off its queue meanwhile (Wait::kDrainingMessages), undispatched and
// leaving requests to paint (TakeMessageLeavingPaint); a WM_QUIT among them is posted again, with
// its exit code, once the program has ended.
//
// The input is fed to the program while its output is read, so neither side can block the
// other however large they are, and the program sees the end of its input once it has read it
// all. Reading ends when the program has ended and its pipe is empty, even when a program that
// it started still holds the pipe.
int RunProcessCaptureOutput(ByteArray& output, const wchar_t* commandLine,
                            const RunOptions& options, const void* input = nullptr,
                            DWORD inputSize = 0);

// The path of the system's powershell.exe, looked for in the system folder only, never in the
// current one. The path is kept for the process and checked again on each call; `searchAgain`
// looks afresh. `path` may be null.
bool FindPowerShell(cWCS* path, bool searchAgain = false);

// Runs PowerShell hidden with the command as the one argument behind -Command, exactly as given,
// and waits for it. 0 when it ran (also for an empty command, which runs nothing); 2
// (ERROR_FILE_NOT_FOUND) without PowerShell; otherwise the error of the start. `result` (may be
// null) gets the exit code, or the error.
DWORD RunPowerShellCommand(ByteArray& output, const wchar_t* command, DWORD* result = nullptr);

}  // namespace orvelline
