// The periodic closed form against the other ways of counting: seeded boxes
// whose staircase opens one column every R rows, R even (and, beside them, odd R
// and starts off the boundary, which must take another way), starts of every
// phase of a block, off the origin, negative, rows straddling 2^24 and near the
// top of the 32-bit range; the row sweep is the reference. Large boxes are
// pinned by the closed form and the grouped runs agreeing.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "engine/choose.h"
#include "engine/count.h"
#include "engine/row_sweep.h"
#include "kernels/kernels.h"
#include "model/period.h"
#include "model/runs.h"
#include "model/staircase.h"
#include "support/reference.h"

namespace pathcount {
namespace {

using i64 = std::int64_t;

i64 floor_div(i64 a, i64 b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Every fast path, the closed form as the rule says.
engine_options with_periodic(periodic_rule rule) {
  return {.kernels = &best_kernel_set(),
          .closed_forms = true,
          .columns = true,
          .divide_conquer = true,
          .periodic = rule};
}

// Slope 1 / r from the start (s1, s2) to `extra` rows past the corner of column
// s1 + w; `off` columns left of the boundary (0: on it, so its first run holds
// its column alone).
problem box_at(i64 r, i64 s2, i64 w, i64 extra, i64 off) {
  const i64 s1 = floor_div(s2, r) - off;
  const i64 e1 = s1 + w;
  return {1,
          static_cast<std::int32_t>(r),
          static_cast<std::int32_t>(s1),
          static_cast<std::int32_t>(s2),
          static_cast<std::int32_t>(e1),
          static_cast<std::int32_t>(r * e1 + extra)};
}

TEST(PeriodicStaircase, MatchesTheSweepOnSeededBoxes) {
  std::mt19937_64 rng(25);
  const auto pick = [&](i64 lo, i64 hi) {
    return lo + static_cast<i64>(rng() % static_cast<std::uint64_t>(hi - lo + 1));
  };
  int counted = 0, closed = 0, odd_closed = 0, negative_closed = 0, mid_block_closed = 0;
  for (int i = 0; i < 4000; ++i) {
    const int kind = static_cast<int>(rng() % 10);
    i64 r = 2 * pick(1, 20);
    if (kind == 0) r = 2 * pick(50, 5000);   // long periods, few columns
    if (kind == 1) r = 2 * pick(0, 20) + 1;  // odd: never the even form
    const i64 w = kind == 0 ? pick(1, 6) : pick(1, 40);
    const i64 h = r * w + 3 * r;
    i64 s2 = pick(-3000, 3000);
    switch (rng() % 4) {
      case 0:  // corner rows straddling 2^24, where binary32 rows round
        s2 = (i64{1} << 24) - pick(0, h);
        break;
      case 1:  // near the top of the 32-bit range
        s2 = 2147483647 - h - pick(0, 100);
        break;
      case 2:
        s2 = -s2 * 1000;
        break;
      default:
        break;
    }
    const problem p = box_at(r, s2, w, pick(0, 2 * r), kind == 2 ? pick(1, 2) : 0);
    const staircase box = staircase::of(p);
    const plan chosen = choose(box, with_periodic(periodic_rule::always));
    const bool admissible = box.start_admissible() && box.target_admissible();
    const std::uint32_t expected = admissible ? sweep_rows(box, scalar_kernels) : 0u;
    ASSERT_EQ(count_paths(p, with_periodic(periodic_rule::always)), expected)
        << testing::to_input(p) << " by " << strategy_name(chosen.how);
    counted += admissible;
    if (chosen.how == strategy::periodic_even) {
      ++closed;
      odd_closed += r % 2;
      negative_closed += p.s2 < 0;
      mid_block_closed += p.s2 % r != 0;
    }
  }
  EXPECT_GT(counted, 3000);
  // The even boxes whose rows round to the pattern (not those near 2^24 and
  // 2^31, nor one column wide) take the closed form, from every phase of a block.
  EXPECT_GT(closed, 1500);
  EXPECT_GT(negative_closed, 300);
  EXPECT_GT(mid_block_closed, 1000);
  EXPECT_EQ(odd_closed, 0);
}

// The test without the pass (every corner checked in binary32) against the
// one fed every run, on periodic boxes and on boxes a little off: a start one
// column in, a target one row short of its corner, odd periods, slopes that
// are not 1 / R, rows near 2^24 where the quick test must step aside.
TEST(PeriodicStaircase, QuickTestAgreesWithTheRuns) {
  std::mt19937_64 rng(2524);
  const auto pick = [&](i64 lo, i64 hi) {
    return lo + static_cast<i64>(rng() % static_cast<std::uint64_t>(hi - lo + 1));
  };
  int found = 0, quick_found = 0;
  for (int i = 0; i < 20000; ++i) {
    const i64 r = pick(1, 12);
    const i64 w = pick(1, 300);
    i64 s2 = pick(-100000, 100000);
    if (rng() % 4 == 0) s2 = (i64{1} << 24) - pick(0, r * w + 100);
    problem p = box_at(r, s2, w, pick(0, 2 * r), rng() % 8 == 0 ? 1 : 0);
    if (rng() % 8 == 0) p.e2 -= static_cast<std::int32_t>(pick(0, 2));
    if (rng() % 8 == 0) p.m = static_cast<std::int32_t>(pick(2, 5));
    const staircase box = staircase::of(p);
    if (!box.start_admissible() || !box.target_admissible()) continue;
    if (box.width(box.s2) == box.full_width()) continue;
    period_finder finder(box.full_width());
    for (const row_run& run : row_runs(box)) finder.add(run);
    const std::optional<period_shape> slow = finder.shape(), quick = find_period(box);
    const std::string input = testing::to_input(p);
    found += slow.has_value();
    quick_found += quick.has_value();
    if (quick) {
      ASSERT_TRUE(slow) << input;
      EXPECT_EQ(quick->period, slow->period) << input;
      EXPECT_EQ(quick->last_corner, slow->last_corner) << input;
    } else if (slow && box.e2 < (1 << 24) - 65 && box.full_width() > 2) {
      ADD_FAILURE() << input << ": periodic by its runs, not by the quick test";
    }
  }
  EXPECT_GT(quick_found, 5000);
  EXPECT_GT(found, quick_found);  // the rows near 2^24
}

// Far past the sweep: the closed form against the grouped runs or divide and
// conquer (the chooser with the closed form off). A corner that rounding moves
// (slope 1/1000 at column 10,774) leaves the box to the other ways.
TEST(PeriodicStaircase, LargeBoxesAgreeWithTheOtherWays) {
  struct large_case {
    problem p;
    bool closed;
  };
  const large_case cases[] = {
      {{1, 100, 0, 0, 10000, 1001000}, true},      {{1, 16, 0, 0, 30000, 480100}, true},
      {{1, 10, -300, -3000, 20000, 200003}, true}, {{1, 4, 5, 23, 30000, 120050}, true},
      {{1, 2, 0, 0, 300000, 600001}, true},  // where divide and conquer would pay
      {{1, 1000, 0, 0, 11000, 11000100}, false},   {{1, 101, 0, 0, 3000, 303100}, false},
  };
  for (const large_case& c : cases) {
    const staircase box = staircase::of(c.p);
    const plan chosen = choose(box, with_periodic(periodic_rule::by_cost));
    EXPECT_EQ(chosen.how == strategy::periodic_even, c.closed)
        << testing::to_input(c.p) << ": " << strategy_name(chosen.how);
    EXPECT_EQ(count_paths(c.p, with_periodic(periodic_rule::by_cost)),
              count_paths(c.p, with_periodic(periodic_rule::never)))
        << testing::to_input(c.p) << " by " << strategy_name(chosen.how) << " and by "
        << strategy_name(choose(box, with_periodic(periodic_rule::never)).how);
  }
}

}  // namespace
}  // namespace pathcount
