// Staircases with many corners, the kind the grouped counts are for: shallow or
// steep slopes, widths up to a few thousand, runs of 1 to 10^6 rows, first rows
// near 0, 2^24 and 2^31, both orientations. Every grouping, for every kernel set,
// against the same count jumping each run on its own; small boxes also against
// the plain sweep.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "engine/column_groups.h"
#include "engine/count.h"
#include "engine/row_jumps.h"
#include "engine/row_sweep.h"
#include "model/runs.h"
#include "support/column_count.h"
#include "support/engine_variants.h"
#include "support/groupings.h"
#include "support/many_corners.h"
#include "support/per_set.h"
#include "support/reference.h"

namespace pathcount {
namespace {

enum class orientation { tall, wide };

const char* name(orientation o) {
  return o == orientation::tall ? "tall" : "wide";
}

void PrintTo(orientation o, std::ostream* os) {
  *os << name(o);
}
const char* name_of(orientation o) {
  return name(o);
}

using ManyCorners = testing::per_set<orientation>;

// A box cut by a staircase of about 1 to 2500 corners, each run 1 to 2^20 rows
// long (tall) or each row that many points wider than the last (wide), its
// first row near 0, 2^24 or the top of the 32-bit range.
problem random_many_corners(std::mt19937& rng, orientation o) {
  const auto pick = [&](std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
  };
  using place = testing::corner_shape::place;
  testing::corner_shape s;
  s.wide = o == orientation::wide;
  s.corners = pick(1, rng() % 4 == 0 ? 2500 : 300);
  s.run = std::int64_t{1} << pick(0, 20);
  s.k = pick(1, 9);
  s.jitter = pick(-1, 1);
  switch (rng() % 3) {
    case 0:
      s.near = place::zero;
      s.first_row = pick(0, 1000);
      break;
    case 1:
      s.near = place::two_to_24;
      s.first_row = pick(-100, 100);
      break;
    default:
      s.near = place::top;
      s.first_row = -pick(0, 1000);
      break;
  }
  if (!s.wide) s.extra_rows = pick(0, s.run);
  s.start_inside = pick(0, 2);
  s.target_inside = pick(0, 1);
  return testing::many_corners(s);
}

TEST_P(ManyCorners, EveryGroupingMatchesRunByRunJumps) {
  const orientation o = the_case();
  const kernel_set& kernels = set();
  std::mt19937 rng(o == orientation::tall ? 91 : 92);
  int counted = 0, corners = 0, small = 0, other_side = 0;
  for (int i = 0; i < 40; ++i) {
    const problem p = random_many_corners(rng, o);
    const staircase box = staircase::of(p);
    if (!box.start_admissible() || !box.target_admissible()) continue;
    const std::vector<row_run> rows = row_runs(box);
    // Along the shorter side, as the engine does.
    const bool by_rows = box.full_width() <= box.height();
    const std::vector<column_run> columns = column_runs(rows);
    const auto count = [&](const grouping& g) {
      return by_rows ? count_rows_with_jumps(box, rows, kernels, g)
                     : count_columns_grouped(box, columns, kernels, g);
    };
    ++counted;
    corners += static_cast<int>(std::min(rows.size(), columns.size()));
    const std::string input = testing::to_input(p);
    // One run at a time, then every other grouping.
    const std::uint32_t expected = count(testing::groupings[0]);
    for (const grouping& g : std::span(testing::groupings).subspan(1)) {
      ASSERT_EQ(count(g), expected)
          << input << ": " << (by_rows ? "rows" : "turned columns") << ", " << testing::describe(g);
    }
    if (box.full_width() <= box.height() && box.full_width() * box.height() < 20'000'000) {
      ++small;
      ASSERT_EQ(sweep_rows(box, rows, kernels), expected) << input << ": plain row sweep";
    }
    if (box.height() < box.full_width() && box.full_width() * box.height() < 20'000'000) {
      ++small;
      ASSERT_EQ(testing::count_columns(box, columns, kernels), expected)
          << input << ": plain column sweep";
    }
    if (box.full_width() <= 20'000 && box.height() <= 20'000) {
      // Along the longer side, with that side's default grouping.
      ++other_side;
      ASSERT_EQ(by_rows ? count_columns_grouped(box, columns, kernels)
                        : count_rows_with_jumps(box, rows, kernels),
                expected)
          << input << ": the other orientation, " << (by_rows ? "turned columns" : "rows");
    }
    engine_options opt = default_options();
    opt.kernels = &kernels;
    opt.closed_forms = opt.columns = true;
    ASSERT_EQ(count_paths(p, opt), expected) << input << ": the engine";
  }
  EXPECT_GT(counted, 25);
  EXPECT_GT(corners, counted * 50);  // the boxes are cut into many corners
  EXPECT_GT(small, 3);
  EXPECT_GT(other_side, 10);  // and many are counted along the other side too
}

INSTANTIATE_TEST_SUITE_P(Staircases, ManyCorners,
                         testing::every_set(::testing::Values(orientation::tall,
                                                              orientation::wide)),
                         testing::case_and_set_name<ManyCorners::ParamType>);

}  // namespace
}  // namespace pathcount
