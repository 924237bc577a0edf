// Seeded random small problems aimed at the binary32 edges: slopes and rows
// whose bounds land past 2^24, near the int32 limits, negative, or divide by
// zero, with the box placed so that the boundary runs through it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "model/problem.h"
#include "support/limits.h"

namespace pathcount::testing {

class problem_generator {
 public:
  explicit problem_generator(std::uint32_t seed) : rng_(seed) {}

  // A box of at most (max_side + 1) x (max_side + 1) points.
  problem next(int max_side) {
    problem p;
    if (rng_() % 2 == 0) {
      // Any pair, zero denominators included.
      p.m = edge_value();
      p.n = rng_() % 8 == 0 ? 0 : edge_value();
    } else {
      // A moderate ratio, often of large numbers, so a small box is cut row by row.
      p.n = edge_value();
      if (p.n == 0) p.n = 1;
      const double r = std::uniform_real_distribution<double>(-0.2, 2.0)(rng_);
      p.m =
          static_cast<std::int32_t>(std::clamp(std::round(p.n * r), double(min32), double(max32)));
    }
    const std::int64_t h = pick(0, max_side);
    const std::int64_t w = pick(0, max_side);
    p.s2 = static_cast<std::int32_t>(std::min(row_value(), max32 - h));
    p.e2 = static_cast<std::int32_t>(p.s2 + h);
    // Put the target column just inside the bound of the target row, or near the
    // bound of another row, and now and then the start column just inside the
    // start row's bound, so that the boundary runs through the box.
    const int mode = static_cast<int>(rng_() % 4);
    const std::int64_t y = mode == 0 ? p.s2 + pick(0, h) : p.e2;
    std::int64_t e1 = near_bound(p, y) + (mode == 0 ? pick(-3, w + 3) : pick(-2, 1));
    e1 = std::clamp<std::int64_t>(e1, min32 + w, max32);
    std::int64_t s1 = e1 - w;
    if (mode == 1) s1 = std::clamp(near_bound(p, p.s2) - pick(0, 2), e1 - max_side, e1);
    p.e1 = static_cast<std::int32_t>(e1);
    p.s1 = static_cast<std::int32_t>(s1);
    if (rng_() % 16 == 0) std::swap(p.s1, p.e1);  // now and then a start beyond the target
    return p;
  }

 private:
  // Roughly where row y's bound lies (anywhere, when it is not finite).
  std::int64_t near_bound(const problem& p, std::int64_t y) {
    const double b = static_cast<double>(p.m) / static_cast<double>(p.n) * static_cast<double>(y);
    return std::isfinite(b) ? static_cast<std::int64_t>(std::floor(std::clamp(b, -3e9, 3e9)))
                            : row_value();
  }

  std::int64_t pick(std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng_);
  }

  // Around 0, 2^24, 2^25, 2^30 and the limits, with either sign, or anywhere.
  std::int64_t near_edge() {
    static constexpr std::int64_t centres[] = {0,     1 << 24, 1 << 25,    1 << 26,   1 << 30,
                                               max32, min32,   -(1 << 24), -(1 << 30)};
    const std::int64_t c = centres[rng_() % std::size(centres)];
    return std::clamp<std::int64_t>(c + pick(-8, 8), min32, max32);
  }

  std::int32_t edge_value() {
    switch (rng_() % 4) {
      case 0:
        return static_cast<std::int32_t>(pick(-4, 4));
      case 1:
        return static_cast<std::int32_t>(near_edge());
      case 2:
        return static_cast<std::int32_t>(pick(1, 1000));
      default:
        return static_cast<std::int32_t>(pick(min32, max32));
    }
  }

  std::int64_t row_value() {
    switch (rng_() % 3) {
      case 0:
        return pick(-6, 6);
      case 1:
        return near_edge();
      default:
        return pick(min32, max32);
    }
  }

  std::mt19937 rng_;
};

}  // namespace pathcount::testing
