#include "services/process/output_capture.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/services/process_extra/recorded_programs.h"
#include "tests/support/heap_watch.h"
#include "tests/support/unpainted_window.h"

namespace orvelline {
namespace {

std::string Bytes(const ByteArray& array) {
  return {reinterpret_cast<const char*>(array.Items()), static_cast<size_t>(array.Count())};
}

std::wstring Quoted(const std::wstring& path) {
  return L"\"" + path + L"\"";
}

RunOptions Waiting(DWORD* result, Wait wait = Wait::kBlocking) {
  RunOptions options;
  options.wait = wait;
  options.hidden = true;
  options.result = result;
  return options;
}

TEST(OutputCapture, FeedsAndCollectsTenMegabytesAtOnce) {
  const RecordedPrograms programs;
  const std::wstring echo = programs.Add(L"echo.exe");
  SetEnvironmentVariableW(L"RECORDER_ECHO", L"1");
  SetEnvironmentVariableW(L"RECORDER_EXIT", L"7");
  std::string input(10 << 20, '\0');
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>(i * 131 + (i >> 12));

  for (const Wait wait : {Wait::kBlocking, Wait::kDrainingMessages}) {
    ByteArray output;
    DWORD result = 0;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RunProcessCaptureOutput(output, Quoted(echo).c_str(), Waiting(&result, wait),
                                      input.data(), static_cast<DWORD>(input.size())),
              kCaptured);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result, 7u);
    EXPECT_TRUE(Bytes(output) == input) << output.Count() << " bytes came back";
    EXPECT_LT(elapsed, std::chrono::seconds(30));
  }
}

// A caller's window that needs painting keeps its request to paint for the caller's own loop,
// which a wait that took it would meet again for ever.
TEST(OutputCapture, DrainingTakesMessagesOffTheQueueAndKeepsAQuit) {
  const RecordedPrograms programs;
  const std::wstring program = programs.Add(L"tool.exe");
  SetEnvironmentVariableW(L"RECORDER_SLEEP", L"200");
  for (const bool withWindow : {false, true}) {
    std::optional<UnpaintedWindow> window;
    if (withWindow) ASSERT_TRUE(window.emplace().NeedsPainting());
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // gives the thread its queue
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0));
    PostQuitMessage(3);
    ByteArray output;
    DWORD result = 1;
    ASSERT_EQ(RunProcessCaptureOutput(output, Quoted(program).c_str(),
                                      Waiting(&result, Wait::kDrainingMessages)),
              kCaptured);
    EXPECT_EQ(result, 0u);
    // The posted message is gone; the quit comes back once the queue is empty.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 3u);
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) && message.message != WM_PAINT);
    if (window) EXPECT_TRUE(window->NeedsPainting());
  }
}

TEST(OutputCapture, WithoutInputTheProgramSeesItsEndAtOnce) {
  const RecordedPrograms programs;
  const std::wstring echo = programs.Add(L"echo.exe");
  SetEnvironmentVariableW(L"RECORDER_ECHO", L"1");
  ByteArray output;
  const uint8_t earlier = 9;
  output.Append(&earlier, 1);
  DWORD result = 1;
  ASSERT_EQ(RunProcessCaptureOutput(output, Quoted(echo).c_str(), Waiting(&result)), kCaptured);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(output.Count(), 0);
}

TEST(OutputCapture, AProgramThatOutlivesTheOneStartedHoldsNothingUp) {
  const RecordedPrograms programs;
  const std::wstring parent = programs.Add(L"parent.exe");
  SetEnvironmentVariableW(L"RECORDER_ECHO", L"1");
  SetEnvironmentVariableW(L"RECORDER_SPAWN", BuiltFile(L"recorder.exe").c_str());
  SetEnvironmentVariableW(L"RECORDER_SLEEP2", L"8000");
  ByteArray output;
  DWORD result = 1;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunProcessCaptureOutput(output, Quoted(parent).c_str(), Waiting(&result), "abc", 3),
            kCaptured);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
  EXPECT_EQ(Bytes(output), "abc");
  SetEnvironmentVariableW(L"RECORDER_SPAWN", nullptr);
}

