// The program's surface: the four process-wide bounds and f, the count of
// admissible paths from a point to the target (e1, e2) under those bounds. They
// live in their own namespace, so that `using namespace pathcount;` brings no
// one-letter names into scope.
#pragma once

#include <cstdint>

namespace pathcount::surface {

inline std::int32_t m = 0, n = 0, e1 = 0, e2 = 0;

// Paths from (x, y) to (e1, e2), reduced into the signed 32-bit range.
// Throws std::bad_alloc when the count's memory cannot be had.
std::int32_t f(std::int32_t x, std::int32_t y);

}  // namespace pathcount::surface
