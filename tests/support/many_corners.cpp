#include "support/many_corners.h"

#include <algorithm>
#include <cmath>

#include "support/limits.h"

namespace pathcount::testing {
namespace {

constexpr std::int64_t max_span = 2'000'000'000;

// A tall box's rows from its first to its last whole run.
std::int64_t span(const corner_shape& s) {
  return std::min<std::int64_t>(s.corners * s.run, max_span);
}

// A wide box's rows: few, since the widths reach 2^31 fast.
std::int64_t wide_rows(const corner_shape& s) {
  return std::min<std::int64_t>(s.corners, max_span / s.run);
}

std::int64_t tall_top(const corner_shape& s) {
  return max32 - span(s) - 2;
}

}  // namespace

std::int64_t highest_first_row(const corner_shape& s) {
  return s.wide ? std::min(tall_top(s), max_span / s.run - wide_rows(s)) : tall_top(s);
}

problem many_corners(const corner_shape& s) {
  const std::int64_t base = s.near == corner_shape::place::zero        ? 0
                            : s.near == corner_shape::place::two_to_24 ? std::int64_t{1} << 24
                                                                       : tall_top(s);
  const std::int64_t y0 = std::clamp<std::int64_t>(base + s.first_row, 0, highest_first_row(s));
  const std::int64_t slow = std::max<std::int64_t>(1, s.k * s.run + s.jitter);
  problem p;
  p.s2 = static_cast<std::int32_t>(y0);
  if (s.wide) {
    p.m = static_cast<std::int32_t>(slow);
    p.n = static_cast<std::int32_t>(s.k);
    p.e2 = static_cast<std::int32_t>(y0 + wide_rows(s));
  } else {
    p.m = static_cast<std::int32_t>(s.k);
    p.n = static_cast<std::int32_t>(slow);
    p.e2 = static_cast<std::int32_t>(std::min<std::int64_t>(y0 + span(s) + s.extra_rows, max32));
  }
  const double q = static_cast<double>(p.m) / p.n;
  const auto column = [&](std::int32_t y, std::int64_t inside) {
    const double x = std::floor(q * y) - static_cast<double>(inside);
    return static_cast<std::int32_t>(std::clamp(x, -1e9, 2e9));
  };
  p.s1 = column(p.s2, s.start_inside);
  p.e1 = column(p.e2, s.target_inside);
  return p;
}

}  // namespace pathcount::testing
