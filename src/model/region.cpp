// Binary32 region arithmetic. The build uses -ffp-contract=off and SSE
// arithmetic, so each operation below is one correctly rounded binary32 step.
#include "model/region.h"

#include <cmath>
#include <limits>

namespace pathcount {

float slope(std::int32_t m, std::int32_t n) {
  return static_cast<float>(m) / static_cast<float>(n);
}

float row_bound(float q, std::int32_t y) {
  return q * static_cast<float>(y);
}

bool fails(std::int32_t x, float bound) {
  return static_cast<float>(x) > bound;
}

std::int64_t right_end(float bound) {
  constexpr std::int64_t int_max = std::numeric_limits<std::int32_t>::max();
  constexpr float two31 = 2147483648.0f;
  if (std::isnan(bound) || bound >= two31) return int_max;  // float(INT32_MAX) is 2^31
  if (bound < -two31) return no_point;                      // float(INT32_MIN) is -2^31
  // floor(bound) itself passes: it is an integer at most bound and rounding is
  // monotone. Larger integers pass only by rounding down onto bound, which needs
  // them within half an ulp (at most 64 below 2^31), so the answer lies in
  // [lo, lo + 64]; float(x) is monotone there, so bisect.
  std::int64_t lo = static_cast<std::int64_t>(std::floor(static_cast<double>(bound)));
  // Below 2^24 in magnitude every integer of [lo, lo + 64] is a float, so none
  // above lo rounds down onto the bound: lo is the answer, with no bisection.
  constexpr std::int64_t exact = std::int64_t{1} << 24;
  if (lo > -exact && lo + 64 < exact) return lo;
  std::int64_t hi = lo + 64 < int_max ? lo + 64 : int_max;
  // Invariant: lo passes; everything above hi fails (or is out of range).
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo + 1) / 2;
    if (fails(static_cast<std::int32_t>(mid), bound)) {
      hi = mid - 1;
    } else {
      lo = mid;
    }
  }
  return lo;
}

}  // namespace pathcount
