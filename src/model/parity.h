// Row parity: a diagonal step leaves only from rows whose y is odd, negative rows
// too (-1 is odd, -2 even).
#pragma once

#include <cstdint>

namespace pathcount {

inline bool is_odd(std::int64_t y) {
  return (y & 1) != 0;
}

// Number of odd integers in [a, b), a <= b: how many rows of [a, b) have a diagonal.
inline std::int64_t odd_rows(std::int64_t a, std::int64_t b) {
  return (b >> 1) - (a >> 1);
}

}  // namespace pathcount
