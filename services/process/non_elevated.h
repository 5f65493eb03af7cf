// Starting a program without the rights of an elevated caller, through a temporary scheduled task:
// a child of an elevated process would inherit its token.
#pragma once

#include <windows.h>

namespace orvelline {

inline constexpr wchar_t kDefaultTaskName[] = L"OVTempTask";

// Runs the program, its path in double quotes, with the parameters (may be null or empty) behind
// it exactly as given: the program receives the same arguments that CommandLineToArgvW makes of
// them, through the task and directly alike. Otherwise as RunNonElevatedCommand.
bool RunNonElevated(const wchar_t* program, const wchar_t* parameters, const wchar_t* taskName,
                    DWORD timeoutMs, DWORD* exitCode = nullptr, HANDLE token = nullptr);

// Takes a command line in an escaped form: a single quote stands for a double quote, and a
// backslash before a single or double quote is dropped and leaves that quote as it is. That plain
// command line runs either directly, when the system has no user-account control or this process
// already runs with a limited token, or as a task (null name: kDefaultTaskName) that the system's
// SCHTASKS deletes, creates, runs at once and deletes again. The task's name and command line
// reach SCHTASKS as one argument each, whatever they hold.
//
// With the task, true when the run command ended within the time-out; its exit code (not the
// program's) then goes to `exitCode`. The first two commands get `token`. When the first wait
// needs a second, later waits are twice as long. Directly, true when the program was started.
// False whenever the program or the run command could not be started.
bool RunNonElevatedCommand(const wchar_t* commandLine, const wchar_t* taskName, DWORD timeoutMs,
                           DWORD* exitCode = nullptr, HANDLE token = nullptr);

}  // namespace orvelline
