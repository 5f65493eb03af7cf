// Starting the family's programs with a command line, and telling the user when that fails.
#pragma once

#include <windows.h>

namespace orvelline {

// What a launcher answers when it started nothing.
inline constexpr HRESULT kNotStarted = -1;
// What RunCommandLine passes on when elevation is impossible (user-account control off and the
// process no administrator).
inline constexpr HRESULT kCannotElevateResult = -2;

// Starts `program` with up to four arguments (the first null ends them), each arriving whole.
// Without `wait`: RunCommandLine's answer. With `wait`: the program's exit code once it has
// ended. kNotStarted, silently, for an empty program or a line of 1300 characters or more.
int RunProgram(bool wait, const wchar_t* program, const wchar_t* a1 = nullptr,
               const wchar_t* a2 = nullptr, const wchar_t* a3 = nullptr,
               const wchar_t* a4 = nullptr);

// Starts the command line without waiting; when Windows answers that it needs elevation, starts
// it once more through the elevation prompt. 0 when it started; kNotStarted when the user
// declined the prompt (silently) or the start failed (with a message box); kCannotElevateResult.
HRESULT RunCommandLine(const wchar_t* commandLine);

// The box of a start that failed with `error`, or that was refused before it was tried.
void ShowStartError(DWORD error, const wchar_t* commandLine);

// A box with the extension's caption and an error icon, for a launcher that refuses to start.
void ShowLauncherError(const wchar_t* text);

}  // namespace orvelline
