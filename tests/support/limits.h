// The 32-bit limits every test of the borders uses.
#pragma once

#include <cstdint>
#include <limits>

namespace pathcount::testing {

inline constexpr std::int32_t max32 = std::numeric_limits<std::int32_t>::max();
inline constexpr std::int32_t min32 = std::numeric_limits<std::int32_t>::min();

}  // namespace pathcount::testing
