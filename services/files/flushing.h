// Flushing that a caller need not wait for longer than it wants, and closing a handle later.
#pragma once

#include <windows.h>

namespace orvelline {

// The record that DelayedCloseThread receives and frees.
struct DelayedClose {
  DWORD delayMs;
  HANDLE handle;
};

// A thread procedure: flushes the file handle given as its argument. The result of
// FlushFileBuffers.
DWORD WINAPI FlushFile(void* file);

// Flushes the file on a thread of its own and waits at most `timeoutMs` for it. The flush's
// result (1 flushed, 0 failed) when it ended in time; otherwise the wait's result (WAIT_TIMEOUT or
// WAIT_FAILED), and the thread goes on flushing, so the caller must keep the handle open. The
// thread keeps this module loaded until it ends. 0xFFFFFFFF when no thread could be started.
DWORD FlushFileWithTimeout(HANDLE file, DWORD timeoutMs);

// Opens the file write-through and flushes it. 1 when both worked, 0 otherwise.
int FlushFileByName(const wchar_t* path);

// Closes the handle after `delayMs` on a thread of its own, which keeps this module loaded until
// it ends, or, when no thread can be started, in the calling thread after the delay. From then on
// the handle belongs to that thread. 1, or 0 when there was no memory for the arrangement (the
// handle is then still the caller's).
int CloseHandleDelayed(DWORD delayMs, HANDLE handle);

// A thread procedure: sleeps for the record's delay, closes its handle and frees the record
// (allocated with new). 0, or 0xFFFFFFFF for a null record.
DWORD WINAPI DelayedCloseThread(void* record);

}  // namespace orvelline