TEST(OutputCapture, RefusesWhatItCannotWaitForAndKeepsTheOutput) {
  const RecordedPrograms programs;
  const std::wstring program = programs.Add(L"tool.exe");
  ByteArray output;
  const uint8_t earlier = 9;
  output.Append(&earlier, 1);
  DWORD result = 0;
  RunOptions noWait = Waiting(&result, Wait::kNone);
  EXPECT_EQ(RunProcessCaptureOutput(output, Quoted(program).c_str(), noWait), kCaptureNeedsWait);
  EXPECT_EQ(result, static_cast<DWORD>(ERROR_BAD_COMMAND));
  RunOptions elevated = Waiting(&result);
  elevated.elevate = true;
  EXPECT_EQ(RunProcessCaptureOutput(output, Quoted(program).c_str(), elevated), kCaptureNeedsWait);

  const std::wstring missing = Quoted(programs.Folder() + L"\\missing.exe");
  EXPECT_EQ(RunProcessCaptureOutput(output, missing.c_str(), Waiting(&result), "in", 2),
            kCaptureStartFailed);
  EXPECT_EQ(result, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(Bytes(output), "\x09");
  EXPECT_TRUE(programs.Starts().empty());
}

TEST(OutputCapture, AnOutputThatCannotBeStoredLeavesTheArrayAsItWas) {
  const RecordedPrograms programs;
  const std::wstring echo = programs.Add(L"echo.exe");
  SetEnvironmentVariableW(L"RECORDER_ECHO", L"1");
  // More than the one block in which the output is collected, which can still be had.
  const std::string input((1 << 20) + 1, 'o');
  ByteArray output;
  const uint8_t earlier = 9;
  output.Append(&earlier, 1);
  DWORD result = 1;
  int captured = 0;
  {
    const auto heap = ExhaustHeap(ThisProgram(), input.size());
    captured = RunProcessCaptureOutput(output, Quoted(echo).c_str(), Waiting(&result), input.data(),
                                       static_cast<DWORD>(input.size()));
  }
  EXPECT_EQ(captured, kCaptureOutputLost);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(Bytes(output), "\x09");
}

TEST(OutputCapture, AnInputThatNobodyReadsIsGivenUpWhenTheProgramEnds) {
  const RecordedPrograms programs;
  const std::wstring parent = programs.Add(L"parent.exe");
  // The program reads nothing and leaves its input to a program of its own that sleeps on.
  SetEnvironmentVariableW(L"RECORDER_SPAWN", BuiltFile(L"recorder.exe").c_str());
  SetEnvironmentVariableW(L"RECORDER_SLEEP2", L"20000");
  const std::string input(8 << 20, 'i');
  // The first cancel comes before the feeder's first write, and finds nothing to cancel.
  const HandleHolder cancelled(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const DWORD testThread = GetCurrentThreadId();
  std::atomic<bool> firstWrite = true;
  const auto cancel = PATCH_IMPORT(ThisProgram(), CancelSynchronousIo, [&](HANDLE thread) {
    SetEvent(cancelled.Get());
    return REAL(CancelSynchronousIo)(thread);
  });
  const auto write = PATCH_IMPORT(
      ThisProgram(), WriteFile,
      [&](HANDLE file, const void* bytes, DWORD size, DWORD* written, OVERLAPPED* overlapped) {
        if (GetCurrentThreadId() != testThread && firstWrite.exchange(false)) {
          WaitForSingleObject(cancelled.Get(), 10000);
        }
        return REAL(WriteFile)(file, bytes, size, written, overlapped);
      });
  ByteArray output;
  DWORD result = 1;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunProcessCaptureOutput(output, Quoted(parent).c_str(), Waiting(&result), input.data(),
                                    static_cast<DWORD>(input.size())),
            kCaptured);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_FALSE(firstWrite);
  SetEnvironmentVariableW(L"RECORDER_SPAWN", nullptr);
}

TEST(OutputCapture, ThePipesReadEndNeitherBlocksNorIsInherited) {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  DWORD error = 0;
  ASSERT_TRUE(CreateNoWaitPipe(&read, &write, &error));
  const HandleHolder readEnd(read);
  const HandleHolder writeEnd(write);
  DWORD flags = 0;
  ASSERT_TRUE(GetHandleInformation(read, &flags));
  EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
  ASSERT_TRUE(GetHandleInformation(write, &flags));
  EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
  char byte = 0;
  DWORD count = 0;
  EXPECT_FALSE(ReadFile(read, &byte, 1, &count, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_DATA));
}

TEST(OutputCapture, AFailedPipeLeavesItsError) {
  const auto pipe =
      PATCH_IMPORT(ThisProgram(), CreatePipe, [](HANDLE*, HANDLE*, SECURITY_ATTRIBUTES*, DWORD) {
        return FailWith(ERROR_NO_SYSTEM_RESOURCES, FALSE);
      });
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  DWORD error = 0;
  EXPECT_FALSE(CreateNoWaitPipe(&read, &write, &error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_NO_SYSTEM_RESOURCES));
  ByteArray output;
  DWORD result = 0;
  EXPECT_EQ(RunProcessCaptureOutput(output, L"x.exe", Waiting(&result)), kCaptureNoOutputPipe);
  EXPECT_EQ(result, static_cast<DWORD>(ERROR_NO_SYSTEM_RESOURCES));
}

TEST(PowerShell, IsTakenFromTheSystemFolderNeverTheCurrentOne) {
  const RecordedPrograms system;
  const RecordedPrograms current;
  current.Add(L"powershell.exe");
  SetCurrentDirectoryW(current.Folder().c_str());
  const auto folder = SystemFolderAt(system.Folder());
  cWCS path;
  EXPECT_FALSE(FindPowerShell(&path, true));
  ByteArray output;
  EXPECT_EQ(RunPowerShellCommand(output, L"Get-Date"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(current.Starts().empty());

  const std::wstring installed = system.Add(L"WindowsPowerShell\\v1.0\\powershell.exe");
  ASSERT_TRUE(FindPowerShell(&path, true));
  EXPECT_EQ(std::wstring(path.Text()), installed);
}

TEST(PowerShell, SearchesAtOnceTakeTurns) {
  const RecordedPrograms system;
  const std::wstring installed = system.Add(L"WindowsPowerShell\\v1.0\\powershell.exe");
  // The first search to read the system folder waits a while for a second one to come in.
  std::atomic<int> searching = 0;
  std::atomic<bool> together = false;
  const HandleHolder second(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const auto folder =
      PATCH_IMPORT(ThisProgram(), GetSystemDirectoryW, [&](wchar_t* out, UINT size) {
        if (++searching > 1) {
          together = true;
          SetEvent(second.Get());
        } else {
          WaitForSingleObject(second.Get(), 1000);
        }
        --searching;
        return static_cast<UINT>(
            lstrlenW(lstrcpynW(out, system.Folder().c_str(), static_cast<int>(size))));
      });
  std::wstring found[2];
  std::thread searches[2];
  for (int i = 0; i < 2; ++i) {
    searches[i] = std::thread([&found, i] {
      cWCS path;
      if (FindPowerShell(&path, true)) found[i] = path.Text();
    });
  }
  for (std::thread& search : searches) search.join();
  EXPECT_FALSE(together);
  EXPECT_EQ(found[0], installed);
  EXPECT_EQ(found[1], installed);
}

TEST(PowerShell, TheCommandArrivesAsOneArgumentUnchanged) {
  const RecordedPrograms system;
  system.Add(L"WindowsPowerShell\\v1.0\\powershell.exe");
  const auto folder = SystemFolderAt(system.Folder());
  SetEnvironmentVariableW(L"RECORDER_EXIT", L"3");
  const wchar_t* commands[] = {
      L"Get-ChildItem \"C:\\Program Files\\\" | Out-String",
      L"Write-Output 'a\"; calc.exe; \"b' -and \\\\server\\share\\",
      L"\"\"",
  };
  for (const wchar_t* command : commands) {
    ByteArray output;
    DWORD result = 0;
    EXPECT_EQ(RunPowerShellCommand(output, command, &result), 0u);
    EXPECT_EQ(result, 3u);
  }
  const auto starts = system.Starts();
  ASSERT_EQ(starts.size(), std::size(commands));
  for (size_t i = 0; i < starts.size(); ++i) {
    EXPECT_EQ(starts[i], (std::vector<std::wstring>{L"powershell.exe", L"-Command", commands[i]}));
  }

  ByteArray output;
  EXPECT_EQ(RunPowerShellCommand(output, L""), 0u);
  EXPECT_EQ(system.Starts().size(), std::size(commands));
}

}  // namespace
}  // namespace orvelline
