// The counting cases that matter, with their known answers: the table the
// count test runs through f, and the first part of the table the library and
// the Python module are checked against (tests/support/count_table.h).
#pragma once

#include <cstdint>
#include <ostream>

#include "model/problem.h"
#include "support/limits.h"

namespace pathcount::testing {

struct count_case {
  const char* name;  // why the case is here
  problem p;
  std::int32_t expected;
};

inline constexpr count_case known_counts[] = {
    {"start_is_the_target", {1, 1, 0, 0, 0, 0}, 1},
    {"point_below_the_line_fails", {1, 1, 0, 0, 1, 1}, 1},
    {"slope_one_1x2", {1, 1, 0, 0, 1, 2}, 3},
    {"slope_one_2x2", {1, 1, 0, 0, 2, 2}, 4},
    {"slope_one_3x3", {1, 1, 0, 0, 3, 3}, 8},
    {"slope_one_4x4", {1, 1, 0, 0, 4, 4}, 42},
    {"slope_one_5x5", {1, 1, 0, 0, 5, 5}, 101},
    {"steeper_boundary", {2, 1, 0, 0, 3, 3}, 15},
    {"negative_over_negative", {-1, -1, 0, 0, 2, 2}, 4},
    {"target_fails", {1, 2, 0, 0, 3, 3}, 0},
    {"start_beyond_target", {1, 1, 2, 2, 1, 1}, 0},
    {"start_above_target_row", {1, 1, 0, 2, 5, 1}, 0},
    {"minus_one_is_odd", {1, 1, -1, -1, 1, 1}, 3},
    {"negative_start", {3, 2, -2, -1, 2, 3}, 70},
    {"zero_over_zero_is_nan", {0, 0, 0, 0, 3, 3}, 30},
    {"nan_on_row_0_inf_above", {1, 0, 0, 0, 3, 3}, 30},
    {"minus_inf_above_row_0", {-1, 0, 0, 0, 3, 3}, 0},
    {"inf_below_row_0_nan_on_it", {-1, 0, -3, -3, 0, 0}, 44},
    {"minus_inf_on_negative_rows_fails_start", {1, 0, -1, -1, 1, 1}, 0},
    {"binary32_bound_30_999998", {31, 7, 31, 7, 31, 7}, 0},
    {"binary32_bound_12_999999", {13, 11, 13, 11, 13, 11}, 0},
    {"steps_past_the_coordinate_limit_add_0", {1, 1, 0, max32, 1, max32}, 1},
    {"odd_row_at_the_limit", {1, 1, max32 - 1, max32 - 2, max32, max32 - 1}, 3},
    {"even_row_at_int32_min", {-1, 1, min32, min32, min32 + 2, min32 + 1}, 3},
    {"count_wraps_modulo_2_32", {1, 1, 0, 0, 17, 17}, -980045121},
    {"wide_target_row_fails_at_once", {1, 1, 0, 0, 99999, 0}, 0},
    {"one_column_a_million_rows", {0, 1, 0, 5, 0, 2000000}, 1}};

// Test output names the case rather than dumping its bytes.
inline void PrintTo(const count_case& c, std::ostream* os) {
  *os << c.name;
}

}  // namespace pathcount::testing
