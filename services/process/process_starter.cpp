#include "services/process/process_starter.h"

#include <shellapi.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "core/binding/sys_dll.h"
#include "core/memory/array.h"
#include "core/memory/owned.h"
#include "core/text/code_page.h"
#include "core/text/wide_string.h"
#include "services/language/time_values.h"
#include "services/process/process_threads.h"
#include "services/system/registry.h"
#include "services/ui/window_controls.h"

namespace orvelline {
namespace {

constexpr int kProgramRoom = 520;
// CreateProcessW's longest command line, its terminator included.
constexpr int kCommandLineRoom = 32767;
constexpr UINT kFlashCount = 3;
constexpr DWORD kFlashRateMs = 300;
constexpr wchar_t kPolicyKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

// The records as the shell and the kernel read them.
static_assert(sizeof(SHELLEXECUTEINFOW) == 112);
static_assert(sizeof(STARTUPINFOW) == 104);
static_assert(sizeof(STARTUPINFOEXW) == 112);
static_assert(sizeof(FLASHWINFO) == 32);

// -2 until the first read, then the stored value, or -1 when it could not be read.
int g_uacEnabled = -2;

// The program part of a command line and where its parameters begin (null for none).
bool SplitCommandLine(const wchar_t* line, wchar_t (&program)[kProgramRoom],
                      const wchar_t*& parameters) {
  const wchar_t* start = line;
  const wchar_t* end = nullptr;
  if (*start == L'"') {
    ++start;
    end = wcschr(start, L'"');
    if (!end) return false;
  } else {
    end = start + wcscspn(start, L" ");
  }
  if (end - start >= kProgramRoom) return false;
  std::copy(start, end, program);
  program[end - start] = 0;
  const wchar_t* rest = *end ? end + 1 : end;
  while (*rest == L' ') ++rest;
  parameters = *rest ? rest : nullptr;
  return true;
}

// The standard handles that a child is to inherit, and nothing else of the host: each goes to the
// child through a duplicate that only this start may hand on, so the caller's own handles keep
// their flags and a program that another thread starts meanwhile inherits none of them.
class InheritedHandles {
 public:
  InheritedHandles() = default;
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;
  ~InheritedHandles() {
    if (list) DeleteProcThreadAttributeList(list);
  }

  // The child's handle for `handle`: an inheritable duplicate, or the value itself where there is
  // nothing to duplicate. False with the last error when it cannot be duplicated.
  bool Add(HANDLE handle, HANDLE& childHandle) {
    childHandle = handle;
    if (!handle || handle == INVALID_HANDLE_VALUE) return true;
    for (int i = 0; i < count; ++i) {
      if (originals[i] == handle) {
        childHandle = duplicates[i].Get();
        return true;
      }
    }
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), duplicates[count].Put(),
                         0, TRUE, DUPLICATE_SAME_ACCESS)) {
      return false;
    }
    originals[count] = handle;
    childHandle = duplicates[count].Get();
    values[count++] = childHandle;
    return true;
  }

  bool IsEmpty() const { return count == 0; }

  // Makes the list that names exactly the duplicates. False with the last error.
  bool Attach(STARTUPINFOEXW& startup) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    listRoom.reset(AllocBytes(static_cast<int>(size), Fill::kZeros));
    if (!listRoom) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    auto* made = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listRoom.get());
    if (!InitializeProcThreadAttributeList(made, 1, 0, &size)) return false;
    list = made;
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, values,
                                   count * sizeof(HANDLE), nullptr, nullptr)) {
      return false;
    }
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = list;
    return true;
  }

 private:
  static constexpr int kMost = 2;
  HANDLE originals[kMost] = {};
  HandleHolder duplicates[kMost];
  HANDLE values[kMost] = {};
  int count = 0;
  std::unique_ptr<uint8_t[]> listRoom;
  LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
};

