// Lists of processes and threads, the window of another process, waits on threads, and closing
// another program's window.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/memory/array.h"
#include "core/text/bounded_text.h"

namespace orvelline {

struct cOwnerLock;

// One process of a list; the list owns the name, a StrDupW copy.
struct ProcessEntry {
  DWORD processId;
  wchar_t* exeName;
};
using ProcessList = PtrArray<ProcessEntry>;

// Frees every entry and empties the list.
void ClearProcessList(ProcessList& list);

// Fills the list with every process of the system, each id once. 0 on success; the error of a
// failed snapshot, or ERROR_NOT_ENOUGH_MEMORY when an entry cannot be stored, with the list empty;
// -1 when the functions cannot be bound, with the list as it was.
int GetProcessList(ProcessList& list);
// Fills the list with the thread ids of one process and returns their number; -1 when the
// functions cannot be bound, with the list as it was, and when an id cannot be stored, with the
// list empty.
int GetProcessThreadIds(DWORD processId, U32Array& list);
// The first thread that the system lists for the process, or 0xFFFFFFFF when it lists none.
DWORD GetFirstThreadOfProcess(DWORD processId);

struct ProcessWindowSearch {
  HWND window;
  DWORD processId;
};

// The first top-level window of the process, visible or not; null for process id 0 or none.
HWND FindProcessWindow(DWORD processId);
// The EnumWindows callback of FindProcessWindow; `search` points to a ProcessWindowSearch.
BOOL CALLBACK FindProcessWindowProc(HWND window, LPARAM search);

// Whether the thread still runs.
bool IsThreadActive(HANDLE thread);
// True at once for a null variable. Otherwise waits up to `timeout` ms for the handle; when it is
// signalled, closes it, sets the variable to null and answers true.
bool WaitAndCloseHandle(HANDLE* variable, DWORD timeout);
// Closes the thread when it has ended. True when the variable is or became null.
bool CloseFinishedThread(HANDLE* variable);
// WaitAndCloseHandle for a thread-handle variable that other threads share under `lock`. The wait
// happens outside the lock, on a duplicate. True when the variable was null or the thread has
// ended; the handle is then closed and the variable cleared, unless another thread stored a
// different handle there meanwhile, which is left alone. False on time-out, when the handle is the
// calling thread's own, or when it cannot be duplicated; the variable then stays as it was.
bool waitAndClose(HANDLE* variable, cOwnerLock& lock, DWORD timeout);

// Runs `routine` on a new thread, under `token` when given. With a thread out, hands the thread to
// the caller and returns 0. Without, waits for the thread in slices of `slice` ms and returns its
// exit code. -1 when the thread cannot be created, or cannot be given the token: the routine then
// never runs.
int RunThread(LPTHREAD_START_ROUTINE routine, void* argument, HANDLE token, HANDLE* threadOut,
              DWORD slice);

// Told of a wait that timed out, with "<file>:<line>" of the caller; its answer is the wait's.
using WaitCallback = DWORD (*)(void* context, const wchar_t* where, HANDLE handle, uintptr_t extra);
// Waits up to `timeout` ms (0: not at all). A wait that ended otherwise than by time-out gives its
// result; a time-out goes to the callback, or gives WAIT_TIMEOUT without one.
DWORD WaitWithCallback(const wchar_t* file, int line, WaitCallback callback, void* context,
                       HANDLE handle, DWORD timeout, uintptr_t extra);

// GetThreadId where the system has it, else 0xFFFFFFFF.
DWORD CallGetThreadId(HANDLE thread);

// Releases the named semaphore by one. False when it cannot be opened. The second argument is not
// used.
bool ReleaseNamedSemaphore(const wchar_t* name, int unused, LONG* previousCount);

// Asks the top-level window of that class and title (either may be null) ever more firmly to close:
// WM_CLOSE, WM_QUIT, WM_QUERYENDSESSION, then EndTask. Looks after each step, without waiting, and
// answers whether none is left; false when there was none to begin with.
bool CloseAppWindow(const wchar_t* windowClass, const wchar_t* title);

}  // namespace orvelline
