#include "services/process/process_threads.h"

#include <tlhelp32.h>

#include <algorithm>
#include <memory>
#include <new>

#include "core/binding/owner_lock.h"
#include "core/binding/sys_dll.h"
#include "core/memory/owned.h"
#include "core/text/format.h"

namespace orvelline {
namespace {

static_assert(sizeof(PROCESSENTRY32W) == 568);
static_assert(sizeof(THREADENTRY32) == 28);

constexpr DWORD kNoThread = 0xFFFFFFFF;
constexpr wchar_t kWaitAndCloseOwner[] = L"waitAndClose";
// A thread entry is of use when the system filled it at least up to its owner process id.
constexpr DWORD kThreadEntryUsefulSize = 16;
constexpr int kWhereRoom = 300;

// The routine and argument of a thread that must get its token before it may run them.
struct TokenThreadStart {
  LPTHREAD_START_ROUTINE routine;
  void* argument;
  bool tokenSet;
};

DWORD WINAPI StartWithToken(void* parameter) {
  const std::unique_ptr<TokenThreadStart> start(static_cast<TokenThreadStart*>(parameter));
  if (!start->tokenSet) return static_cast<DWORD>(-1);
  return start->routine(start->argument);
}

// Waits for a thread that the caller owns, in slices, and returns its exit code.
int WaitForExitCode(HANDLE thread, DWORD slice) {
  while (WaitForSingleObject(thread, slice) == WAIT_TIMEOUT) {
  }
  DWORD exitCode = 0;
  const int result = GetExitCodeThread(thread, &exitCode) ? static_cast<int>(exitCode) : -1;
  CloseHandle(thread);
  return result;
}

// The kernel library, bound once for the Toolhelp functions, which are looked up at every call.
CSysDll& Toolhelp() {
  static CSysDll kernel("KERNEL32.dll", nullptr);
  return kernel;
}

template <class Function>
Function* FindToolhelp(const char* name) {
  return ProcAs<Function>(Toolhelp().FindProc(name, Report::kSilent));
}

}  // namespace

void ClearProcessList(ProcessList& list) {
  for (ProcessEntry* entry : list) {
    FreeAndNull(&entry->exeName);
    delete entry;
  }
  list.Release();
}

int GetProcessList(ProcessList& list) {
  auto* const snapshot =
      FindToolhelp<decltype(CreateToolhelp32Snapshot)>("CreateToolhelp32Snapshot");
  auto* const first = FindToolhelp<decltype(Process32FirstW)>("Process32FirstW");
  auto* const next = FindToolhelp<decltype(Process32NextW)>("Process32NextW");
  if (!snapshot || !first || !next) return -1;
  ClearProcessList(list);
  const HandleHolder processes(snapshot(TH32CS_SNAPPROCESS, 0));
  if (!processes) return static_cast<int>(GetLastError());
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = first(processes.Get(), &entry); more; more = next(processes.Get(), &entry)) {
    const bool listed = std::any_of(list.begin(), list.end(), [&](const ProcessEntry* known) {
      return known->processId == entry.th32ProcessID;
    });
    if (listed) continue;
    auto* added = new (std::nothrow)
        ProcessEntry{entry.th32ProcessID, StrDupW(entry.szExeFile, kWholeText, Duplicate::kText)};
    if (!added || !list.Append(&added, 1)) {
      // A list with processes missing would pass for the whole system.
      if (added) FreeAndNull(&added->exeName);
      delete added;
      ClearProcessList(list);
      return ERROR_NOT_ENOUGH_MEMORY;
    }
  }
  return 0;
}

int GetProcessThreadIds(DWORD processId, U32Array& list) {
  auto* const snapshot =
      FindToolhelp<decltype(CreateToolhelp32Snapshot)>("CreateToolhelp32Snapshot");
  auto* const first = FindToolhelp<decltype(Thread32First)>("Thread32First");
  auto* const next = FindToolhelp<decltype(Thread32Next)>("Thread32Next");
  if (!snapshot || !first || !next) return -1;
  FreeU32Array(list);
  const HandleHolder threads(snapshot(TH32CS_SNAPTHREAD, processId));
  if (!threads) return list.Count();
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = first(threads.Get(), &entry); more; more = next(threads.Get(), &entry)) {
    if (entry.dwSize >= kThreadEntryUsefulSize && entry.th32OwnerProcessID == processId) {
      const uint32_t id = entry.th32ThreadID;
      if (!list.Append(&id, 1)) {
        FreeU32Array(list);
        return -1;
      }
    }
    entry.dwSize = sizeof entry;
  }
  return list.Count();
}

DWORD GetFirstThreadOfProcess(DWORD processId) {
  U32Array threads;
  const int count = GetProcessThreadIds(processId, threads);
  const DWORD first = count > 0 ? threads[0] : kNoThread;
  FreeU32Array(threads);
  return first;
}

BOOL CALLBACK FindProcessWindowProc(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<ProcessWindowSearch*>(parameter);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId != search->processId) return TRUE;
  search->window = window;
  return FALSE;
}

HWND FindProcessWindow(DWORD processId) {
  if (processId == 0) return nullptr;
  ProcessWindowSearch search{nullptr, processId};
  EnumWindows(FindProcessWindowProc, reinterpret_cast<LPARAM>(&search));
  return search.window;
}