// Starts the command line as the caller's own user; the thread and ids go where asked.
HANDLE StartDirectly(const wchar_t* commandLine, const RunOptions& options, const wchar_t* folder,
                     DWORD& result, DWORD& processId) {
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup.StartupInfo;
  startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
  startup.StartupInfo.wShowWindow = options.hidden ? SW_HIDE : SW_SHOW;
  DWORD flags =
      (IsWindows9xFamily() ? CREATE_NEW_CONSOLE : CREATE_SHARED_WOW_VDM) | options.creationFlags;
  InheritedHandles inherited;
  if (options.output || options.input) {
    startup.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
    if (!inherited.Add(options.output, startup.StartupInfo.hStdOutput) ||
        !inherited.Add(options.input, startup.StartupInfo.hStdInput) ||
        (!inherited.IsEmpty() && !inherited.Attach(startup))) {
      result = GetLastError();
      return kRunFailed;
    }
    startup.StartupInfo.hStdError = startup.StartupInfo.hStdOutput;
    if (!inherited.IsEmpty()) flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  if (options.token) flags |= CREATE_SUSPENDED;

  cWCS line(commandLine);  // CreateProcessW may write into its command line.
  if (line.Length() >= kCommandLineRoom) {
    result = ERROR_FILENAME_EXCED_RANGE;
    return kRunFailed;
  }
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, line.Data(), nullptr, nullptr, !inherited.IsEmpty(), flags, nullptr,
                      folder, &startup.StartupInfo, &started)) {
    result = GetLastError();
    return kRunFailed;
  }
  HandleHolder process(started.hProcess);
  HandleHolder thread(started.hThread);
  if (options.token) {
    if (!SetThreadToken(&started.hThread, options.token)) {
      result = GetLastError();
      // Left suspended it would never end; it has run no code of its own yet.
      TerminateProcess(process.Get(), result);
      return kRunFailed;
    }
    if (!(options.creationFlags & CREATE_SUSPENDED)) ResumeThread(thread.Get());
  }
  processId = started.dwProcessId;
  if (options.processId) *options.processId = started.dwProcessId;
  if (options.threadId) *options.threadId = started.dwThreadId;
  if (options.thread) *options.thread = thread.Detach();
  return process.Detach();
}

// The program's window, brought to the top and flashed so that the user sees what is waited for.
HWND ShowWaitedForWindow(DWORD processId) {
  const HWND window = FindProcessWindow(processId);
  if (!window) return nullptr;
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
  FLASHWINFO flash{sizeof flash, window, FLASHW_ALL, kFlashCount, kFlashRateMs};
  FlashWindowEx(&flash);
  return window;
}

// The answer for a program that the shell started without handing back its process: null would
// say that nothing started. An event that is already set tells the start apart, and a caller
// that closes it or waits on it does so as on a process that has ended.
HANDLE StartedWithoutProcess(Wait wait, DWORD& result) {
  const HANDLE started = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  if (!started) {
    result = GetLastError();
    return kRunFailed;
  }
  // After a wait the answer is a handle already closed, as it is for a process.
  if (wait != Wait::kNone) CloseHandle(started);
  return started;
}

}  // namespace

HANDLE RunProcess(const wchar_t* commandLine, const RunOptions& options) {
  const wchar_t* folder = options.folder && *options.folder ? options.folder : nullptr;
  if (options.thread) *options.thread = nullptr;
  DWORD unwanted = 0;
  DWORD& result = options.result ? *options.result : unwanted;

  HANDLE process = nullptr;
  DWORD processId = 0;
  if (options.elevate && !CanOpenSCManager()) {
    if (!IsUacEnabled()) {
      result = kCannotElevate;
      return nullptr;
    }
    intptr_t error = -1;
    if (!RunElevatedCommandLine(options.owner, commandLine, folder, &process, &error)) {
      result = static_cast<DWORD>(error);
      return kRunFailed;
    }
    if (!process) return StartedWithoutProcess(options.wait, result);
  } else {
    process = StartDirectly(commandLine, options, folder, result, processId);
    if (process == kRunFailed) return kRunFailed;
  }

  if (options.wait == Wait::kNone) return process;
  if (options.wait == Wait::kDrainingMessages) {
    WaitProcessWithMessages(process, processId);
  } else {
    WaitForSingleObject(process, INFINITE);
  }
  GetExitCodeProcess(process, &result);
  CloseHandle(process);
  return process;
}

bool CanOpenSCManager() {
  static const bool isNt = !IsWindows9xFamily();
  if (!isNt) return true;
  cAdvAPI advanced;
  if (!advanced.Load(SearchOrder::kStandard, "advapi32.dll", "OpenSCManagerW", Report::kSilent)) {
    return false;
  }
  advanced.scManager =
      ProcAs<decltype(OpenSCManagerW)>(advanced.getProc())(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!advanced.scManager) return false;
  if (const FARPROC close = advanced.FindProc("CloseServiceHandle", Report::kSilent)) {
    ProcAs<decltype(CloseServiceHandle)>(close)(advanced.scManager);
  }
  advanced.scManager = nullptr;
  return true;
}

