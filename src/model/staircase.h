// The admissible part of the box from the start to the target, row by row.
//
// Row y holds the points s1 <= x <= min(e1, right end of row y). For a positive
// finite slope the bound q * y never decreases with y, and neither do the rows;
// for any other slope the bound never increases, so once the target row is
// admissible every row below it is full. Either way, when the start and the
// target are admissible, every row in between is non-empty and rows only widen
// (or stay full) going up.
#pragma once

#include <algorithm>
#include <cstdint>

#include "model/problem.h"
#include "model/region.h"

namespace pathcount {

struct staircase {
  float q;
  std::int32_t s1, s2, e1, e2;

  static staircase of(const problem& p) { return {slope(p.m, p.n), p.s1, p.s2, p.e1, p.e2}; }

  // Number of admissible points of row y inside the box (0 when there are none).
  std::int64_t width(std::int32_t y) const {
    const std::int64_t r = std::min<std::int64_t>(row_right_end(q, y), e1);
    return r < s1 ? 0 : r - s1 + 1;
  }
  std::int64_t full_width() const { return std::int64_t{e1} - s1 + 1; }
  std::int64_t height() const { return std::int64_t{e2} - s2 + 1; }

  bool start_admissible() const { return s1 <= e1 && s2 <= e2 && width(s2) > 0; }
  bool target_admissible() const { return width(e2) == full_width(); }
};

}  // namespace pathcount
