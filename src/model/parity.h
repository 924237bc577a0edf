// Row parity: a diagonal step leaves only from rows whose y is odd, negative rows
// too (-1 is odd, -2 even).
#pragma once

#include <cstdint>

namespace pathcount {

inline bool is_odd(std::int64_t y) {
  return (y & 1) != 0;
}

}  // namespace pathcount
