// Two periodic stretches glued at one changed block (series/glued_walk.h):
// the first passage series against its equation, the count against a plain
// walk of the slack with every block's kernel (test code) on seeded cases with
// every kernel set, the runs' test for runs of other lengths against synthetic
// runs, and the engine's closed form against the other ways on boxes whose
// binary32 boundary moves one corner or a few.
#include "series/glued_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/choose.h"
#include "engine/count.h"
#include "kernels/kernels.h"
#include "model/period.h"
#include "model/region.h"
#include "model/runs.h"
#include "model/staircase.h"
#include "series/odd_glued_walk.h"
#include "series/periodic_walk.h"
#include "series/short_names.h"
#include "support/per_set.h"
#include "support/reference.h"
#include "support/series_reference.h"

namespace pathcount {
namespace {

using series = std::vector<u32>;

using testing::schoolbook;

// (1 + u)^a (1 - u)^-b to n terms, by Pascal's rule (b >= 0).
series kernel(i64 a, i64 b, i64 n) {
  series x(sz(n), 0u);
  x[0] = 1;
  for (i64 s = 0; s < a; ++s)
    for (i64 j = n - 1; j >= 1; --j) x[sz(j)] += x[sz(j - 1)];
  for (i64 s = 0; s < b; ++s)
    for (i64 j = 1; j < n; ++j) x[sz(j)] += x[sz(j - 1)];
  return x;
}

// The slack walk itself: the first run leaves N(t) = [u^(w0 - 1 - t)] (1 +
// u)^o (1 - u)^-rows (t_0 = 0 alone on a corner), block k >= w0 moves t to t +
// 1 - d with weight G_k[d] and kills it below 0; the count is the sum of N_n(t)
// E[t + 1].
u32 walk(const periodic_box& b) {
  const i64 n = b.width - 1, len = b.width + 2;
  std::vector<series> kernels(sz(n + 1), kernel(b.period / 2, b.period, len));
  for (const block_defect& d : b.defects) kernels[sz(d.block)] = kernel(d.odd, d.rows, len);
  for (const block_stretch& s : b.stretches) {
    for (i64 j = 0; j < s.blocks; ++j) {
      const block_kernel& g = s.pattern[sz(j) % s.pattern.size()];
      kernels[sz(s.first + j)] = kernel(g.odd, g.rows, len);
    }
  }
  if (b.period % 2 == 1) {
    // An odd period's blocks cross (R - 1) / 2 odd rows or one more, by the
    // parity of the row they start from: block 1's from odd_first, every block
    // of odd length flips the next one's.
    std::vector<i64> rows(sz(n + 1), b.period);
    std::vector<bool> other(sz(n + 1), false);
    for (const block_defect& d : b.defects) {
      rows[sz(d.block)] = d.rows;
      other[sz(d.block)] = true;
    }
    for (const block_stretch& s : b.stretches) {
      for (i64 j = 0; j < s.blocks; ++j) {
        rows[sz(s.first + j)] = s.pattern[sz(j) % s.pattern.size()].rows;
        other[sz(s.first + j)] = true;
      }
    }
    i64 parity = b.odd_first - (b.period - 1) / 2;
    for (i64 k = 1; k <= n; ++k) {
      if (!other[sz(k)]) kernels[sz(k)] = kernel((b.period - 1) / 2 + parity, b.period, len);
      parity ^= rows[sz(k)] & 1;
    }
  }
  const series top = kernel(b.odd_above, b.above, len);
  const series first = kernel(b.start_odd, b.start_rows, b.start_width);
  series state(sz(b.start_width));
  for (i64 t = 0; t < b.start_width; ++t) state[sz(t)] = first[sz(b.start_width - 1 - t)];
  for (i64 k = b.start_width; k <= n; ++k) {
    const series& g = kernels[sz(k)];
    series next(state.size() + 1, 0u);
    for (i64 t = 0; t < static_cast<i64>(state.size()); ++t)
      for (i64 to = 0; to <= t + 1; ++to) next[sz(to)] += state[sz(t)] * g[sz(t + 1 - to)];
    state = next;
  }
  u32 count = 0;
  for (i64 t = 0; t < static_cast<i64>(state.size()); ++t) count += state[sz(t)] * top[sz(t + 1)];
  return count;
}

std::string text(const periodic_box& b) {
  std::ostringstream s;
  s << "period " << b.period << ", width " << b.width << ", above " << b.above << " ("
    << b.odd_above << " odd), first run " << b.start_width << " wide, " << b.start_rows << " rows ("
    << b.start_odd << " odd), changed blocks";
  for (const block_defect& d : b.defects)
    s << ' ' << d.block << " (" << d.rows << " rows, " << d.odd << " odd)";
  for (const block_stretch& r : b.stretches) {
    s << ", blocks " << r.first << " .. " << r.first + r.blocks - 1 << " repeating";
    for (const block_kernel& g : r.pattern) s << ' ' << g.rows << '/' << g.odd;
  }
  return s.str();
}

// The engine with the periodic closed form taken wherever it can be, or never.
engine_options periodic_options(periodic_rule rule) {
  return {.kernels = &best_kernel_set(), .periodic = rule};
}

// The box of slope 1 / r from (s1, s2) to (e1, e2). Preconditions: every value
// fits 32 bits.
problem slope_box(i64 r, i64 s1, i64 s2, i64 e1, i64 e2) {
  const auto v = [](i64 x) { return static_cast<std::int32_t>(x); };
  return {1, v(r), v(s1), v(s2), v(e1), v(e2)};
}

// A random first run up to `widest` wide (1: the start on a corner), its
// rows and odd rows, and the rows above the last corner.
template <class Pick>
void pick_start_and_top(periodic_box& b, Pick& pick, i64 widest) {
  if (widest > 1) {
    b.start_width = pick(2, widest);
    b.start_rows = pick(1, 2 * b.period);
    b.start_odd = (b.start_rows - pick(0, 1)) / 2;
  }
  b.above = pick(1, 40);
  b.odd_above = (b.above + pick(0, 1)) / 2;
}

class GluedWalk : public testing::per_set<> {};

// F (1 - F)^R = t (1 + F)^(R/2), checked term by term, at lengths about each
// Newton step and the products' switch to the transform.
TEST_P(GluedWalk, FirstPassageSolvesItsEquation) {
  for (const i64 r : {2, 4, 120, 1000}) {
    for (const i64 n : {1, 2, 3, 4, 17, 64, 65, 300, 1100}) {
      if (r == 1000 && n > 300) continue;  // the check's powers are schoolbook
      series f(sz(n));
      first_passage_series(r, n, f.data(), set_series());
      series one_minus(f.size()), one_plus(f.size());
      for (i64 j = 0; j < n; ++j) {
        one_minus[sz(j)] = (j == 0 ? 1u : 0u) - f[sz(j)];
        one_plus[sz(j)] = (j == 0 ? 1u : 0u) + f[sz(j)];
      }
      series left = f, right(sz(n), 0u);
      for (i64 s = 0; s < r; ++s) left = schoolbook(left, one_minus, n);
      series p(sz(n), 0u);
      p[0] = 1;
      for (i64 s = 0; s < r / 2; ++s) p = schoolbook(p, one_plus, n);
      for (i64 j = 1; j < n; ++j) right[sz(j)] = p[sz(j - 1)];
      ASSERT_EQ(f[0], 0u);
      ASSERT_EQ(left, right) << "R = " << r << ", n = " << n << " with " << set().name;
    }
  }
}

// Seeded cases: even periods 2 .. 12 and 120, widths 2 .. 60 and a few past the
// products' switch to the transform; a start on a corner with one to five
// changed blocks anywhere (the first, the last, side by side, between), of any
// length and odd count (up to 24, of distinct lengths), or a first run 2 .. W wide (either side of
// the power projection's switch to its halving steps) with up to three; target rows 1 .. 60 above.
TEST_P(GluedWalk, MatchesTheWalkOnSeededCases) {
  std::mt19937_64 rng(2541);
  const auto pick = [&](i64 lo, i64 hi) {
    return lo + static_cast<i64>(rng() % static_cast<std::uint64_t>(hi - lo + 1));
  };
  const i64 periods[] = {2, 4, 6, 8, 10, 12, 120};
  int first = 0, last = 0, adjacent = 0, several = 0, wide = 0, wide_alone = 0, distinct = 0;
  for (int i = 0; i < 600; ++i) {
    periodic_box b{};
    b.period = periods[pick(0, 6)];
    b.width = i < 18 ? pick(150, 400) : pick(2, 60);
    if (i % 3 == 2) {
      b.start_width = pick(2, b.width);
      b.start_rows = pick(1, 3 * b.period);
      b.start_odd = (b.start_rows - pick(0, 1)) / 2;
    }
    const i64 room = b.width - b.start_width;  // blocks start_width .. width - 1
    // Now and then more changed blocks of distinct lengths than the count
    // keeps the kernels of (16).
    const bool many = i % 10 == 7 && room >= 24;
    const i64 count = many                ? pick(17, 24)
                      : b.start_width > 1 ? std::min<i64>(room, pick(0, 3))
                                          : std::min<i64>(room, i % 2 == 0 ? 1 : pick(2, 5));
    std::vector<i64> blocks;
    if (count > 0 && i % 5 == 0) blocks.push_back(b.start_width);
    if (count > 0 && i % 5 == 1) blocks.push_back(b.width - 1);
    while (static_cast<i64>(blocks.size()) < count) {
      const i64 k = pick(b.start_width, b.width - 1);
      if (std::find(blocks.begin(), blocks.end(), k) == blocks.end()) blocks.push_back(k);
    }
    std::sort(blocks.begin(), blocks.end());
    for (std::size_t j = 0; j < blocks.size(); ++j) {
      const i64 rows = many ? static_cast<i64>(j) + 1 : pick(1, 2 * b.period + 1);
      b.defects.push_back({blocks[j], rows, i % 3 == 0 ? pick(0, rows) : rows / 2});
    }
    distinct += many;
    b.above = pick(1, 60);
    b.odd_above = i % 3 == 0 ? pick(0, b.above) : (b.above + pick(0, 1)) / 2;
    if (b.start_width == 1 && blocks.empty()) continue;  // the plain even form's
    wide += b.start_width > 1;
    wide_alone += b.start_width > 1 && blocks.empty();
    if (!blocks.empty()) {
      first += blocks.front() == b.start_width;
      last += blocks.back() == b.width - 1;
    }
    several += blocks.size() > 1;
    for (std::size_t j = 1; j < blocks.size(); ++j) adjacent += blocks[j] == blocks[j - 1] + 1;
    ASSERT_EQ(periodic_glued_count(b, set_series()), walk(b)) << text(b) << " with " << set().name;
  }
  EXPECT_GT(first, 50);
  EXPECT_GT(last, 50);
  EXPECT_GT(several, 150);
  EXPECT_GT(adjacent, 30);
  EXPECT_GT(wide, 150);
  EXPECT_GT(wide_alone, 30);
  EXPECT_GT(distinct, 15);
}

// Seeded cases with stretches of repeating blocks (periods 1 .. 8 and 16,
// rows and odd ones moved from R and R / 2 by up to 4 and adding up to a
// period's), one to three of them with changed blocks between, beside and
// without, a start on a corner or a first run inside; widths up to 60, and a
// few of 150 - 500 where a stretch passes the quadratic leaf.
TEST_P(GluedWalk, StretchesOfRepeatingBlocksMatchTheWalk) {
  std::mt19937_64 rng(2555);
  const auto pick = [&](i64 lo, i64 hi) {
    return lo + static_cast<i64>(rng() % static_cast<std::uint64_t>(hi - lo + 1));
  };
  const i64 periods[] = {2, 4, 6, 10, 100};
  int adjacent = 0, partial = 0, long_ones = 0, with_defects = 0, wide = 0;
  for (int i = 0; i < 300; ++i) {
    periodic_box b{};
    b.period = periods[pick(0, 4)];
    b.width = i < 6 ? pick(150, 500) : pick(3, 60);
    pick_start_and_top(b, pick, i % 4 == 3 ? std::max<i64>(2, b.width / 3) : 1);
    const i64 half = b.period / 2;
    // Cut blocks start_width .. width - 1 into pieces: stretches, changed
    // blocks and plain ones.
    for (i64 at = b.start_width; at < b.width;) {
      const i64 left = b.width - at, what = pick(0, 5);
      if (what <= 2) {
        const i64 period = i % 9 == 8 ? 16 : pick(1, 8), blocks = pick(1, left);
        block_stretch s{at, blocks, {}};
        i64 rows = 0, odd = 0;
        for (i64 j = 0; j + 1 < period; ++j) {
          const i64 r = std::max<i64>(1, b.period + pick(-4, 4)),
                    o = std::clamp<i64>(half + pick(-2, 2), 0, r);
          s.pattern.push_back({r, o});
          rows += r;
          odd += o;
        }
        // The last of the period makes up the sums, if it can.
        const i64 r = period * b.period - rows, o = period * half - odd;
        if (r < 1 || o < 0 || o > r) continue;
        s.pattern.push_back({r, o});
        long_ones += blocks > 128;
        partial += blocks % period != 0;
        adjacent +=
            !b.stretches.empty() && b.stretches.back().first + b.stretches.back().blocks == at;
        b.stretches.push_back(s);
        at += blocks;
      } else if (what == 3) {
        const i64 r = pick(1, 2 * b.period + 1);
        b.defects.push_back({at, r, pick(0, r)});
        ++at;
      } else {
        at += pick(1, left);
      }
    }
    if (b.stretches.empty()) continue;
    with_defects += !b.defects.empty();
    wide += b.start_width > 1;
    ASSERT_EQ(periodic_glued_count(b, set_series()), walk(b)) << text(b) << " with " << set().name;
  }
  EXPECT_GT(adjacent, 20);
  EXPECT_GT(partial, 100);
  EXPECT_GT(long_ones, 3);
  EXPECT_GT(with_defects, 80);
  EXPECT_GT(wide, 40);
}

// A period of b columns (b = 3, 5, 7, 9): every block in a stretch whose
// pattern (a multiple of b long) averages R = 2h / b rows, or changed; short
// and long stretches, partial periods, changed blocks between them and at
// either end, widths past the products' switch to the transform, a first run
// on the corner or wider (its power projection of a b-th root).
TEST_P(GluedWalk, PeriodsOfSeveralColumnsMatchTheWalk) {
  std::mt19937_64 rng(2577);
  const auto pick = [&](i64 lo, i64 hi) {
    return lo + static_cast<i64>(rng() % static_cast<std::uint64_t>(hi - lo + 1));
  };
  int counted = 0, long_ones = 0, partial = 0, with_defects = 0, wide = 0;
  for (int i = 0; i < 200; ++i) {
    periodic_box b{};
    b.period_columns = 2 * pick(1, 4) + 1;
    b.period = 2 * pick(b.period_columns / 2 + 1, i % 5 == 4 ? 500 : 12);
    b.width = i < 5 ? pick(150, 400) : pick(2, 60);
    pick_start_and_top(b, pick, i % 4 == 3 ? std::max<i64>(2, b.width / 2) : 1);
    const i64 columns = b.period_columns, half = b.period / 2;
    for (i64 at = b.start_width; at < b.width;) {
      const i64 left = b.width - at;
      if (pick(0, 3) == 0) {
        const i64 r = pick(1, 2 * b.period / columns + 2);
        b.defects.push_back({at, r, pick(0, r)});
        ++at;
        continue;
      }
      // A pattern of k b blocks: rows k 2h, odd rows k h, near R and R / 2 each.
      const i64 period = columns * pick(1, 2), blocks = pick(1, left);
      const i64 rows_of = period / columns * b.period, odd_of = period / columns * half;
      block_stretch st{at, blocks, {}};
      i64 rows = 0, odd = 0;
      for (i64 j = 0; j + 1 < period; ++j) {
        const i64 r = std::max<i64>(1, (rows_of - rows) / (period - j) + pick(-1, 1));
        const i64 o = std::clamp<i64>((odd_of - odd) / (period - j) + pick(-1, 1), 0, r);
        st.pattern.push_back({r, o});
        rows += r;
        odd += o;
      }
      const i64 r = rows_of - rows, o = odd_of - odd;
      if (r < 1 || o < 0 || o > r) continue;
      st.pattern.push_back({r, o});
      long_ones += blocks > 128;
      partial += blocks % period != 0;
      b.stretches.push_back(st);
      at += blocks;
    }
    ++counted;
    with_defects += !b.defects.empty();
    wide += b.start_width > 1;
    ASSERT_EQ(periodic_glued_count(b, set_series()), walk(b))
        << text(b) << ", " << columns << " columns, with " << set().name;
  }
  EXPECT_GT(counted, 150);
  EXPECT_GT(long_ones, 3);
  EXPECT_GT(partial, 80);
  EXPECT_GT(with_defects, 80);
  EXPECT_GT(wide, 30);
}

INSTANTIATE_TEST_SUITE_P(Sets, GluedWalk, testing::every_set(), testing::set_name);

// The runs' test: runs of other lengths anywhere between the first and the
// last, the first of them alone in its length or not, up to max_defects of
// them (one more: no period); stretches of runs that repeat; a run that opens
// two columns (no period).
TEST(GluedRuns, FinderTakesRunsOfOtherLengths) {
  struct runs_case {
    std::vector<i64> rows;  // the middle runs' lengths (widths 2, 3, ...)
    std::optional<i64> period;
    std::vector<i64> defect_widths;
    int skip = -1;  // from this middle run on, one column more (a run opens two)
    std::vector<std::array<i64, 3>> stretches = {};  // first width, runs, period
    i64 columns = 1;                                 // the period's
  };
  const auto repeat = [](std::vector<i64> rows, std::vector<i64> pattern, int times,
                         std::vector<i64> after = {}) {
    for (int j = 0; j < times; ++j) rows.insert(rows.end(), pattern.begin(), pattern.end());
    rows.insert(rows.end(), after.begin(), after.end());
    return rows;
  };
  std::vector<runs_case> cases = {
      // A run that opens two columns ends the period, of another length or not.
      {{6, 6, 6, 6}, std::nullopt, {}, 2},
      {{6, 6, 7, 6}, std::nullopt, {}, 2},
      {{6, 7, 6, 6}, std::nullopt, {}, 2},
      {{6, 6, 6, 6}, 6, {}},
      {{5, 6, 6, 6}, 6, {2}},
      {{6, 5, 6, 6}, 6, {3}},
      {{6, 6, 6, 7}, 6, {5}},
      {{6, 7}, 6, {3}},
      {{6, 7, 7}, 7, {2}},
      {{6, 7, 6, 7}, 6, {3, 5}},
      {{6, 7, 8}, 6, {3, 4}},
      {{5, 6, 6, 5, 6}, 6, {2, 5}},
      // Three runs in a row of one length outweigh two of another.
      {{7, 7, 6, 6, 6}, 6, {2, 3}},
  };
  // Runs that repeat with a period of their own, averaging the period: a
  // stretch from three periods on, at the start, after plain runs, before a
  // changed one; patterns that average another length or repeat less are
  // changed runs one by one.
  const std::vector<runs_case> repeating = {
      {repeat({10, 10, 10}, {9, 11}, 3), 10, {}, -1, {{5, 6, 2}}},
      {repeat({}, {9, 11}, 3), 10, {}, -1, {{2, 6, 2}}},
      // An odd period's the same way (its glue is the odd form's chain).
      {repeat({11, 11, 11}, {12, 10}, 3), 11, {}, -1, {{5, 6, 2}}},
      {repeat({}, {96, 103, 96, 105}, 3, {100}), 100, {}, -1, {{2, 12, 4}}},
      {repeat({10, 10, 10}, {9, 11}, 3, {12, 10, 10}), 10, {11}, -1, {{5, 6, 2}}},
      {repeat({10, 10, 10}, {9, 11}, 2), 10, {5, 6, 7, 8}},
      {repeat({10, 10, 10, 10}, {9, 12}, 3), 10, {6, 7, 8, 9, 10, 11}},
      {repeat({10, 10, 10}, {9, 11}, 3, repeat({}, {8, 12, 10}, 3)),
       10,
       {},
       -1,
       {{5, 6, 2}, {11, 9, 3}}},
      // A period of several columns: runs averaging an even number of rows
      // over an odd one (every run then changed or in a stretch); an odd
      // number over an odd one, or any over an even one, has none (its
      // runs are changed runs of the first runs' period).
      {repeat({}, {142, 143, 143, 143, 143, 143, 143}, 3), 1000, {}, -1, {{2, 21, 7}}, 7},
      {repeat({}, {3, 4, 3}, 3, {4, 3}), 10, {11, 12}, -1, {{2, 9, 3}}, 3},
      {repeat({}, {5, 6, 6}, 3), 6, {2, 5, 8}},
      {repeat({}, {3, 4}, 3), 3, {3, 5, 7}},
      // Longer than the finder cuts its pending runs at, and changed runs on
      // both sides of a cut.
      {repeat({10, 10, 10}, {9, 11}, 5000), 10, {}, -1, {{5, 10000, 2}}},
      {repeat(repeat({}, {10, 10, 10, 12}, 1200), {9, 11}, 400),
       10,
       [] {
         std::vector<i64> w;
         for (i64 j = 0; j < 1200; ++j) w.push_back(4 * j + 5);
         return w;
       }(),
       -1,
       {{4802, 800, 2}}},
  };
  cases.insert(cases.end(), repeating.begin(), repeating.end());
  // As many as the finder keeps, and one more.
  for (const std::size_t n : {max_defects, max_defects + 1}) {
    runs_case c{{}, 8, {}};
    for (std::size_t j = 0; j < 2 * n; ++j) c.rows.push_back(j % 2 == 0 ? 8 : 9);
    for (std::size_t j = 0; j < n; ++j) c.defect_widths.push_back(2 * static_cast<i64>(j) + 3);
    if (n > max_defects) c.period.reset();
    cases.push_back(c);
  }
  for (const runs_case& c : cases) {
    const i64 full = static_cast<i64>(c.rows.size()) + 2 + (c.skip >= 0 ? 1 : 0);
    period_finder finder(full);
    std::ostringstream input;
    i64 y = 0;
    finder.add({y, y + 2, 1});  // the first run: any length
    y += 3;
    for (std::size_t j = 0; j < c.rows.size(); ++j) {
      const i64 width = static_cast<i64>(j) + 2 + (c.skip >= 0 && static_cast<int>(j) >= c.skip);
      finder.add({y, y + c.rows[j] - 1, width});
      y += c.rows[j];
      input << c.rows[j] << ' ';
    }
    finder.add({y, y + 4, full});
    const std::optional<period_shape> shape = finder.shape();
    ASSERT_EQ(shape.has_value(), c.period.has_value()) << input.str();
    if (!shape) continue;
    EXPECT_EQ(shape->period, *c.period) << input.str();
    EXPECT_EQ(shape->period_columns, c.columns) << input.str();
    EXPECT_EQ(shape->last_corner, y) << input.str();
    ASSERT_EQ(shape->defects.size(), c.defect_widths.size()) << input.str();
    for (std::size_t j = 0; j < c.defect_widths.size(); ++j) {
      const row_run& d = shape->defects[j];
      EXPECT_EQ(d.width, c.defect_widths[j]) << input.str();
      EXPECT_EQ(d.rows(), c.rows[sz(c.defect_widths[j] - 2)]) << input.str();
    }
    ASSERT_EQ(shape->stretches.size(), c.stretches.size()) << input.str();
    for (std::size_t j = 0; j < c.stretches.size(); ++j) {
      const run_stretch& r = shape->stretches[j];
      EXPECT_EQ(r.first.width, c.stretches[j][0]) << input.str();
      EXPECT_EQ(r.runs, c.stretches[j][1]) << input.str();
      EXPECT_EQ(static_cast<i64>(r.pattern.size()), c.stretches[j][2]) << input.str();
      for (std::size_t g = 0; g < r.pattern.size(); ++g)
        EXPECT_EQ(r.pattern[g].rows, c.rows[sz(c.stretches[j][0] - 2) + g]) << input.str();
    }
  }
}

// Boxes about the column where binary32 rounding first moves a corner of slope
// 1 / R (found by a scan of the runs, test code), starting on a corner left of
// it and ending right of it: the closed form against the other ways, the
// choice checked to be the glued form where the moved corner is inside.
TEST(GluedRuns, MovedCornersAgreeWithTheOtherWays) {
  const engine_options glued = periodic_options(periodic_rule::always),
                       other = periodic_options(periodic_rule::never);
  int counted = 0;
  for (const i64 r : {100, 120, 200, 1000, 1024 + 2}) {
    const float q = slope(1, static_cast<std::int32_t>(r));
    // The first column whose corner row is not R x (past R = 2: below 2^24 / R
    // the rows hold their bound's floor).
    i64 moved = -1;
    for (i64 x = 1; x * r < (i64{1} << 30) && moved < 0; ++x) {
      const auto y = static_cast<std::int32_t>(x * r);
      if (row_right_end(q, y) != x || row_right_end(q, y - 1) != x - 1) moved = x;
    }
    ASSERT_GT(moved, 0) << "R = " << r;
    for (const i64 before : {1, 2, 7, 40}) {
      for (const i64 after : {2, 9, 40}) {
        const i64 s1 = moved - before;
        // The start: the first row whose right end reaches s1, so that it holds
        // s1 alone.
        i64 s2 = s1 * r - 2 * r;
        while (row_right_end(q, static_cast<std::int32_t>(s2)) < s1) ++s2;
        const i64 e1 = moved + after;
        i64 e2 = e1 * r - 2 * r;
        while (row_right_end(q, static_cast<std::int32_t>(e2)) < e1) ++e2;
        const problem p = slope_box(r, s1, s2, e1, e2 + after % 5);
        const plan chosen = choose(staircase::of(p), glued);
        if (chosen.how != strategy::periodic) continue;  // not one moved corner only
        ++counted;
        // Left of the start the moved corner only shortens the first run; R =
        // 1026 first moves one at 2^24 rows, past which its runs alternate 1025
        // and 1027 (a stretch that repeats).
        const bool changed = !chosen.periodic.defects.empty() || !chosen.periodic.stretches.empty();
        EXPECT_EQ(changed, before >= 2 || r == 1026) << testing::to_input(p);
        EXPECT_TRUE(chosen.periodic.stretches.empty() || r == 1026) << testing::to_input(p);
        EXPECT_EQ(count_paths(p, glued), count_paths(p, other)) << testing::to_input(p);
      }
    }
  }
  EXPECT_GT(counted, 30);
}

// Seeded boxes of slope 1 / R (R even, 2 .. 2000) about 2^24, 2^25 and 2^26
// rows, where binary32 rounding moves corners by the handful, and of R = 2 ..
// 16 at 2^27 - 2^31, where rows come 16 - 256 to a float and some open two
// columns at once, starting on the boundary or up to three columns in: every
// one the chooser counts in closed form against the other ways.
TEST(GluedRuns, BoxesAboutTheBinadesAgreeWithTheOtherWays) {
  std::mt19937_64 rng(2547);
  const engine_options glued = periodic_options(periodic_rule::always),
                       other = periodic_options(periodic_rule::never);
  int closed = 0, several = 0, inside = 0, high_seen = 0, high_closed = 0, repeating = 0;
  for (int i = 0; i < 5000; ++i) {
    const bool high = i % 2 == 1;
    const i64 r = 2 * (1 + static_cast<i64>(rng() % (high ? 8 : 1000))),
              w = 2 + static_cast<i64>(rng() % (high ? 60 : 300));
    i64 y = (i64{1} << 24) - static_cast<i64>(rng() % static_cast<std::uint64_t>(r * w)) +
            static_cast<i64>(rng() % 3) * (i64{1} << 24);
    if (high) {
      y = (i64{1} << (27 + rng() % 4)) + static_cast<i64>(rng() % (i64{1} << 26));
      y = std::min(y, i64{2147483647} - r * (w + 3));
      if (rng() % 2 == 0) y = -y;
    }
    const float q = slope(1, static_cast<std::int32_t>(r));
    const i64 s1 = row_right_end(q, static_cast<std::int32_t>(y)) - static_cast<i64>(rng() % 4);
    const i64 e1 = s1 + w,
              e2 = e1 * r + static_cast<i64>(rng() % static_cast<std::uint64_t>(2 * r));
    const problem p = slope_box(r, s1, y, e1, e2);
    const plan chosen = choose(staircase::of(p), glued);
    high_seen += high;
    if (chosen.how != strategy::periodic) continue;
    ++closed;
    high_closed += high;
    several += chosen.periodic.defects.size() + chosen.periodic.stretches.size() > 1;
    repeating += !chosen.periodic.stretches.empty();
    inside += chosen.periodic.start_width > 1;
    ASSERT_EQ(count_paths(p, glued), count_paths(p, other)) << testing::to_input(p);
  }
  EXPECT_GT(closed, 1200);
  EXPECT_GT(several, 400);
  EXPECT_GT(repeating, 200);
  EXPECT_GT(inside, 600);
  // Up there most boxes open two columns in a run somewhere and have no period:
  // they must not be counted as if they had one.
  EXPECT_GT(high_seen, 2000);
  EXPECT_GT(high_closed, 0);
}

// Wider boxes across a binade's edge, where one pattern of repeating runs
// gives way to another (R = 100: 99, 101 below 2^26 and 96, 103, 96, 105 past
// it), starting on the boundary or a column in: the glued form with its
// stretches against the other ways, a few thousand columns each.
TEST(GluedRuns, StretchesAcrossABinadeAgreeWithTheOtherWays) {
  const engine_options glued = periodic_options(periodic_rule::always),
                       other = periodic_options(periodic_rule::never);
  int crossed = 0;
  for (const i64 r : {100, 1000, 20000}) {
    for (const int edge : {25, 26, 27, 30}) {
      for (const i64 in : {0, 1}) {
        const i64 w = r >= 20000 ? 600 : 3000;
        const i64 y = (i64{1} << edge) - r * w / 2;
        if (y + r * (w + 2) > i64{2147483647}) continue;
        const float q = slope(1, static_cast<std::int32_t>(r));
        const i64 s1 = row_right_end(q, static_cast<std::int32_t>(y)) - in;
        const problem p = slope_box(r, s1, y, s1 + w, y + r * (w + 1) + 7);
        const plan chosen = choose(staircase::of(p), glued);
        if (chosen.how != strategy::periodic) continue;
        crossed += chosen.periodic.stretches.size() >= 2;
        ASSERT_EQ(count_paths(p, glued), count_paths(p, other)) << testing::to_input(p);
      }
    }
  }
  EXPECT_GE(crossed, 10);
}

// Slopes m / n with m odd and n even (R = n / m rows a column: 3 / 100, 7 /
// 1000, 5 / 12, ...), tall, starting on a corner or up to 40 columns in (the
// power projection of a b-th root), below 2^24 rows, about the binades
// above it and negative: every box the chooser counts in closed form against
// the other ways, most of them with a period of several columns.
TEST(GluedRuns, SlopesOfSeveralColumnsAgreeWithTheOtherWays) {
  std::mt19937_64 rng(2579);
  const engine_options glued = periodic_options(periodic_rule::always),
                       other = periodic_options(periodic_rule::never);
  const std::array<std::array<i64, 2>, 9> slopes = {
      {{3, 100}, {7, 1000}, {5, 12}, {3, 4}, {9, 20}, {7, 16}, {11, 1000}, {101, 2000}, {5, 8}}};
  int closed = 0, several = 0, high = 0, inside = 0;
  for (int i = 0; i < 1500; ++i) {
    const auto [m, n] = slopes[sz(i) % slopes.size()];
    const float q = slope(static_cast<std::int32_t>(m), static_cast<std::int32_t>(n));
    const i64 w = 2 + static_cast<i64>(rng() % (i % 50 == 0 ? 600 : 120));
    i64 y = static_cast<i64>(rng() % 100000);
    if (i % 3 == 1) {
      y = (i64{1} << (24 + rng() % 3)) -
          static_cast<i64>(rng() % static_cast<std::uint64_t>(n * w / m + 1));
    }
    if (i % 7 == 3) y = -y - 1;
    const i64 in = i % 4 == 3 ? static_cast<i64>(rng() % (i % 8 == 7 ? 40 : 3)) : 0;
    const i64 s1 = row_right_end(q, static_cast<std::int32_t>(y)) - in;
    const i64 e1 = s1 + w;
    const i64 e2 = y + (w + 2) * n / m + static_cast<i64>(rng() % static_cast<std::uint64_t>(n));
    const problem p{static_cast<std::int32_t>(m),  static_cast<std::int32_t>(n),
                    static_cast<std::int32_t>(s1), static_cast<std::int32_t>(y),
                    static_cast<std::int32_t>(e1), static_cast<std::int32_t>(e2)};
    const plan chosen = choose(staircase::of(p), glued);
    const u32 want = count_paths(p, other);
    ASSERT_EQ(count_paths(p, glued), want) << testing::to_input(p);
    if (chosen.how != strategy::periodic) continue;
    ++closed;
    const bool columns = chosen.periodic.period_columns > 1;
    several += columns;
    high += columns && y >= (i64{1} << 24);
    inside += columns && chosen.periodic.start_width > 1;
  }
  EXPECT_GT(closed, 900);
  EXPECT_GT(several, 800);
  EXPECT_GT(high, 50);
  EXPECT_GT(inside, 100);
}

// The odd form's chain (odd periods with changed runs) without changed runs
// against the odd form itself: periods 1 .. 101, widths either side of its
// pairs' quadratic leaf (96 pairs), both phases of the first block.
TEST_P(GluedWalk, OddChainWithoutChangedRunsIsTheOddForm) {
  for (const i64 r : {1, 3, 5, 7, 101}) {
    for (const i64 w : {1, 2, 3, 4, 9, 64, 191, 192, 193, 194, 400}) {
      for (const i64 phase : {0, 1}) {
        periodic_box b{
            .period = r, .width = w, .above = 1 + w % 5, .odd_above = w % 3 == 0 ? 1 : 0};
        b.odd_first = (r - 1) / 2 + phase;
        ASSERT_EQ(periodic_odd_glued_count(b, set_series()), periodic_odd_count(b, set_series()))
            << text(b) << " with " << set().name;
      }
    }
  }
}

// The odd chain against the plain walk: odd periods 1 .. 101, changed blocks
// anywhere (the first, the last, side by side) with their odd rows consistent
// with the parity of the row they start from, and stretches of even periods
// whose rows add up to L R (their odd rows to L R / 2 over a period), short of
// and past the levels' leaf; starts on a corner.
TEST_P(GluedWalk, OddChainMatchesTheWalk) {
  std::mt19937_64 rng(2561);
  const auto pick = [&](i64 lo, i64 hi) {
    return lo + static_cast<i64>(rng() % static_cast<std::uint64_t>(hi - lo + 1));
  };
  const i64 periods[] = {1, 3, 5, 7, 101};
  int first = 0, last = 0, stretched = 0, long_ones = 0;
  for (int i = 0; i < 250; ++i) {
    periodic_box b{};
    b.period = periods[pick(0, 4)];
    b.width = i < 5 ? pick(220, 420) : pick(2, 50);
    b.above = pick(1, 30);
    b.odd_above = (b.above + pick(0, 1)) / 2;
    const i64 m = (b.period - 1) / 2;
    b.odd_first = m + pick(0, 1);
    // Blocks 1 .. width - 1 cut into the period's, changed ones and stretches,
    // the start row's parity followed up so that each odd count is possible.
    i64 parity = b.odd_first - m;
    for (i64 at = 1; at < b.width;) {
      const i64 left = b.width - at, what = pick(0, 5);
      if ((what == 0 && (at == 1 || i % 7 == 0)) || (at == b.width - 1 && i % 2 == 0)) {
        const i64 r = pick(1, 2 * b.period + 1);
        b.defects.push_back({at, r, (r + parity) / 2});
        first += at == 1;
        last += at == b.width - 1;
        parity ^= r & 1;
        ++at;
      } else if ((what == 1 || (i < 5 && at < 20)) && left >= 2) {
        // A period of even length: rows moved by up to 2, adding up to L R.
        const i64 period = 2 * pick(1, 3);
        std::vector<i64> rows;
        i64 sum = 0;
        for (i64 j = 0; j + 1 < period; ++j) {
          rows.push_back(std::max<i64>(1, b.period + pick(-2, 2)));
          sum += rows.back();
        }
        if (period * b.period - sum < 1) continue;
        rows.push_back(period * b.period - sum);
        const i64 blocks = i < 5 && left > 200 ? left - 1 : pick(1, left);
        block_stretch s{at, blocks, {}};
        for (i64 j = 0; j < period; ++j) {
          s.pattern.push_back({rows[sz(j)], (rows[sz(j)] + parity) / 2});
          parity ^= rows[sz(j)] & 1;
        }
        stretched += 1;
        long_ones += blocks > 2 * 96;
        b.stretches.push_back(s);
        at += blocks;
      } else {
        at += pick(1, left);
      }
      // The parity at `at`: from block 1 on, the way the count reads it.
      parity = b.odd_first - m;
      std::vector<i64> rows(sz(b.width), b.period);
      for (const block_defect& d : b.defects) rows[sz(d.block)] = d.rows;
      for (const block_stretch& s : b.stretches)
        for (i64 j = 0; j < s.blocks; ++j)
          rows[sz(s.first + j)] = s.pattern[sz(j) % s.pattern.size()].rows;
      for (i64 k = 1; k < at; ++k) parity ^= rows[sz(k)] & 1;
    }
    if (b.defects.empty() && b.stretches.empty()) continue;
    ASSERT_EQ(periodic_odd_glued_count(b, set_series()), walk(b))
        << text(b) << " with " << set().name;
  }
  EXPECT_GT(first, 10);
  EXPECT_GT(last, 5);
  EXPECT_GT(stretched, 100);
  EXPECT_GT(long_ones, 1);
}

// Boxes of an odd slope 1 / R (R up to 1199) whose binary32 boundary moves
// corners or, past 2^24, repeats runs in stretches of their own (100, 103, 100,
// 101 for R = 101): about 2^23 - 2^26 rows, starting on the boundary, up to 600
// columns (past the pairs' leaf), rows of either sign: the odd chain against
// the other ways, wherever the chooser can take it.
TEST(GluedRuns, OddPeriodsWithMovedCornersAgreeWithTheOtherWays) {
  std::mt19937_64 rng(2557);
  const engine_options glued = periodic_options(periodic_rule::always),
                       other = periodic_options(periodic_rule::never);
  int closed = 0, changed = 0, wide = 0, repeating = 0;
  for (int i = 0; i < 1500; ++i) {
    const i64 r = 2 * static_cast<i64>(rng() % 600) + 1,
              w = 2 + static_cast<i64>(rng() % (i % 10 == 0 ? 600 : 120));
    i64 y = (i64{1} << (23 + rng() % 4)) -
            static_cast<i64>(rng() % static_cast<std::uint64_t>(r * w + 1));
    if (rng() % 2 == 0) y = static_cast<i64>(rng() % (i64{1} << 24));
    if (rng() % 4 == 0) y = -y;
    const float q = slope(1, static_cast<std::int32_t>(r));
    const i64 s1 = row_right_end(q, static_cast<std::int32_t>(y));
    const i64 e2 = y + r * w + static_cast<i64>(rng() % static_cast<std::uint64_t>(2 * r));
    const problem p = slope_box(r, s1, y, s1 + w, e2);
    const plan chosen = choose(staircase::of(p), glued);
    if (chosen.how != strategy::periodic || chosen.periodic.period % 2 == 0) continue;
    ++closed;
    const bool joined = !chosen.periodic.defects.empty() || !chosen.periodic.stretches.empty();
    changed += joined;
    repeating += !chosen.periodic.stretches.empty();
    wide += w > 2 * 96 && joined;
    ASSERT_EQ(count_paths(p, glued), count_paths(p, other)) << testing::to_input(p);
  }
  EXPECT_GT(closed, 800);
  EXPECT_GT(changed, 300);
  EXPECT_GT(repeating, 50);
  EXPECT_GT(wide, 10);
}

}  // namespace
}  // namespace pathcount
