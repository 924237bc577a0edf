// The row count with jumps: a run of rows of equal width is crossed in one
// closed-form step instead of row by row, wherever that is cheaper.
#pragma once

#include <cstdint>

#include "staircase.h"

namespace pathcount {

enum class jump_rule {
  by_cost,  // jump when the closed form costs less than stepping
  always,   // jump across every run of two or more rows (or columns): for tests
};

// Preconditions: the start and the target are admissible.
std::uint32_t count_rows_with_jumps(const staircase& box, bool vector,
                                    jump_rule rule = jump_rule::by_cost);

// The last row in [y, e2] whose width is at most w (rows widen going up).
// Precondition: width(y) <= w.
std::int64_t last_row_of_width(const staircase& box, std::int64_t y, std::int64_t w);

// Number of odd integers in [a, b).
inline std::int64_t odd_count(std::int64_t a, std::int64_t b) {
  return (b >> 1) - (a >> 1);
}

}  // namespace pathcount
