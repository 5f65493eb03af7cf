#include "services/process/process_threads.h"

#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/binding/owner_lock.h"
#include "core/text/bounded_text.h"
#include "tests/support/child.h"
#include "tests/support/import_patch.h"
#include "tests/support/tokens.h"

// The headers declare it only for a build that asks for the NT-only functions.
extern "C" BOOL WINAPI EndTask(HWND window, BOOL shutDown, BOOL force);

namespace orvelline {
namespace {

// A child that runs until the test ends, and its process id.
struct RunningChild {
  explicit RunningChild(const std::wstring& arguments) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring line = ChildCommand(arguments);
    Require(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &startup, &started),
            "starting the child");
    CloseHandle(started.hThread);
    process.Reset(started.hProcess);
    ending.emplace(started.dwProcessId);
  }

  DWORD Id() const { return started.dwProcessId; }

  PROCESS_INFORMATION started{};
  HandleHolder process;
  std::optional<EndsProcess> ending;
};

// Waits until the condition holds, for at most ten seconds.
template <class Condition>
bool Eventually(Condition condition) {
  for (int tries = 0; tries < 200; ++tries) {
    if (condition()) return true;
    Sleep(50);
  }
  return false;
}

TEST(ThreadLists, FirstThreadOfAProcessWithOneOrMore) {
  const RunningChild one(L"wait");
  const RunningChild three(L"threads:3 wait");
  U32Array threads;
  ASSERT_TRUE(Eventually([&] { return GetProcessThreadIds(three.Id(), threads) == 3; }));
  EXPECT_EQ(GetFirstThreadOfProcess(three.Id()), threads[0]);
  EXPECT_EQ(GetFirstThreadOfProcess(one.Id()), one.started.dwThreadId);
  FreeU32Array(threads);
  EXPECT_EQ(GetFirstThreadOfProcess(0xFFFFFFF0), 0xFFFFFFFFu);
}

TEST(ThreadLists, LeaveTheListAloneWhenToolhelpIsMissing) {
  const HiddenExport missing(ThisProgram(), "Thread32Next");
  U32Array threads;
  const uint32_t kept = 5;
  threads.Append(&kept, 1);
  EXPECT_EQ(GetProcessThreadIds(GetCurrentProcessId(), threads), -1);
  ASSERT_EQ(threads.Count(), 1);
  EXPECT_EQ(threads[0], kept);
  EXPECT_EQ(GetFirstThreadOfProcess(GetCurrentProcessId()), 0xFFFFFFFFu);
  FreeU32Array(threads);
}

TEST(ThreadLists, AnIdThatCannotBeStoredFailsTheWholeList) {
  const HandleHolder release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::thread second([&] { WaitForSingleObject(release.Get(), INFINITE); });
  U32Array threads;
  ASSERT_GE(GetProcessThreadIds(GetCurrentProcessId(), threads), 2);  // binds the functions
  int result = 0;
  {
    int calls = 0;
    const auto heap = PATCH_IMPORT(ThisProgram(), malloc, [&](size_t size) {
      return ++calls >= 2 ? nullptr : REAL(malloc)(size);
    });
    result = GetProcessThreadIds(GetCurrentProcessId(), threads);
  }
  SetEvent(release.Get());
  second.join();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(threads.Count(), 0);
}

TEST(ProcessList, ListsEachProcessOnce) {
  // The snapshot is made to give every process twice.
  bool again = false;
  const auto twice =
      PATCH_EXPORT(ThisProgram(), Process32NextW, [&](HANDLE snapshot, PROCESSENTRY32W* entry) {
        again = !again;
        return again ? TRUE : REAL(Process32NextW)(snapshot, entry);
      });
  ProcessList list;
  ASSERT_EQ(GetProcessList(list), 0);
  std::vector<DWORD> ids;
  std::wstring ownName;
  for (const ProcessEntry* entry : list) {
    ids.push_back(entry->processId);
    if (entry->processId == GetCurrentProcessId()) ownName = entry->exeName;
  }
  EXPECT_EQ(ownName, L"process_tests.exe");
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  ClearProcessList(list);
  EXPECT_EQ(list.Count(), 0);
}

