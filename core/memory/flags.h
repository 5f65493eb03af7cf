// Tests on bit flags.
#pragma once

#include <cstdint>

namespace orvelline {

// Whether any bit of `flag` is set in `value`.
constexpr bool HasFlag(uint32_t value, uint32_t flag) {
  return (value & flag) != 0;
}

}  // namespace orvelline
