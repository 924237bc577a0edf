// Staircases with many corners, the kind the grouped counts are for: a shallow
// boundary cutting a tall box into runs of `run` rows, or a steep one widening
// each row of a wide box by about `run` points, with about `corners` corners.
// One maker for the tests, the fuzz target and the benchmarks; each picks the
// shapes its own way (seeded random draws, the input's bytes, a fixed list).
#pragma once

#include <cstdint>

#include "model/problem.h"

namespace pathcount::testing {

struct corner_shape {
  enum class place { zero, two_to_24, top };

  bool wide = false;
  std::int64_t corners = 1;  // at least 1
  std::int64_t run = 1;      // at least 1
  // The slope is k / (k * run + jitter) (tall) or its inverse (wide): runs of
  // `run` rows give or take one now and then.
  std::int64_t k = 1, jitter = 0;
  // The first row: `first_row` from 0, from 2^24 or from the highest first row
  // of a tall box this long (negative below it), kept within
  // [0, highest_first_row()].
  place near = place::zero;
  std::int64_t first_row = 0;
  std::int64_t extra_rows = 0;  // tall: rows past the last whole run
  // How far left of the bound of the start row and of the target row the start
  // and the target lie.
  std::int64_t start_inside = 0, target_inside = 0;
};

// The highest first row the shape allows: a tall box ends below 2^31, a wide
// one's bound stays below 2 * 10^9.
std::int64_t highest_first_row(const corner_shape& s);

// The box of the shape. Its bound and rows are exact; the start and the target
// columns are worked out in double precision, so either may lie just outside
// the region: callers skip boxes whose start or target is not admissible.
problem many_corners(const corner_shape& s);

}  // namespace pathcount::testing