TEST(ProcessList, AnEntryThatCannotBeStoredFailsTheWholeList) {
  ProcessList list;
  ASSERT_EQ(GetProcessList(list), 0);  // binds the functions beforehand
  ASSERT_GE(list.Count(), 2);
  // Each process takes an entry, its name and a longer list, in that order: from the fourth on,
  // the second entry fails; from the sixth on, the list of two.
  for (const int firstFailing : {4, 6}) {
    int result = 0;
    {
      int calls = 0;
      const auto heap = PATCH_IMPORT(ThisProgram(), malloc, [&](size_t size) {
        return ++calls >= firstFailing ? nullptr : REAL(malloc)(size);
      });
      result = GetProcessList(list);
    }
    EXPECT_EQ(result, ERROR_NOT_ENOUGH_MEMORY) << firstFailing;
    EXPECT_EQ(list.Count(), 0) << firstFailing;
  }
  ClearProcessList(list);
}

TEST(ProcessWindow, FindsTheWindowOfTheProcess) {
  const RunningChild child(L"window:Found");
  HWND window = nullptr;
  ASSERT_TRUE(Eventually([&] { return (window = FindProcessWindow(child.Id())) != nullptr; }));
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  EXPECT_EQ(owner, child.Id());

  int enumerated = 0;
  const auto count = PATCH_IMPORT(ThisProgram(), EnumWindows, [&](WNDENUMPROC proc, LPARAM l) {
    ++enumerated;
    return REAL(EnumWindows)(proc, l);
  });
  EXPECT_EQ(FindProcessWindow(0), nullptr);
  EXPECT_EQ(enumerated, 0);
}

TEST(ThreadWaits, CloseOnlyWhatHasEnded) {
  const HandleHolder release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* event) -> DWORD {
        return WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
      },
      release.Get(), 0, nullptr);
  EXPECT_TRUE(IsThreadActive(thread));
  EXPECT_FALSE(CloseFinishedThread(&thread));
  EXPECT_FALSE(WaitAndCloseHandle(&thread, 50));
  ASSERT_NE(thread, nullptr);
  SetEvent(release.Get());
  EXPECT_TRUE(WaitAndCloseHandle(&thread, 5000));
  EXPECT_EQ(thread, nullptr);
  EXPECT_TRUE(WaitAndCloseHandle(&thread, 0));
  EXPECT_TRUE(CloseFinishedThread(&thread));
}

TEST(ThreadWaits, SharedHandleIsClosedUnderTheLockButWaitedForOutside) {
  cOwnerLock lock;
  const HandleHolder release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE shared = CreateThread(
      nullptr, 0,
      [](void* event) -> DWORD {
        return WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
      },
      release.Get(), 0, nullptr);
  EXPECT_FALSE(waitAndClose(&shared, lock, 50));
  EXPECT_NE(shared, nullptr);

  std::thread waiter([&] { EXPECT_TRUE(waitAndClose(&shared, lock, 10000)); });
  Sleep(100);
  // The waiter does not hold the lock while it waits.
  {
    const cOwnerLock::Guard guard(lock, L"test");
    EXPECT_NE(shared, nullptr);
  }
  SetEvent(release.Get());
  waiter.join();
  EXPECT_EQ(shared, nullptr);
  EXPECT_TRUE(waitAndClose(&shared, lock, 0));

  // A thread never waits for itself.
  HANDLE own = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &own, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  HANDLE variable = own;
  EXPECT_FALSE(waitAndClose(&variable, lock, 10000));
  EXPECT_EQ(variable, own);
  CloseHandle(own);
}

