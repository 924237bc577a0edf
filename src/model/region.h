// The region test in binary32, and its row-by-row form.
//
// A point (x, y) fails when float(x) > bound(y), bound(y) = (float(m) / float(n))
// * float(y), each operation rounded to binary32, ordered comparison (a NaN bound
// passes every point). float(x) is non-decreasing in x, so each row's admissible
// points are exactly those up to one right end, which `right_end` finds exactly.
#pragma once

#include <cstdint>

namespace pathcount {

// Right ends are int64 so that "no admissible point" has a value below INT32_MIN.
inline constexpr std::int64_t no_point = std::int64_t{INT32_MIN} - 1;

// float(m) / float(n), rounded to binary32.
float slope(std::int32_t m, std::int32_t n);

// q * float(y), rounded to binary32.
float row_bound(float q, std::int32_t y);

// The literal per-point test: true when float(x) > bound.
bool fails(std::int32_t x, float bound);

// The largest int32 x with float(x) <= bound, or `no_point` if there is none.
// A NaN bound admits every x.
std::int64_t right_end(float bound);

// Right end of row y, for slope q.
inline std::int64_t row_right_end(float q, std::int32_t y) {
  return right_end(row_bound(q, y));
}

}  // namespace pathcount
