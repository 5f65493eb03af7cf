// The one process starter of the library, with elevation through the shell, and the waits that
// go with it.
#pragma once

#include <windows.h>

#include <cstdint>

namespace orvelline {

enum class Wait : int {
  kNone = 0,
  kBlocking = 1,
  // Waits for the program and the thread's queue together, taking the thread's messages off the
  // queue undispatched (TakeMessageLeavingPaint).
  kDrainingMessages = 2,
};

struct RunOptions {
  Wait wait = Wait::kNone;
  bool hidden = false;
  // Null or empty: the caller's current folder.
  const wchar_t* folder = nullptr;
  // The exit code after a wait, or the error of a failure; untouched by a start without a wait,
  // and by an elevated start that the shell handed back no process for.
  DWORD* result = nullptr;
  // Start through the shell's elevation when the caller is no administrator.
  bool elevate = false;
  // Owns the elevation prompt.
  HWND owner = nullptr;
  // Set on the new primary thread before it runs.
  HANDLE token = nullptr;
  // Receives the primary thread, which the caller then owns; null after an elevated start.
  HANDLE* thread = nullptr;
  // Added to the starter's own; with CREATE_SUSPENDED the new thread is left for
  // ResumeThreadById.
  DWORD creationFlags = 0;
  DWORD* processId = nullptr;
  DWORD* threadId = nullptr;
  // Standard output and error of the new process, and its standard input. The process inherits
  // these and no other handle; the caller's handles keep their flags.
  HANDLE output = nullptr;
  HANDLE input = nullptr;
};

// What RunProcess answers when it fails; the result then holds the error.
inline const HANDLE kRunFailed = INVALID_HANDLE_VALUE;
// The result when elevation was asked of a non-administrator while user-account control is off:
// RunProcess then starts nothing and answers null.
inline constexpr DWORD kCannotElevate = static_cast<DWORD>(-2);

// Starts the command line. A line of 32767 characters or more, which CreateProcessW does not take,
// fails with ERROR_FILENAME_EXCED_RANGE. Without a wait the answer is the process handle, which
// the caller closes. After a wait the handle is already closed and the answer only tells success
// apart from kRunFailed and null. A wait cut short by WM_QUIT leaves STILL_ACTIVE as the exit code.
//
// The shell may start an elevated program without handing back its process, when it passes the
// start to a program that is already running. Nothing is then waited for, the result is left as
// it was, and the answer is an event that is already set: the caller closes it like a process
// handle, and a wait on it ends at once. Only when not even that event can be made is the answer
// kRunFailed, with the error, although the program was started.
HANDLE RunProcess(const wchar_t* commandLine, const RunOptions& options = {});

// Whether this process may open the service manager with all access: the administrator test.
bool CanOpenSCManager();
// Whether user-account control is on ("EnableLUA" is 1). Read once, and again when asked.
bool IsUacEnabled(bool reread = false);

// Splits the command line into the program, quoted or up to the first blank, and its
// parameters, and starts it elevated. False without a start for a program of 520 characters or
// more, or an opening quote that is never closed; `result` is then not written.
bool RunElevatedCommandLine(HWND owner, const wchar_t* commandLine, const wchar_t* folder,
                            HANDLE* process, intptr_t* result);
// RunShellExecute with the verb "runas".
bool RunElevated(HWND owner, const wchar_t* program, const wchar_t* parameters,
                 const wchar_t* folder, HANDLE* process, intptr_t* result);
// One ShellExecuteExW. On success `process` (when given) gets the process handle, which is null
// when the shell passed the start to a program already running, and `result` the shell's
// instance value, which tells success above 32; on failure `result` gets the error.
bool RunShellExecute(HWND owner, const wchar_t* verb, const wchar_t* file,
                     const wchar_t* parameters, const wchar_t* folder, HANDLE* process,
                     intptr_t* result);

// Takes the next of the calling thread's messages off its queue, in Unicode, and does not
// dispatch it. Requests to paint are left on the queue: only painting removes one, so a loop that
// took them undispatched would meet the same one for ever, and the thread's own loop paints once
// the wait is over. False when nothing else is waiting.
bool TakeMessageLeavingPaint(MSG& message);
// What wakes a wait that takes messages with TakeMessageLeavingPaint: any new message but a
// request to paint.
inline constexpr DWORD kQueueEventsButPaint =
    QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_HOTKEY | QS_SENDMESSAGE;

// Waits for the process and the thread's queue together, taking the thread's messages with
// TakeMessageLeavingPaint. A click or focus in the caller brings the program's window to the top
// and flashes it. 1 when the process ended or the wait failed; 0 when WM_QUIT ended the wait,
// which is then posted again, to the program's window as well when one was found. A process id of
// 0 is asked of the handle.
int WaitProcessWithMessages(HANDLE process, DWORD processId);

struct MessagePumpContext {
  void* owner;
  // Only this window's messages are taken while it lives; all of the thread's otherwise.
  HWND window;
};
// Dispatches messages, in Unicode, for `milliseconds`, waiting for the queue between them, and
// returns the tick at which it stopped. A WM_QUIT ends it early and is posted again, with its exit
// code, for the caller's own loop.
uint64_t PumpMessagesFor(const MessagePumpContext& context, DWORD milliseconds);

// Resumes a thread left suspended. 0, or the error of the failing step.
DWORD ResumeThreadById(DWORD threadId);

}  // namespace orvelline
