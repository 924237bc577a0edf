// The counting cases that matter, through f and the bounds as the driver sets them.
#include "engine/count.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/limits.h"
#include "support/reference.h"
#include "surface.h"

namespace pathcount {
namespace {

using testing::max32;
using testing::min32;

struct count_case {
  const char* name;  // why the case is here
  problem p;
  std::int32_t expected;
};

void PrintTo(const count_case& c, std::ostream* os) {
  *os << c.name;
}

class Count : public ::testing::TestWithParam<count_case> {};

TEST_P(Count, MatchesKnownAnswer) {
  const count_case& c = GetParam();
  surface::m = c.p.m;
  surface::n = c.p.n;
  surface::e1 = c.p.e1;
  surface::e2 = c.p.e2;
  EXPECT_EQ(surface::f(c.p.s1, c.p.s2), c.expected) << testing::to_input(c.p) << ": " << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Count,
    ::testing::Values(
        count_case{"start_is_the_target", {1, 1, 0, 0, 0, 0}, 1},
        count_case{"point_below_the_line_fails", {1, 1, 0, 0, 1, 1}, 1},
        count_case{"slope_one_1x2", {1, 1, 0, 0, 1, 2}, 3},
        count_case{"slope_one_2x2", {1, 1, 0, 0, 2, 2}, 4},
        count_case{"slope_one_3x3", {1, 1, 0, 0, 3, 3}, 8},
        count_case{"slope_one_4x4", {1, 1, 0, 0, 4, 4}, 42},
        count_case{"slope_one_5x5", {1, 1, 0, 0, 5, 5}, 101},
        count_case{"steeper_boundary", {2, 1, 0, 0, 3, 3}, 15},
        count_case{"negative_over_negative", {-1, -1, 0, 0, 2, 2}, 4},
        count_case{"target_fails", {1, 2, 0, 0, 3, 3}, 0},
        count_case{"start_beyond_target", {1, 1, 2, 2, 1, 1}, 0},
        count_case{"start_above_target_row", {1, 1, 0, 2, 5, 1}, 0},
        count_case{"minus_one_is_odd", {1, 1, -1, -1, 1, 1}, 3},
        count_case{"negative_start", {3, 2, -2, -1, 2, 3}, 70},
        count_case{"zero_over_zero_is_nan", {0, 0, 0, 0, 3, 3}, 30},
        count_case{"nan_on_row_0_inf_above", {1, 0, 0, 0, 3, 3}, 30},
        count_case{"minus_inf_above_row_0", {-1, 0, 0, 0, 3, 3}, 0},
        count_case{"inf_below_row_0_nan_on_it", {-1, 0, -3, -3, 0, 0}, 44},
        count_case{"minus_inf_on_negative_rows_fails_start", {1, 0, -1, -1, 1, 1}, 0},
        count_case{"binary32_bound_30_999998", {31, 7, 31, 7, 31, 7}, 0},
        count_case{"binary32_bound_12_999999", {13, 11, 13, 11, 13, 11}, 0},
        count_case{"steps_past_the_coordinate_limit_add_0", {1, 1, 0, max32, 1, max32}, 1},
        count_case{"odd_row_at_the_limit", {1, 1, max32 - 1, max32 - 2, max32, max32 - 1}, 3},
        count_case{"even_row_at_int32_min", {-1, 1, min32, min32, min32 + 2, min32 + 1}, 3},
        count_case{"count_wraps_modulo_2_32", {1, 1, 0, 0, 17, 17}, -980045121},
        count_case{"wide_target_row_fails_at_once", {1, 1, 0, 0, 99999, 0}, 0},
        count_case{"one_column_a_million_rows", {0, 1, 0, 5, 0, 2000000}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pathcount
