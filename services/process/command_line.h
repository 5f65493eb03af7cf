#pragma once

#include "core/text/wide_string.h"

namespace orvelline {

enum class Quotes : bool { kWhenNeeded, kAlways };

// Appends an argument, behind a blank unless the line is empty, so that CommandLineToArgvW gives
// it back as exactly that one argument. A null argument is an empty one.
void AppendArgument(cWCS& commandLine, const wchar_t* argument,
                    Quotes quotes = Quotes::kWhenNeeded);

}  // namespace orvelline
