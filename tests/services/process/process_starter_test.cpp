#include "services/process/process_starter.h"

#include <shellapi.h>

#include <atomic>
#include <format>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child.h"
#include "tests/support/elevation_prompt.h"
#include "tests/support/import_patch.h"
#include "tests/support/scratch.h"
#include "tests/support/tokens.h"
#include "tests/support/unpainted_window.h"

namespace orvelline {
namespace {

using namespace std::literals;

constexpr wchar_t kPolicyKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

// Sets "EnableLUA" for one scope (missing when empty) and puts back what was there.
class UacSetting {
 public:
  explicit UacSetting(std::optional<DWORD> value) {
    DWORD size = sizeof previous;
    hadValue = RegGetValueW(HKEY_LOCAL_MACHINE, kPolicyKey, L"EnableLUA", RRF_RT_REG_DWORD, nullptr,
                            &previous, &size) == ERROR_SUCCESS;
    Set(value);
  }
  ~UacSetting() { Set(hadValue ? std::optional(previous) : std::nullopt); }
  UacSetting(const UacSetting&) = delete;
  UacSetting& operator=(const UacSetting&) = delete;

 private:
  static void Set(std::optional<DWORD> value) {
    if (value) {
      RegSetKeyValueW(HKEY_LOCAL_MACHINE, kPolicyKey, L"EnableLUA", REG_DWORD, &*value,
                      sizeof *value);
    } else {
      RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kPolicyKey, L"EnableLUA");
    }
  }

