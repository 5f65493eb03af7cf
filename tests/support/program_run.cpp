/*
 * Starts a program with its output and error output on one pipe, collects them on a reader thread
 * and waits for the process up to the limit, ending it when that passes. The exit code is read
 * once the process has ended, and the result is returned once the reader has finished.
 */
#include "tests/support/program_run.h"

#include <optional>

#include "core/memory/owned.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

// This process's environment with `variables` set, as a block for CreateProcessW.
std::wstring EnvironmentWith(const std::vector<std::pair<std::wstring, std::wstring>>& variables) {
  // The variables are set in this process itself while its block is copied, so another thread
  // reading the environment meanwhile sees them too.
  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> saved;
  for (const auto& [name, value] : variables) {
    wchar_t old[1024];
    const DWORD length = GetEnvironmentVariableW(name.c_str(), old, 1024);
    saved.emplace_back(name, length && length < 1024
                                 ? std::optional<std::wstring>(std::wstring(old, length))
                                 : std::nullopt);
    SetEnvironmentVariableW(name.c_str(), value.c_str());
  }
  wchar_t* strings = GetEnvironmentStringsW();
  // The block is a run of terminated strings closed by an empty one. For A=1 and B=2, `end` stops
  // at index 8, and the copy takes 9 characters, the closing null included.
  const wchar_t* end = strings;
  while (*end) end += wcslen(end) + 1;
  std::wstring block(strings, static_cast<size_t>(end + 1 - strings));
  FreeEnvironmentStringsW(strings);
  for (const auto& [name, old] : saved) {
    SetEnvironmentVariableW(name.c_str(), old ? old->c_str() : nullptr);
  }
  return block;
}

}  // namespace

ProgramRun RunProgram(const std::wstring& commandLine,
                      const std::vector<std::pair<std::wstring, std::wstring>>& variables,
                      DWORD milliseconds) {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  Require(CreatePipe(&readEnd, &writeEnd, &inherited, 0), "CreatePipe");
  const HandleHolder reading(readEnd);
  HandleHolder writing(writeEnd);
  // Both ends were created inheritable, but the program needs only the writing one.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = startup.hStdError = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  // CreateProcessW may write into the command line, so it gets a copy of its own.
  std::wstring line = commandLine;
  std::wstring environment = EnvironmentWith(variables);
  PROCESS_INFORMATION started{};
  Require(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                         environment.data(), nullptr, &startup, &started),
          "CreateProcessW");
  const HandleHolder process(started.hProcess);
  CloseHandle(started.hThread);
  // ReadFile reports the end of the pipe only when no writing handle is left. With this one open,
  // the reader would never finish and the last wait below would hang.
  writing.Close();
  // The output is read on a thread of its own, so that a full pipe cannot stall the program.
  ProgramRun run;
  struct Reader {
    HANDLE pipe;
    std::string* output;
  } reader{readEnd, &run.output};
  const HandleHolder readerThread(CreateThread(
      nullptr, 0,
      [](void* argument) -> DWORD {
        auto* reader = static_cast<Reader*>(argument);
        char bytes[4096];
        DWORD count = 0;
        while (ReadFile(reader->pipe, bytes, sizeof bytes, &count, nullptr) && count) {
          reader->output->append(bytes, count);
        }
        return 0;
      },
      &reader, 0, nullptr));
  run.ended = WaitForSingleObject(process.Get(), milliseconds) == WAIT_OBJECT_0;
  if (!run.ended) {
    TerminateProcess(process.Get(), 99);
    // TerminateProcess returns before the process is gone; without this wait, the exit code could
    // still read as STILL_ACTIVE.
    WaitForSingleObject(process.Get(), INFINITE);
  }
  GetExitCodeProcess(process.Get(), &run.exitCode);
  WaitForSingleObject(readerThread.Get(), INFINITE);
  return run;
}

}  // namespace orvelline
