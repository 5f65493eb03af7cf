// Starting the family's programs from a program path and its arguments.
#pragma once

#include <windows.h>

namespace orvelline {

// What a launcher answers when the program was not started.
inline constexpr int kNotStarted = -1;

// Starts the command line without waiting. When Windows asks for elevation, the start is made
// once more through the elevation prompt. 0 when a process was started, kNotStarted when not
// (a declined prompt quietly, any other failure with a message box), and -2 when elevation is
// impossible because user-account control is off for a non-administrator.
int RunCommandLine(const wchar_t* commandLine);

// Starts `program` with the arguments up to the first null one, each quoted when it holds a
// blank. Without `wait` as RunCommandLine. With `wait` the call blocks until the program ends
// and answers its exit code; a program that could not be started answers kNotStarted, never the
// error of the failed start. A line that does not fit 1300 characters starts nothing.
int RunProgram(bool wait, const wchar_t* program, const wchar_t* a1 = nullptr,
               const wchar_t* a2 = nullptr, const wchar_t* a3 = nullptr,
               const wchar_t* a4 = nullptr);

}  // namespace orvelline