bool IsThreadActive(HANDLE thread) {
  DWORD exitCode = 0;
  return GetExitCodeThread(thread, &exitCode) && exitCode == STILL_ACTIVE;
}

bool WaitAndCloseHandle(HANDLE* variable, DWORD timeout) {
  if (!*variable) return true;
  if (WaitForSingleObject(*variable, timeout) != WAIT_OBJECT_0) return false;
  CloseHandle(std::exchange(*variable, nullptr));
  return true;
}

bool CloseFinishedThread(HANDLE* variable) {
  if (!*variable) return true;
  if (IsThreadActive(*variable)) return false;
  return WaitAndCloseHandle(variable, 0);
}

int RunThread(LPTHREAD_START_ROUTINE routine, void* argument, HANDLE token, HANDLE* threadOut,
              DWORD slice) {
  if (threadOut) *threadOut = nullptr;
  if (!token) {
    const HANDLE thread = CreateThread(nullptr, 0, routine, argument, 0, nullptr);
    if (!thread) return -1;
    if (threadOut) {
      *threadOut = thread;
      return 0;
    }
    return WaitForExitCode(thread, slice);
  }
  // The thread starts suspended in a trampoline that runs the routine only once the token is set.
  auto* start = new (std::nothrow) TokenThreadStart{routine, argument, false};
  if (!start) return -1;
  const HANDLE thread = CreateThread(nullptr, 0, StartWithToken, start, CREATE_SUSPENDED, nullptr);
  if (!thread) {
    delete start;
    return -1;
  }
  start->tokenSet = SetThreadToken(const_cast<HANDLE*>(&thread), token) != FALSE;
  const bool tokenSet = start->tokenSet;
  ResumeThread(thread);
  if (!tokenSet) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return -1;
  }
  if (threadOut) {
    *threadOut = thread;
    return 0;
  }
  return WaitForExitCode(thread, slice);
}

DWORD WaitWithCallback(const wchar_t* file, int line, WaitCallback callback, void* context,
                       HANDLE handle, DWORD timeout, uintptr_t extra) {
  if (timeout != 0) {
    const DWORD result = WaitForSingleObject(handle, timeout);
    if (result != WAIT_TIMEOUT) return result;
  }
  if (!callback) return WAIT_TIMEOUT;
  wchar_t where[kWhereRoom];
  FormatBuf(where, kWhereRoom, L"%s:%d", file, line);
  return callback(context, where, handle, extra);
}

bool waitAndClose(HANDLE* variable, cOwnerLock& lock, DWORD timeout) {
  HANDLE waitedFor = nullptr;
  DWORD threadId = kNoThread;
  // Not inheritable: a program that another thread starts meanwhile must not get the thread.
  HandleHolder duplicate;
  {
    const cOwnerLock::Guard guard(lock, kWaitAndCloseOwner);
    if (!*variable) return true;
    waitedFor = *variable;
    threadId = CallGetThreadId(waitedFor);
    // A thread that waited for itself would never see the end.
    if (threadId == GetCurrentThreadId()) return false;
    if (!DuplicateHandle(GetCurrentProcess(), waitedFor, GetCurrentProcess(), duplicate.Put(), 0,
                         FALSE, DUPLICATE_SAME_ACCESS)) {
      return false;
    }
  }
  if (WaitForSingleObject(duplicate.Get(), timeout) != WAIT_OBJECT_0) return false;
  const cOwnerLock::Guard guard(lock, kWaitAndCloseOwner);
  // Another caller may have closed the handle meanwhile and stored a newer thread's, which may
  // even have the same value. While the duplicate lives, no other thread can have this one's id.
  if (*variable == waitedFor && CallGetThreadId(*variable) == threadId) {
    CloseHandle(std::exchange(*variable, nullptr));
  }
  return true;
}

DWORD CallGetThreadId(HANDLE thread) {
  using GetThreadIdFunction = DWORD WINAPI(HANDLE);
  static auto* const getThreadId =
      ProcAs<GetThreadIdFunction>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadId"));
  return getThreadId ? getThreadId(thread) : kNoThread;
}

bool ReleaseNamedSemaphore(const wchar_t* name, int, LONG* previousCount) {
  const HandleHolder semaphore(OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, name));
  if (!semaphore) return false;
  return ReleaseSemaphore(semaphore.Get(), 1, previousCount) != FALSE;
}

bool CloseAppWindow(const wchar_t* windowClass, const wchar_t* title) {
  HWND window = FindWindowW(windowClass, title);
  if (!window) return false;
  const struct {
    UINT message;
    LPARAM lParam;
  } requests[] = {{WM_CLOSE, 0}, {WM_QUIT, 0}, {WM_QUERYENDSESSION, ENDSESSION_LOGOFF}};
  for (const auto& request : requests) {
    PostMessageW(window, request.message, 0, request.lParam);
    window = FindWindowW(windowClass, title);
    if (!window) return true;
  }
  using EndTaskFunction = BOOL WINAPI(HWND, BOOL, BOOL);
  static CSysDll user("user32.dll", "EndTask");
  if (user.getLastError() != CDll::kBound) return false;
  ProcAs<EndTaskFunction>(user.getProc())(window, FALSE, TRUE);
  return !FindWindowW(windowClass, title);
}

}  // namespace orvelline
