// Rings of strings that live as long as the module, for texts that a caller does not own.
#pragma once

#include <cstdint>

#include "core/text/narrow_string.h"
#include "core/text/wide_string.h"

namespace orvelline {

// The strings of a ring are handed out in turn, each as its last user left it: set the whole text
// before reading it. A text stays valid until 30 more have been taken. The ring has no lock, so
// two threads asking at once may get the same string; use a temporary on one thread, at once.
inline constexpr int kTemporaries = 30;

cWCStr& GetTempWCS();
cMbs& GetTempMbs();

}  // namespace orvelline
