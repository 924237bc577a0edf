// Every jump and both orientations against the plain row count, on medium boxes
// that are tall, wide and square, cut by seeded random staircases.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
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
#include "support/per_set.h"
#include "support/reference.h"

namespace pathcount {
namespace {

struct shape {
  const char* name;
  std::int64_t max_w, max_h;
};

void PrintTo(const shape& s, std::ostream* os) {
  *os << s.name;
}
const char* name_of(const shape& s) {
  return s.name;
}

using Jumps = testing::per_set<shape>;

// A box of up to max_w x max_h points whose staircase runs from near the start to
// the target: the slope is about w / h times a random factor, the rows anywhere
// from near 0 to near 2^31 (where float(y) moves in steps of up to 128), so runs
// of equal rows and columns of every length occur, on odd and even rows. Now and
// then a slope of zero, below zero or over zero, for which every row is full.
problem random_box(std::mt19937& rng, const shape& s) {
  const auto pick = [&](std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
  };
  const std::int64_t w = pick(0, s.max_w - 1), h = pick(0, s.max_h - 1);
  std::int64_t y0 = 0;
  switch (rng() % 3) {
    case 0:
      y0 = pick(-50, 1000);
      break;
    case 1:
      y0 = pick(1 << 24, 1 << 26);
      break;
    default:
      y0 = pick(0, INT32_MAX - h);
      break;
  }
  problem p;
  p.s2 = static_cast<std::int32_t>(y0);
  p.e2 = static_cast<std::int32_t>(y0 + h);
  if (rng() % 6 == 0) {
    p.m = static_cast<std::int32_t>(pick(-3, 3));
    p.n = static_cast<std::int32_t>(pick(-1, 1));
    p.s1 = static_cast<std::int32_t>(pick(-1000, 1000));
    p.e1 = static_cast<std::int32_t>(p.s1 + w);
    return p;
  }
  const double q = static_cast<double>(std::max<std::int64_t>(w, 1)) / static_cast<double>(h + 1) *
                   std::uniform_real_distribution<double>(0.2, 1.1)(rng);
  p.n = static_cast<std::int32_t>(pick(1, 1 << 20));
  p.m = static_cast<std::int32_t>(std::clamp(std::round(q * p.n), 1.0, 2147483647.0));
  const double line = static_cast<double>(p.m) / p.n * static_cast<double>(p.e2);
  const std::int64_t e1 =
      static_cast<std::int64_t>(std::clamp(std::floor(line), -2e9, 2e9)) - pick(0, 2);
  p.e1 = static_cast<std::int32_t>(e1);
  p.s1 = static_cast<std::int32_t>(std::max<std::int64_t>(e1 - w, INT32_MIN));
  return p;
}

// One way of counting a staircase: a strategy with its options. A new strategy
// is one more row of the table.
struct way {
  std::string name;
  std::function<std::uint32_t(const staircase&, const std::vector<row_run>&)> count;
};

// Every way with the kernel set `k`.
std::vector<way> all_ways(const kernel_set& k) {
  std::vector<way> ways;
  {
    const std::string set = k.name;
    ways.push_back({"rows, " + set, [&k](const staircase& b, const std::vector<row_run>& r) {
                      return sweep_rows(b, r, k);
                    }});
    for (const grouping& g : testing::groupings) {
      ways.push_back({"turned columns, " + set + ", " + testing::describe(g),
                      [&k, g](const staircase& b, const std::vector<row_run>& r) {
                        return count_columns_grouped(b, column_runs(r), k, g);
                      }});
      ways.push_back({"rows, " + set + ", " + testing::describe(g),
                      [&k, g](const staircase& b, const std::vector<row_run>& r) {
                        return count_rows_with_jumps(b, r, k, g);
                      }});
    }
    ways.push_back({"columns, " + set, [&k](const staircase& b, const std::vector<row_run>& r) {
                      return testing::count_columns(b, column_runs(r), k);
                    }});
  }
  return ways;
}

TEST_P(Jumps, EveryWayMatchesThePlainRowCount) {
  const shape& shape = the_case();
  std::mt19937 rng(42);
  const std::vector<way> ways = all_ways(set());
  int counted = 0, cut = 0;
  for (int i = 0; i < 400; ++i) {
    const problem p = random_box(rng, shape);
    const staircase box = staircase::of(p);
    if (!box.start_admissible() || !box.target_admissible()) continue;
    ++counted;
    if (box.width(box.s2) < box.full_width()) ++cut;
    const std::vector<row_run> runs = row_runs(box);
    const std::uint32_t plain = sweep_rows(box, runs, scalar_kernels);
    const std::string input = testing::to_input(p);
    for (const way& w : ways) ASSERT_EQ(w.count(box, runs), plain) << w.name << ": " << input;
    ASSERT_EQ(count_paths(p), plain) << "default engine: " << input;
  }
  EXPECT_GT(counted, 200);
  EXPECT_GT(cut, counted / 4);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Jumps,
    testing::every_set(::testing::Values(shape{"square", 60, 60}, shape{"tall", 12, 4000},
                                         shape{"wide", 4000, 12}, shape{"large", 400, 400})),
    testing::case_and_set_name<Jumps::ParamType>);

}  // namespace
}  // namespace pathcount
