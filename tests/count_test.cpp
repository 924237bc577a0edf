// The counting cases that matter, through f and the bounds as the driver sets them.
#include "count.h"

#include <gtest/gtest.h>

#include "bounds.h"
#include "reference.h"

namespace pathcount {
namespace {

struct count_case {
  problem p;
  std::int32_t expected;
  const char* why;
};

class Count : public ::testing::TestWithParam<count_case> {};

TEST_P(Count, MatchesKnownAnswer) {
  const count_case& c = GetParam();
  m = c.p.m;
  n = c.p.n;
  e1 = c.p.e1;
  e2 = c.p.e2;
  EXPECT_EQ(f(c.p.s1, c.p.s2), c.expected) << testing::to_input(c.p) << ": " << c.why;
}

constexpr std::int32_t max32 = 2147483647;
constexpr std::int32_t min32 = -2147483647 - 1;

INSTANTIATE_TEST_SUITE_P(
    Cases, Count,
    ::testing::Values(
        count_case{{1, 1, 0, 0, 0, 0}, 1, "start is the target"},
        count_case{{1, 1, 0, 0, 1, 1}, 1, "(1, 0) fails"}, count_case{{1, 1, 0, 0, 1, 2}, 3, ""},
        count_case{{1, 1, 0, 0, 2, 2}, 4, ""}, count_case{{1, 1, 0, 0, 3, 3}, 8, ""},
        count_case{{1, 1, 0, 0, 4, 4}, 42, ""}, count_case{{1, 1, 0, 0, 5, 5}, 101, ""},
        count_case{{2, 1, 0, 0, 3, 3}, 15, "steeper boundary"},
        count_case{{-1, -1, 0, 0, 2, 2}, 4, "negative over negative"},
        count_case{{1, 2, 0, 0, 3, 3}, 0, "target fails"},
        count_case{{1, 1, 2, 2, 1, 1}, 0, "start beyond target"},
        count_case{{1, 1, 0, 2, 5, 1}, 0, "start above target row"},
        count_case{{1, 1, -1, -1, 1, 1}, 3, "-1 is odd"}, count_case{{3, 2, -2, -1, 2, 3}, 70, ""},
        count_case{{0, 0, 0, 0, 3, 3}, 30, "0/0 is NaN"},
        count_case{{1, 0, 0, 0, 3, 3}, 30, "NaN on row 0, +inf above"},
        count_case{{-1, 0, 0, 0, 3, 3}, 0, "-inf above row 0"},
        count_case{{-1, 0, -3, -3, 0, 0}, 44, "+inf below row 0, NaN on it"},
        count_case{{1, 0, -1, -1, 1, 1}, 0, "-inf on negative rows fails the start"},
        count_case{{31, 7, 31, 7, 31, 7}, 0, "binary32 bound 30.999998"},
        count_case{{13, 11, 13, 11, 13, 11}, 0, "binary32 bound 12.999999"},
        count_case{{1, 1, 0, max32, 1, max32}, 1, "steps past the coordinate limit add 0"},
        count_case{{1, 1, max32 - 1, max32 - 2, max32, max32 - 1}, 3, "odd row at the limit"},
        count_case{{-1, 1, min32, min32, min32 + 2, min32 + 1}, 3, "even row at INT32_MIN"},
        count_case{{1, 1, 0, 0, 17, 17}, -980045121, "3,314,922,175 wraps"},
        count_case{{1, 1, 0, 0, 99999, 0}, 0, "wide target row fails at once"},
        count_case{{0, 1, 0, 5, 0, 2000000}, 1, "one column, a million rows"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace pathcount