bool IsUacEnabled(bool reread) {
  if (g_uacEnabled == -2 || reread) {
    DWORD value = 0;
    DWORD size = sizeof value;
    g_uacEnabled = RegReadValueOpts(HKEY_LOCAL_MACHINE, kPolicyKey, L"EnableLUA", 0, nullptr,
                                    &value, &size) == ERROR_SUCCESS
                       ? static_cast<int>(value)
                       : -1;
  }
  return g_uacEnabled == 1;
}

bool RunElevatedCommandLine(HWND owner, const wchar_t* commandLine, const wchar_t* folder,
                            HANDLE* process, intptr_t* result) {
  wchar_t program[kProgramRoom];
  const wchar_t* parameters = nullptr;
  if (!SplitCommandLine(commandLine, program, parameters)) return false;
  return RunElevated(owner, program, parameters, folder, process, result);
}

bool RunElevated(HWND owner, const wchar_t* program, const wchar_t* parameters,
                 const wchar_t* folder, HANDLE* process, intptr_t* result) {
  return RunShellExecute(owner, L"runas", program, parameters, folder, process, result);
}

bool RunShellExecute(HWND owner, const wchar_t* verb, const wchar_t* file,
                     const wchar_t* parameters, const wchar_t* folder, HANDLE* process,
                     intptr_t* result) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = process ? SEE_MASK_NOCLOSEPROCESS : 0;
  info.hwnd = owner;
  info.lpVerb = verb;
  info.lpFile = file;
  info.lpParameters = parameters;
  info.lpDirectory = folder;
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) {
    if (result) *result = static_cast<intptr_t>(GetLastError());
    return false;
  }
  if (process) *process = info.hProcess;
  const auto instance = reinterpret_cast<intptr_t>(info.hInstApp);
  if (result) *result = instance;
  return instance > 32;
}

bool TakeMessageLeavingPaint(MSG& message) {
  return PeekMessageW(&message, nullptr, 0, WM_PAINT - 1, PM_REMOVE) ||
         PeekMessageW(&message, nullptr, WM_PAINT + 1, UINT_MAX, PM_REMOVE);
}

int WaitProcessWithMessages(HANDLE process, DWORD processId) {
  if (processId == 0) processId = GetProcessId(process);
  HWND programWindow = nullptr;
  for (;;) {
    bool clicked = false;
    MSG message;
    // The caller's messages are taken off its queue and dropped: it is not to react while the
    // program runs, only to notice that the user wants it.
    while (TakeMessageLeavingPaint(message)) {
      if (message.message == WM_QUIT) {
        if (programWindow) {
          PostMessageW(programWindow, WM_QUIT, message.wParam, message.lParam);
        }
        PostQuitMessage(static_cast<int>(message.wParam));
        return 0;
      }
      if (message.message == WM_SETFOCUS || IsMouseClickMessage(message.message)) clicked = true;
      // A flood of messages does not keep the wait from seeing the end.
      if (WaitForSingleObject(process, 0) != WAIT_TIMEOUT) return 1;
    }
    // Every click shows the program again: it may have gone behind since the last one.
    if (clicked) {
      if (const HWND shown = ShowWaitedForWindow(processId)) programWindow = shown;
    }
    // Only messages that came after the last look wake the wait, so one that is left on the queue,
    // a request to paint or another thread's input on a shared queue, cannot keep it spinning.
    if (MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, kQueueEventsButPaint) !=
        WAIT_OBJECT_0 + 1) {
      return 1;
    }
  }
}

uint64_t PumpMessagesFor(const MessagePumpContext& context, DWORD milliseconds) {
  const uint64_t deadline = GetTickMs() + milliseconds;
  for (;;) {
    const HWND window = IsWindow(context.window) ? context.window : nullptr;
    MSG message;
    while (PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // Taken for good it would leave the caller's loop running after it was told to end.
        PostQuitMessage(static_cast<int>(message.wParam));
        return GetTickMs();
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
      const uint64_t now = GetTickMs();
      if (now >= deadline) return now;
    }
    const uint64_t now = GetTickMs();
    if (now >= deadline) return now;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now),
                              kQueueEventsButPaint | QS_PAINT);
  }
}

DWORD ResumeThreadById(DWORD threadId) {
  const HandleHolder thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId));
  if (!thread) return GetLastError();
  if (ResumeThread(thread.Get()) == static_cast<DWORD>(-1)) return GetLastError();
  return 0;
}

}  // namespace orvelline
