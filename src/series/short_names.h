// Short names for the sizes and coefficients that the series code's loops use,
// for source files only (no header includes this one).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pathcount {

using u32 = std::uint32_t;
using i64 = std::int64_t;

// An index or size as the standard containers take it. Preconditions: n >= 0.
inline std::size_t sz(i64 n) {
  return static_cast<std::size_t>(n);
}

}  // namespace pathcount
