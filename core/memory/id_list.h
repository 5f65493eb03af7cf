// Giving back what the shell allocated for item-id lists, and a release for what needs none.
#pragma once

#include <windows.h>

#include <shtypes.h>

namespace orvelline {

// Gives an item-id list back to the shell's allocator; null is accepted.
void FreeIdList(LPITEMIDLIST list);

// The release function for values that need none.
inline void NoOp(void* /*value*/) {}

}  // namespace orvelline