  DWORD previous = 0;
  bool hadValue = false;
};

// What the shell was asked to start.
struct ShellStart {
  std::wstring verb;
  std::wstring file;
  std::optional<std::wstring> parameters;
};

// Records every ShellExecuteExW and answers it as the elevation prompt would.
auto WatchShell(std::vector<ShellStart>& starts, const bool& declined) {
  return PATCH_IMPORT(ThisProgram(), ShellExecuteExW, [&](SHELLEXECUTEINFOW* info) {
    starts.push_back(
        {info->lpVerb ? info->lpVerb : L"", info->lpFile ? info->lpFile : L"",
         info->lpParameters ? std::optional<std::wstring>(info->lpParameters) : std::nullopt});
    return AnswerElevationPrompt(info, declined);
  });
}

// The service manager refuses this process, as it refuses anyone but an administrator.
auto NoAdministrator() {
  return PATCH_EXPORT(ThisProgram(), OpenSCManagerW,
                      [](const wchar_t*, const wchar_t*, DWORD) -> SC_HANDLE {
                        return FailWith(ERROR_ACCESS_DENIED, static_cast<SC_HANDLE>(nullptr));
                      });
}

bool IsOpenHandle(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != FALSE;
}

TEST(RunProcess, WaitsForTheExitCodeAndClosesTheHandle) {
  for (const Wait wait : {Wait::kBlocking, Wait::kDrainingMessages}) {
    DWORD code = 0;
    const HANDLE answer = RunProcess(ChildCommand(L"exit:3").c_str(),
                                     {.wait = wait, .hidden = true, .result = &code});
    EXPECT_EQ(code, 3u);
    EXPECT_NE(answer, nullptr);
    EXPECT_NE(answer, kRunFailed);
    EXPECT_FALSE(IsOpenHandle(answer));
  }
}

TEST(RunProcess, WithoutAWaitHandsOverTheProcessAndItsThread) {
  DWORD code = 77;
  DWORD processId = 0;
  DWORD threadId = 0;
  HANDLE thread = INVALID_HANDLE_VALUE;
  const HandleHolder process(RunProcess(ChildCommand(L"exit:4").c_str(), {.hidden = true,
                                                                          .folder = L"",
                                                                          .result = &code,
                                                                          .thread = &thread,
                                                                          .processId = &processId,
                                                                          .threadId = &threadId}));
  ASSERT_NE(process.Get(), kRunFailed);
  const HandleHolder ownedThread(thread);
  EXPECT_EQ(code, 77u);
  EXPECT_EQ(GetProcessId(process.Get()), processId);
  EXPECT_EQ(GetThreadId(thread), threadId);
  ASSERT_EQ(WaitForSingleObject(process.Get(), 10000), WAIT_OBJECT_0);
  DWORD exitCode = 0;
  GetExitCodeProcess(process.Get(), &exitCode);
  EXPECT_EQ(exitCode, 4u);

  HANDLE noThread = INVALID_HANDLE_VALUE;
  const ScratchFolder folder;
  EXPECT_EQ(RunProcess(folder.Path(L"absent.exe").c_str(), {.result = &code, .thread = &noThread}),
            kRunFailed);
  EXPECT_EQ(code, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(noThread, nullptr);
  EXPECT_EQ(RunProcess(
                ChildCommand(L"exit:0").c_str(),
                {.wait = Wait::kBlocking, .folder = folder.Path(L"none").c_str(), .result = &code}),
            kRunFailed);
  EXPECT_EQ(code, static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST(RunProcess, GivesTheChildItsStandardHandlesAndNothingElse) {
  // The child sets the event by its handle's value, which it can only do when it inherited it.
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  const HandleHolder marker(CreateEventW(&inheritable, TRUE, FALSE, nullptr));
  const std::wstring probe =
      L"signal:" + std::format(L"{:X}", reinterpret_cast<uintptr_t>(marker.Get()));
  DWORD code = 1;
  RunProcess(ChildCommand(probe).c_str(),
             {.wait = Wait::kBlocking, .hidden = true, .result = &code});
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(WaitForSingleObject(marker.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "inherited without standard handles";

  HandleHolder outRead, outWrite, inRead, inWrite;
  Require(CreatePipe(outRead.Put(), outWrite.Put(), nullptr, 1 << 16), "making a pipe");
  Require(CreatePipe(inRead.Put(), inWrite.Put(), nullptr, 1 << 16), "making a pipe");
  const std::string input = "given to the child";
  DWORD written = 0;
  WriteFile(inWrite.Get(), input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
  inWrite.Close();

  const std::wstring line = ChildCommand(probe + L" echo");
  RunProcess(line.c_str(), {.wait = Wait::kBlocking,
                            .hidden = true,
                            .result = &code,
                            .output = outWrite.Get(),
                            .input = inRead.Get()});
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(WaitForSingleObject(marker.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "inherited with standard handles";
  for (const HANDLE given : {outWrite.Get(), inRead.Get()}) {
    DWORD flags = 0;
    ASSERT_TRUE(GetHandleInformation(given, &flags));
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u) << "the caller's handle was made inheritable";
  }
  outWrite.Close();
  std::string output(1 << 16, '\0');
  DWORD read = 0;
  ReadFile(outRead.Get(), output.data(), static_cast<DWORD>(output.size()), &read, nullptr);
  output.resize(read);
  EXPECT_EQ(output, Utf16Bytes(line + L"\n") + input);
}

TEST(RunProcess, LeavesASuspendedThreadWithItsTokenForTheCaller) {
  const HandleHolder token = ImpersonationToken();
  DWORD processId = 0;
  DWORD threadId = 0;
  const HandleHolder process(
      RunProcess(ChildCommand(L"exit:6").c_str(), {.hidden = true,
                                                   .token = token.Get(),
                                                   .creationFlags = CREATE_SUSPENDED,
                                                   .processId = &processId,
                                                   .threadId = &threadId}));
  ASSERT_NE(process.Get(), kRunFailed);
  const EndsProcess cleanUp(processId);
  EXPECT_NE(threadId, 0u);
  EXPECT_EQ(WaitForSingleObject(process.Get(), 300), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(ResumeThreadById(threadId), 0u);
  ASSERT_EQ(WaitForSingleObject(process.Get(), 10000), WAIT_OBJECT_0);
  DWORD exitCode = 0;
  GetExitCodeProcess(process.Get(), &exitCode);
  EXPECT_EQ(exitCode, 6u);
  EXPECT_NE(ResumeThreadById(threadId), 0u);

  DWORD code = 0;
  EXPECT_NE(
      RunProcess(ChildCommand(L"exit:7").c_str(),
                 {.wait = Wait::kBlocking, .hidden = true, .result = &code, .token = token.Get()}),
      kRunFailed);
  EXPECT_EQ(code, 7u);
}

TEST(RunProcess, EndsTheNewProcessWhenItsTokenCannotBeSet) {
  const HandleHolder token = ImpersonationToken();
  DWORD refusedProcess = 0;
  const auto refuse = PATCH_IMPORT(ThisProgram(), SetThreadToken, [&](HANDLE* thread, HANDLE) {
    refusedProcess = GetProcessIdOfThread(*thread);
    return FailWith(ERROR_ACCESS_DENIED, FALSE);
  });
  DWORD code = 0;
  HANDLE thread = INVALID_HANDLE_VALUE;
  EXPECT_EQ(
      RunProcess(
          ChildCommand(L"exit:0").c_str(),
          {.wait = Wait::kBlocking, .result = &code, .token = token.Get(), .thread = &thread}),
      kRunFailed);
  EXPECT_EQ(code, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(thread, nullptr);
  ASSERT_NE(refusedProcess, 0u);
  const EndsProcess cleanUp(refusedProcess);
  EXPECT_TRUE(cleanUp.Ends(5000)) << "left suspended";
}

TEST(Elevation, AnAdministratorStartsDirectly) {
  EXPECT_TRUE(CanOpenSCManager());
  {
    const HiddenExport missing(ThisProgram(), "OpenSCManagerW");
    EXPECT_FALSE(CanOpenSCManager()) << "a system without the service manager's export";
  }
  std::vector<ShellStart> starts;
  const bool declined = false;
  const auto shell = WatchShell(starts, declined);
  DWORD code = 0;
  RunProcess(ChildCommand(L"exit:5").c_str(),
             {.wait = Wait::kBlocking, .hidden = true, .result = &code, .elevate = true});
  EXPECT_EQ(code, 5u);
  EXPECT_TRUE(starts.empty());
}

TEST(Elevation, WithoutUserAccountControlNothingStarts) {
  const auto refused = NoAdministrator();
  EXPECT_FALSE(CanOpenSCManager());
  std::vector<ShellStart> starts;
  const bool declined = false;
  const auto shell = WatchShell(starts, declined);
  for (const std::optional<DWORD> setting : {std::optional<DWORD>(), std::optional<DWORD>(0)}) {
    const UacSetting uac(setting);
    IsUacEnabled(true);
    DWORD code = 0;
    EXPECT_EQ(RunProcess(ChildCommand(L"exit:5").c_str(),
                         {.wait = Wait::kBlocking, .result = &code, .elevate = true}),
              nullptr);
    EXPECT_EQ(code, kCannotElevate);
  }
  EXPECT_TRUE(starts.empty());
}

TEST(Elevation, GoesThroughTheShellAndReportsARefusal) {
  const auto refused = NoAdministrator();
  const UacSetting uac(1);
  EXPECT_TRUE(IsUacEnabled(true));
  std::vector<ShellStart> starts;
  bool declined = false;
  const auto shell = WatchShell(starts, declined);

  DWORD code = 0;
  DWORD processId = 77;
  HANDLE thread = INVALID_HANDLE_VALUE;
  EXPECT_NE(RunProcess(ChildCommand(L"exit:8").c_str(), {.wait = Wait::kBlocking,
                                                         .result = &code,
                                                         .elevate = true,
                                                         .thread = &thread,
                                                         .processId = &processId}),
            kRunFailed);
  EXPECT_EQ(code, 8u);
  EXPECT_EQ(processId, 77u);
  EXPECT_EQ(thread, nullptr);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].verb, L"runas");
  EXPECT_EQ(starts[0].file, BuiltFile(L"child.exe"));
  EXPECT_EQ(starts[0].parameters, L"exit:8");

  declined = true;
  EXPECT_EQ(RunProcess(ChildCommand(L"exit:8").c_str(), {.result = &code, .elevate = true}),
            kRunFailed);
  EXPECT_EQ(code, static_cast<DWORD>(ERROR_CANCELLED));

  EXPECT_EQ(RunProcess(L"\"C:\\unclosed.exe a", {.result = &code, .elevate = true}), kRunFailed);
  EXPECT_EQ(code, static_cast<DWORD>(-1));
  EXPECT_EQ(starts.size(), 2u);
}

// The shell hands back no process when it passes the start to a program that is already running.
TEST(Elevation, AStartWithoutAProcessIsStillAStart) {
  const auto refused = NoAdministrator();
  const UacSetting uac(1);
  ASSERT_TRUE(IsUacEnabled(true));
  int starts = 0;
  const auto shell = PATCH_IMPORT(ThisProgram(), ShellExecuteExW, [&](SHELLEXECUTEINFOW* info) {
    ++starts;
    info->hProcess = nullptr;
    info->hInstApp = reinterpret_cast<HINSTANCE>(42);
    return TRUE;
  });
  for (const Wait wait : {Wait::kNone, Wait::kBlocking, Wait::kDrainingMessages}) {
    DWORD code = 77;
    const HANDLE answer = RunProcess(ChildCommand(L"exit:8").c_str(),
                                     {.wait = wait, .result = &code, .elevate = true});
    EXPECT_NE(answer, nullptr) << "reads as elevation being off";
    EXPECT_NE(answer, kRunFailed);
    EXPECT_EQ(code, 77u);
    if (wait == Wait::kNone && answer && answer != kRunFailed) {
      EXPECT_EQ(WaitForSingleObject(answer, 0), WAIT_OBJECT_0);
      EXPECT_TRUE(CloseHandle(answer));
    }
  }
  EXPECT_EQ(starts, 3);
}

TEST(Elevation, SplitsTheProgramFromItsParameters) {
  std::vector<ShellStart> starts;
  const bool declined = true;
  const auto shell = WatchShell(starts, declined);
  const std::wstring longest(519, L'x');
  const struct {
    std::wstring line;
    bool splits;
    std::wstring program;
    std::optional<std::wstring> parameters;
  } rows[] = {
      {LR"("C:\Program Files\x.exe"  a  b)", true, LR"(C:\Program Files\x.exe)", L"a  b"},
      {L"x.exe", true, L"x.exe", std::nullopt},
      {L"x.exe   -y z", true, L"x.exe", L"-y z"},
      {L"\"x y.exe\"", true, L"x y.exe", std::nullopt},
      {L"\"x.exe", false, {}, {}},
      {longest, true, longest, std::nullopt},
      {longest + L"x a", false, {}, {}},
  };
  for (const auto& row : rows) {
    starts.clear();
    intptr_t result = 12345;
    HANDLE process = nullptr;
    EXPECT_FALSE(RunElevatedCommandLine(nullptr, row.line.c_str(), nullptr, &process, &result));
    ASSERT_EQ(starts.size(), row.splits ? 1u : 0u) << row.line.size();
    if (!row.splits) {
      EXPECT_EQ(result, 12345);
      continue;
    }
    EXPECT_EQ(result, ERROR_CANCELLED);
    EXPECT_EQ(starts[0].file, row.program);
    EXPECT_EQ(starts[0].parameters, row.parameters);
  }
}

// A waiting caller's window that needs painting keeps its request to paint for the caller's own
// loop, which a wait that took it would meet again for ever.
TEST(MessageWait, EndsAtAQuitAndPutsItBack) {
  for (const bool withWindow : {false, true}) {
    std::optional<UnpaintedWindow> window;
    if (withWindow) ASSERT_TRUE(window.emplace().NeedsPainting());
    PostQuitMessage(5);
    DWORD code = 0;
    DWORD processId = 0;
    const ULONGLONG start = GetTickCount64();
    EXPECT_NE(RunProcess(ChildCommand(L"wait").c_str(), {.wait = Wait::kDrainingMessages,
                                                         .hidden = true,
                                                         .result = &code,
                                                         .processId = &processId}),
              kRunFailed);
    const EndsProcess cleanUp(processId);
    EXPECT_LT(GetTickCount64() - start, 5000u);
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    MSG message{};
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 5u);
    if (window) EXPECT_TRUE(window->NeedsPainting());
  }
}

TEST(MessageWait, DropsTheCallersMessagesAndShowsTheProgramOnAClick) {
  for (const bool withWindow : {false, true}) {
    std::optional<UnpaintedWindow> window;
    if (withWindow) ASSERT_TRUE(window.emplace().NeedsPainting());
    std::vector<DWORD> flashed;
    std::atomic<bool> shown = false;
    const auto flash = PATCH_IMPORT(ThisProgram(), FlashWindowEx, [&](FLASHWINFO* info) {
      DWORD owner = 0;
      GetWindowThreadProcessId(info->hwnd, &owner);
      flashed.push_back(owner);
      shown = true;
      // The first window of the process need not be the one it shows.
      PostMessageW(FindWindowW(L"OrvellineChild", L"Waited"), WM_CLOSE, 0, 0);
      return TRUE;
    });
    PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
    // The click comes once the program shows its window.
    const DWORD waiting = GetCurrentThreadId();
    std::thread clicker([waiting, &shown] {
      for (int tries = 0; tries < 300 && !FindWindowW(L"OrvellineChild", L"Waited"); ++tries) {
        Sleep(50);
      }
      PostThreadMessageW(waiting, WM_LBUTTONDOWN, 0, 0);
      for (int tries = 0; tries < 60 && !shown; ++tries) Sleep(50);
      // Without the showing the program would run for ever.
      if (!shown) PostMessageW(FindWindowW(L"OrvellineChild", L"Waited"), WM_CLOSE, 0, 0);
    });
    DWORD code = 1;
    DWORD processId = 0;
    RunProcess(ChildCommand(L"window:Waited").c_str(),
               {.wait = Wait::kDrainingMessages, .result = &code, .processId = &processId});
    clicker.join();
    const EndsProcess cleanUp(processId);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(flashed, std::vector<DWORD>{processId}) << "with a window: " << withWindow;
    // A request to paint comes only when nothing else is waiting.
    MSG message{};
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) && message.message != WM_PAINT);
    if (window) {
      EXPECT_TRUE(window->NeedsPainting());
      EXPECT_EQ(window->Paints(), 0);
    }
  }
}

// A user who clicks the waiting program again, after the other one went behind, gets it shown
// again too.
TEST(MessageWait, ShowsTheProgramAgainAtEveryClick) {
  std::atomic<int> flashes = 0;
  const auto flash = PATCH_IMPORT(ThisProgram(), FlashWindowEx, [&](FLASHWINFO*) {
    if (++flashes == 2) PostMessageW(FindWindowW(L"OrvellineChild", L"Again"), WM_CLOSE, 0, 0);
    return TRUE;
  });
  const DWORD waiting = GetCurrentThreadId();
  std::thread clicker([waiting, &flashes] {
    for (int tries = 0; tries < 300 && !FindWindowW(L"OrvellineChild", L"Again"); ++tries) {
      Sleep(50);
    }
    const auto clickAndWaitFor = [&](int count) {
      PostThreadMessageW(waiting, WM_LBUTTONDOWN, 0, 0);
      for (int tries = 0; tries < 60 && flashes < count; ++tries) Sleep(50);
    };
    clickAndWaitFor(1);
    clickAndWaitFor(2);
    // Without a second showing the program would wait for ever.
    if (flashes < 2) PostMessageW(FindWindowW(L"OrvellineChild", L"Again"), WM_CLOSE, 0, 0);
  });
  DWORD processId = 0;
  RunProcess(ChildCommand(L"window:Again").c_str(),
             {.wait = Wait::kDrainingMessages, .processId = &processId});
  clicker.join();
  const EndsProcess cleanUp(processId);
  EXPECT_EQ(flashes, 2);
}

TEST(MessageWait, PumpsForTheTimeGiven) {
  static std::vector<UINT> seen;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) seen.push_back(message);
    return DefWindowProcW(window, message, wParam, lParam);
  };
  windowClass.lpszClassName = L"PumpTarget";
  RegisterClassW(&windowClass);
  const HWND window =
      CreateWindowW(L"PumpTarget", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  PostMessageW(window, WM_APP, 0, 0);
  PostThreadMessageW(GetCurrentThreadId(), WM_APP + 1, 0, 0);
  const ULONGLONG start = GetTickCount64();
  PumpMessagesFor({nullptr, window}, 100);
  EXPECT_GE(GetTickCount64() - start, 90u);
  EXPECT_EQ(seen, std::vector<UINT>{WM_APP});
  MSG message{};
  EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_APP + 1, WM_APP + 1, PM_REMOVE))
      << "took another window's message";
  DestroyWindow(window);
}

TEST(MessageWait, PumpsInUnicodeAndGivesAQuitBack) {
  const UnpaintedWindow window;
  ASSERT_TRUE(window.NeedsPainting());
  for (const HWND only : {window.Get(), HWND{}}) {
    // A letter that no Western code page holds.
    PostMessageW(window.Get(), WM_CHAR, 0x0416, 0);
    PumpMessagesFor({nullptr, only}, 50);
  }
  EXPECT_EQ(window.Typed(), L"\x0416\x0416");
  EXPECT_FALSE(window.NeedsPainting());

  PostQuitMessage(4);
  PumpMessagesFor({nullptr, nullptr}, 50);
  MSG message{};
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit was lost";
  EXPECT_EQ(message.wParam, 4u);
}

}  // namespace
}  // namespace orvelline
