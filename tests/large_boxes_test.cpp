// Boxes far beyond brute force, cut into about ten thousand corners, counted
// with each kernel set. Each answer is pinned by two different ways of counting
// agreeing: the run-by-run jumps of the earlier engine (one schoolbook product a
// run, rows or columns) and the grouped counts of this one. The ctest time-out guards against a
// hang; speed is measured by the benchmarks, not here.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/count.h"
#include "support/per_set.h"
#include "support/reference.h"

namespace pathcount {
namespace {

struct large_case {
  const char* name;
  problem p;
  std::int32_t expected;
};

void PrintTo(const large_case& c, std::ostream* os) {
  *os << c.name;
}
const char* name_of(const large_case& c) {
  return c.name;
}

using LargeBoxes = testing::per_set<large_case>;

TEST_P(LargeBoxes, CountMatchesPinnedAnswer) {
  const large_case& c = the_case();
  // The fast engine whatever the build's default (a plain build would take hours).
  const engine_options opt{
      .kernels = &set(), .closed_forms = true, .columns = true, .divide_conquer = true};
  EXPECT_EQ(static_cast<std::int32_t>(count_paths(c.p, opt)), c.expected)
      << testing::to_input(c.p) << " with " << set().name;
}

INSTANTIATE_TEST_SUITE_P(
    Pinned, LargeBoxes,
    testing::every_set(::testing::Values(
        large_case{"tall_slope_1_over_100", {1, 100, 0, 0, 10000, 2147483647}, -1980497970},
        large_case{"tall_slope_1_over_1000", {1, 1000, 0, 0, 10000, 2147483647}, -7864820},
        large_case{"tall_slope_1_over_10000", {1, 10000, 0, 0, 10000, 2147483647}, 1706209153},
        large_case{"wide_slope_1000", {1000, 1, 0, 0, 10000000, 10000}, -703980080},
        large_case{"wide_slope_10000", {10000, 1, 0, 0, 100000000, 10000}, -1593887950},
        large_case{"wide_slope_1000000", {1000000, 1, 0, 0, 2147483647, 10000}, -537862265})),
    testing::case_and_set_name<LargeBoxes::ParamType>);

}  // namespace
}  // namespace pathcount
