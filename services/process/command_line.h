#pragma once

#include "core/text/wide_string.h"

namespace orvelline {

enum class Quotes : bool { kWhenNeeded, kAlways };

// Appends an argument, behind a blank unless the line is empty, so that CommandLineToArgvW gives
// it back as exactly that one argument. A null argument is an empty one.
void AppendArgument(cWCS& commandLine, const wchar_t* argument,
                    Quotes quotes = Quotes::kWhenNeeded);

enum class WindowsFolder : bool { kWindows, kSystem };

// Windows' own folder or its system folder, and behind it a backslash and `name` when one is
// given: where Windows' own programs are started from, never from the current folder or the path.
// False, with the path empty, when the folder cannot be had.
bool GetWindowsFolderPath(cWCS& path, WindowsFolder folder, const wchar_t* name = nullptr);

}  // namespace orvelline
