// A number that stands for the user who runs the process.
#pragma once

#include <cstdint>

namespace orvelline {

inline constexpr uint32_t kNoUserNameHash = 0xFFFFFFFF;

// The first four bytes, little-endian, of the SHA-1 of the user's NameDnsDomain name (UTF-16,
// without its terminator); kNoUserNameHash when the name or its digest cannot be had. Worked out
// on the first call and kept, a failure included.
uint32_t GetUserNameHash();

}  // namespace orvelline