TEST(ThreadWaits, SharedHandleThatAnotherCallerReplacedIsLeftAlone) {
  cOwnerLock lock;
  const auto waitForEvent = [](void* event) -> DWORD {
    return WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
  };
  const HandleHolder releaseFirst(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const HandleHolder releaseSecond(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE shared = CreateThread(nullptr, 0, waitForEvent, releaseFirst.Get(), 0, nullptr);

  // Tells when the waiter waits, outside the lock, and on what kind of handle.
  const HandleHolder waiting(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::atomic<DWORD> waiterId = 0;
  std::atomic<bool> inheritable = true;
  const auto watch = PATCH_IMPORT(ThisProgram(), WaitForSingleObject, [&](HANDLE h, DWORD ms) {
    if (GetCurrentThreadId() == waiterId) {
      DWORD flags = 0;
      inheritable = GetHandleInformation(h, &flags) && (flags & HANDLE_FLAG_INHERIT);
      SetEvent(waiting.Get());
    }
    return REAL(WaitForSingleObject)(h, ms);
  });
  std::thread waiter([&] {
    waiterId = GetCurrentThreadId();
    EXPECT_TRUE(waitAndClose(&shared, lock, 10000));
  });
  while (waiterId == 0) Sleep(1);
  ASSERT_EQ(REAL(WaitForSingleObject)(waiting.Get(), 10000), WAIT_OBJECT_0);
  EXPECT_FALSE(inheritable);

  // Another caller closes the handle and stores a newer thread's; Wine may give it the same value.
  HANDLE newer = nullptr;
  {
    const cOwnerLock::Guard guard(lock, L"test");
    CloseHandle(shared);
    shared = newer = CreateThread(nullptr, 0, waitForEvent, releaseSecond.Get(), 0, nullptr);
  }
  SetEvent(releaseFirst.Get());
  waiter.join();
  EXPECT_EQ(shared, newer);
  EXPECT_TRUE(IsThreadActive(newer)) << "the newer thread's handle was closed";
  SetEvent(releaseSecond.Get());
  EXPECT_TRUE(waitAndClose(&shared, lock, 10000));
  EXPECT_EQ(shared, nullptr);
}

DWORD WINAPI SleepThenAnswer(void* milliseconds) {
  Sleep(static_cast<DWORD>(reinterpret_cast<uintptr_t>(milliseconds)));
  return 42;
}

DWORD WINAPI AnswerWhetherImpersonating(void* ran) {
  *static_cast<bool*>(ran) = true;
  HANDLE token = nullptr;
  const bool impersonating = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token);
  if (token) CloseHandle(token);
  return impersonating ? 1 : 0;
}

TEST(RunThread, WaitsInSlicesOrHandsTheThreadOver) {
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(RunThread(SleepThenAnswer, reinterpret_cast<void*>(1000), nullptr, nullptr, 100), 42);
  EXPECT_GE(GetTickCount64() - start, 900u);

  HANDLE thread = INVALID_HANDLE_VALUE;
  EXPECT_EQ(RunThread(SleepThenAnswer, nullptr, nullptr, &thread, 100), 0);
  ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  DWORD exitCode = 0;
  GetExitCodeThread(thread, &exitCode);
  EXPECT_EQ(exitCode, 42u);
  CloseHandle(thread);
}

TEST(RunThread, RunsUnderTheTokenOrNotAtAll) {
  const HandleHolder token = ImpersonationToken();
  bool ran = false;
  EXPECT_EQ(RunThread(AnswerWhetherImpersonating, &ran, token.Get(), nullptr, 100), 1);
  EXPECT_TRUE(ran);

  const auto refuse = PATCH_IMPORT(ThisProgram(), SetThreadToken, [](HANDLE*, HANDLE) {
    return FailWith(ERROR_ACCESS_DENIED, FALSE);
  });
  ran = false;
  HANDLE thread = INVALID_HANDLE_VALUE;
  EXPECT_EQ(RunThread(AnswerWhetherImpersonating, &ran, token.Get(), &thread, 100), -1);
  EXPECT_EQ(thread, nullptr);
  EXPECT_FALSE(ran);
}

TEST(WaitWithCallback, TellsTheCallbackWhereTheWaitTimedOut) {
  struct Told {
    std::wstring where;
    HANDLE handle;
    uintptr_t extra;
  } told{};
  const WaitCallback callback = [](void* context, const wchar_t* where, HANDLE handle,
                                   uintptr_t extra) -> DWORD {
    *static_cast<Told*>(context) = {where, handle, extra};
    return 77;
  };
  const HandleHolder event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  EXPECT_EQ(WaitWithCallback(L"copy.cpp", 12, callback, &told, event.Get(), 10, 5), 77u);
  EXPECT_EQ(told.where, L"copy.cpp:12");
  EXPECT_EQ(told.handle, event.Get());
  EXPECT_EQ(told.extra, 5u);
  EXPECT_EQ(WaitWithCallback(L"f", 1, nullptr, nullptr, event.Get(), 10, 0),
            static_cast<DWORD>(WAIT_TIMEOUT));

  SetEvent(event.Get());
  told = {};
  EXPECT_EQ(WaitWithCallback(L"f", 1, callback, &told, event.Get(), 10, 0), WAIT_OBJECT_0);
  EXPECT_EQ(told.where, L"");
  // No time-out means no wait: the callback is told at once.
  EXPECT_EQ(WaitWithCallback(L"f", 2, callback, &told, event.Get(), 0, 0), 77u);
}

TEST(CallGetThreadId, AnswersTheThreadsId) {
  EXPECT_EQ(CallGetThreadId(GetCurrentThread()), GetCurrentThreadId());
}

TEST(CallGetThreadId, AnswersAllOnesWhereTheSystemLacksIt) {
  const HiddenExport missing(ThisProgram(), "GetThreadId");
  EXPECT_EQ(CallGetThreadId(GetCurrentThread()), 0xFFFFFFFFu);
}

TEST(NamedSemaphore, IsReleasedByOne) {
  const HandleHolder semaphore(CreateSemaphoreW(nullptr, 0, 2, L"OrvellineTestSemaphore"));
  LONG previous = -1;
  EXPECT_TRUE(ReleaseNamedSemaphore(L"OrvellineTestSemaphore", 0, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_TRUE(ReleaseNamedSemaphore(L"OrvellineTestSemaphore", 0, nullptr));
  EXPECT_FALSE(ReleaseNamedSemaphore(L"OrvellineTestSemaphore", 0, nullptr)) << "beyond its most";
  EXPECT_FALSE(ReleaseNamedSemaphore(L"OrvellineNoSuchSemaphore", 0, nullptr));
}

TEST(CloseAppWindow, AsksEverMoreFirmlyUntilTheWindowIsGone) {
  EXPECT_FALSE(CloseAppWindow(L"OrvellineChild", L"Nobody"));

  // The window takes its time over WM_CLOSE, so every step finds it still there.
  const RunningChild child(L"lateclose:2000 window:Slow");
  ASSERT_TRUE(Eventually([] { return FindWindowW(L"OrvellineChild", L"Slow") != nullptr; }));
  std::vector<UINT> posted;
  const auto watch = PATCH_IMPORT(ThisProgram(), PostMessageW,
                                  [&](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
                                    posted.push_back(message);
                                    return REAL(PostMessageW)(window, message, wParam, lParam);
                                  });
  std::vector<BOOL> endTask;
  const auto end = PATCH_EXPORT(ThisProgram(), EndTask, [&](HWND, BOOL shutDown, BOOL force) {
    endTask = {shutDown, force};
    // What a forced end does, with its wait.
    TerminateProcess(child.process.Get(), 1);
    WaitForSingleObject(child.process.Get(), 5000);
    return TRUE;
  });
  EXPECT_TRUE(CloseAppWindow(L"OrvellineChild", L"Slow"));
  EXPECT_EQ(posted, (std::vector<UINT>{WM_CLOSE, WM_QUIT, WM_QUERYENDSESSION}));
  EXPECT_EQ(endTask, (std::vector<BOOL>{FALSE, TRUE}));
}

}  // namespace
}  // namespace orvelline
