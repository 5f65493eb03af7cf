// The elevation of the process's token, and impersonation tokens of the calling thread or of a
// named-pipe client.
#pragma once

#include <windows.h>

namespace orvelline {

// The elevation type when it cannot be had: before Vista, or without the token or its record.
inline constexpr int kNoElevationType = -1;

// Asks GetVersionExA: the NT family, major version 6 or more.
bool QueryVistaOrLater();
// The same, asked once.
bool IsVistaOrLater();
// TokenElevationTypeDefault (1), Full (2) or Limited (3) of the process's token, or
// kNoElevationType.
int GetTokenElevationType();
// Whether the process's token is a limited one. The type is asked on the first call and when
// `fetchAgain` is set; other calls answer from the type last asked.
bool IsLimitedToken(bool fetchAgain = false);

// What a worker thread is given to open a thread's token with.
struct ThreadTokenRequest {
  HANDLE thread;
  DWORD desiredAccess;
  DWORD openAsSelf;
  HANDLE* token;
  DWORD error;
  int result;
  // Kept for the caller; the worker does not read them.
  void* first;
  void* second;
};

// OpenThreadToken on a thread of its own, which impersonates nobody. False when the thread
// cannot run, or with the worker's error as the calling thread's last error.
bool OpenThreadTokenOnThread(HANDLE thread, DWORD desiredAccess, bool openAsSelf, HANDLE* token,
                             void* first = nullptr, void* second = nullptr);
// The worker's body: the request's result and, on failure, its error. Returns 0.
DWORD WINAPI OpenThreadTokenThread(void* request);

// A new impersonation token (MAXIMUM_ALLOWED) of the calling thread's own token, which the
// caller closes; null when the thread impersonates nobody or on any failure. The two values go
// to OpenThreadTokenOnThread.
HANDLE GetThreadImpersonationToken(void* first = nullptr, void* second = nullptr);
// The same for the client of a named pipe, taken while the thread impersonates it. Should the
// thread fail to stop impersonating, the token is closed, null is returned, and the thread is
// left impersonating the client: callers must not go on running other work on it.
HANDLE GetPipeClientToken(HANDLE pipe);

}  // namespace orvelline
