// The wide box's closed form (series/wide_walk.h): its factor against the
// fixed-point equation it solves, and the corner counts against a plain count
// of the paths (test code) for slopes 1 - 40, both phases, starts on the corner
// and left of it, up to 300 rows,
// either side of the products' switch to the transform, with every kernel set.
#include "series/wide_walk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <vector>

#include "engine/choose.h"
#include "engine/count.h"
#include "kernels/kernels.h"
#include "model/region.h"
#include "model/staircase.h"
#include "series/kernel_factor.h"
#include "series/quadratic_algebra.h"
#include "series/short_names.h"
#include "support/per_set.h"
#include "support/reference.h"

namespace pathcount {
namespace {

// The paths from (0, 0) to (x, K), x at most lead + N K, that keep x <= lead +
// N y, a diagonal step from rows y with y + phase odd: one row at a time.
u32 plain_paths(i64 columns, i64 blocks, i64 lead, int phase, i64 x_end) {
  std::vector<u32> row(sz(lead + columns * blocks + 1), 0u), next(row.size());
  for (i64 x = 0; x <= lead; ++x) row[sz(x)] = 1;  // row 0: east steps
  for (i64 y = 1; y <= blocks; ++y) {
    const bool diagonal = (y - 1 + phase) % 2 == 1;  // from row y - 1
    const i64 below = lead + columns * (y - 1);
    u32 run = 0;
    for (i64 x = 0; x <= lead + columns * y; ++x) {
      u32 in = x <= below ? row[sz(x)] : 0u;
      if (diagonal && x >= 1 && x - 1 <= below) in += row[sz(x - 1)];
      run += in;  // east steps along row y
      next[sz(x)] = run;
    }
    std::swap(row, next);
  }
  return row[sz(x_end)];
}

// The same with corner k at lead + N k + offset(k): offsets[s].even or .odd by
// k's parity, for the stretch s that holds k (stretch s ends at ends[s]).
u32 plain_paths_moved(i64 columns, i64 blocks, i64 lead, int phase, const std::vector<i64>& ends,
                      const std::vector<wide_offset>& offsets) {
  std::vector<i64> corner(sz(blocks + 1));
  for (i64 y = 0, s = 0; y <= blocks; ++y) {
    while (s < static_cast<i64>(ends.size()) && y > ends[sz(s)]) ++s;
    const wide_offset& o = offsets[sz(s)];
    corner[sz(y)] = lead + columns * y + (y % 2 == 0 ? o.even : o.odd);
  }
  std::vector<u32> row(sz(corner[sz(blocks)] + 1), 0u), next(row.size());
  for (i64 x = 0; x <= corner[0]; ++x) row[sz(x)] = 1;
  for (i64 y = 1; y <= blocks; ++y) {
    const bool diagonal = (y - 1 + phase) % 2 == 1;
    const i64 below = corner[sz(y - 1)];
    u32 run = 0;
    for (i64 x = 0; x <= corner[sz(y)]; ++x) {
      u32 in = x <= below ? row[sz(x)] : 0u;
      if (diagonal && x >= 1 && x - 1 <= below) in += row[sz(x - 1)];
      run += in;
      next[sz(x)] = run;
    }
    std::swap(row, next);
  }
  return row[sz(corner[sz(blocks)])];
}

class WideWalk : public testing::per_set<> {};

// e1 = t [u] (Phi mod q) and e2 = -t [1] (Phi mod q), Phi = tr(M^2N) u - t (1 -
// u)^-2N, computed again in the algebra of the factor found.
TEST_P(WideWalk, FactorSolvesItsEquation) {
  for (const i64 columns : {1, 2, 5, 40}) {
    for (const i64 n : {1, 2, 3, 9, 40, 130}) {
      const kernel_factor f = factor_wide_kernel(columns, n, set_series());
      ASSERT_EQ(f.e1.size(), sz(n));
      quadratic_algebra alg(f.e1.data(), f.e2.data(), n, set_series());
      const quad_element lambda = alg.one_minus_u_inverse();
      quad_element lu = lambda;
      alg.times_u(lu);
      std::vector<quad_element> m = {lambda, lu, lambda, lu};
      for (i64 j = 0; j < n; ++j) {
        m[1].a[sz(j)] *= 2;
        m[1].b[sz(j)] *= 2;
        m[3].a[sz(j)] += lambda.a[sz(j)];
        m[3].b[sz(j)] += lambda.b[sz(j)];
      }
      // M^2N by repeated products (the check's own way), its trace and det.
      std::vector<quad_element> p = m;
      const auto mul = [&](const std::vector<quad_element>& x, const std::vector<quad_element>& y) {
        std::vector<quad_element> r(4);
        for (int i = 0; i < 2; ++i)
          for (int j = 0; j < 2; ++j) {
            quad_element s, t;
            alg.multiply(x[sz(2 * i)], y[sz(j)], s);
            alg.multiply(x[sz(2 * i + 1)], y[sz(2 + j)], t);
            for (i64 l = 0; l < n; ++l) {
              s.a[sz(l)] += t.a[sz(l)];
              s.b[sz(l)] += t.b[sz(l)];
            }
            r[sz(2 * i + j)] = s;
          }
        return r;
      };
      for (i64 j = 1; j < 2 * columns; ++j) p = mul(p, m);
      quad_element trace = p[0], det = alg.power(lambda, static_cast<std::uint64_t>(2 * columns));
      for (i64 l = 0; l < n; ++l) {
        trace.a[sz(l)] += p[3].a[sz(l)];
        trace.b[sz(l)] += p[3].b[sz(l)];
      }
      alg.times_u(trace);
      for (i64 j = 1; j < n; ++j) {
        const u32 phi_a = trace.a[sz(j - 1)] - (j >= 2 ? det.a[sz(j - 2)] : 0u);
        const u32 phi_b = trace.b[sz(j - 1)] - (j >= 2 ? det.b[sz(j - 2)] : 0u);
        ASSERT_EQ(f.e1[sz(j)], phi_b) << "N = " << columns << ", n = " << n << ", t^" << j;
        ASSERT_EQ(f.e2[sz(j)], 0u - phi_a) << "N = " << columns << ", n = " << n << ", t^" << j;
      }
      EXPECT_EQ(f.e1[0], 0u);
      EXPECT_EQ(f.e2[0], 0u);
    }
  }
}

// Starts on the corner or 1 - N + 3 columns left of it; the count is the
// target row's at its corner, and at the first point past the row below.
TEST_P(WideWalk, CornerCountsMatchThePaths) {
  for (const i64 columns : {1, 2, 3, 4, 7, 16, 40}) {
    for (const int phase : {0, 1}) {
      for (const i64 lead : {i64{0}, i64{1}, columns + 3}) {
        for (const i64 blocks : {0, 1, 2, 3, 4, 5, 10, 31, 64, 65, 150, 300}) {
          if (columns * blocks > 4000 && blocks > 65) continue;
          const u32 got = wide_periodic_count(columns, blocks, lead, phase, set_series());
          const i64 corner = lead + columns * blocks;
          ASSERT_EQ(got, plain_paths(columns, blocks, lead, phase, corner))
              << "N = " << columns << ", K = " << blocks << ", lead " << lead << ", phase " << phase
              << " with " << set().name;
          if (blocks >= 1 && columns >= 2) {
            ASSERT_EQ(got, plain_paths(columns, blocks, lead, phase, corner - columns + 1))
                << "N = " << columns << ", K = " << blocks << ", lead " << lead;
          }
        }
      }
    }
  }
}

// Stretches glued where corners move: one stretch against the kernel's own
// count, and one to four with offsets in [0, N) by the corners' parity (at
// the first corner, the last, and between; up and down from one stretch to
// the next) against the plain count, both phases, starts on the corner and in
// from it.
TEST_P(WideWalk, GluedStretchesMatchThePaths) {
  std::mt19937_64 rng(2593);
  int several = 0, split = 0;
  for (int i = 0; i < 160; ++i) {
    const i64 columns = 2 + static_cast<i64>(rng() % 30);
    const i64 blocks = 1 + static_cast<i64>(rng() % (i < 4 ? 200 : 40));
    const i64 lead = i % 3 == 0 ? static_cast<i64>(rng() % (columns + 2)) : 0;
    const int phase = static_cast<int>(rng() % 2);
    const auto offset = [&] {
      return static_cast<i64>(rng() % static_cast<std::uint64_t>(columns));
    };
    std::vector<i64> ends;
    std::vector<wide_offset> offsets{{0, i % 4 == 1 ? offset() : 0}};
    const i64 cuts = static_cast<i64>(rng() % 4);
    for (i64 c = 0; c < cuts; ++c) {
      const i64 from = ends.empty() ? 0 : ends.back() + 1;
      if (from >= blocks) break;
      ends.push_back(from + static_cast<i64>(rng() % static_cast<std::uint64_t>(blocks - from)));
      const i64 even = offset();
      offsets.push_back({even, rng() % 2 == 0 ? even : offset()});
    }
    several += ends.size() >= 2;
    for (const wide_offset& o : offsets) split += o.even != o.odd;
    const u32 got = wide_glued_count(columns, blocks, lead, phase, ends, offsets, set_series());
    if (ends.empty() && offsets[0].odd == 0) {
      ASSERT_EQ(got, wide_periodic_count(columns, blocks, lead, phase, set_series()))
          << "N = " << columns << ", K = " << blocks << ", lead " << lead;
    }
    std::ostringstream where;
    for (std::size_t j = 0; j < offsets.size(); ++j)
      where << ' ' << (j == 0 ? 0 : ends[j - 1] + 1) << ':' << offsets[j].even << '/'
            << offsets[j].odd;
    ASSERT_EQ(got, plain_paths_moved(columns, blocks, lead, phase, ends, offsets))
        << "N = " << columns << ", K = " << blocks << ", lead " << lead << ", phase " << phase
        << ", stretches from (first corner: even/odd offsets)" << where.str() << " with "
        << set().name;
  }
  EXPECT_GT(several, 30);
  EXPECT_GT(split, 60);
}

INSTANTIATE_TEST_SUITE_P(Sets, WideWalk, testing::every_set(), testing::set_name);

// Wide boxes of slope N (and 2N / 2, N / 1 as floats), from a row's right end
// (a corner) or up to 2N columns left of it, at rows near 0, negative, about
// where the columns pass 2^24 and inside the binades past it (where every row
// still opens N columns), to any point at the bottom of its column K rows up;
// across 2^24 columns (a corner moved, the glued count); and boxes that just
// miss the form (the target above the bottom of its column): the engine with
// the closed form taken wherever it can be against it never taken.
TEST(WideRuns, PeriodicWideBoxesAgreeWithTheOtherWays) {
  std::mt19937_64 rng(2591);
  const engine_options closed{.kernels = &best_kernel_set(), .periodic = periodic_rule::always};
  const engine_options other{.kernels = &best_kernel_set(), .periodic = periodic_rule::never};
  int taken = 0, odd_start = 0, high = 0, negative = 0, inside = 0, moved = 0;
  for (int i = 0; i < 1500; ++i) {
    // Past 2^24 columns N y is a float (every row opening N) mostly for N a
    // power of two.
    const i64 n =
        i % 8 == 2 ? i64{2} << (rng() % 8) : 2 + static_cast<i64>(rng() % (i % 5 == 0 ? 300 : 40));
    const i64 k = 1 + static_cast<i64>(rng() % (i % 20 == 0 ? 400 : 60));
    const i64 scale = i % 7 == 0 ? 2 : 1;  // slope 2N / 2
    const float q = slope(static_cast<std::int32_t>(n * scale), static_cast<std::int32_t>(scale));
    i64 y = static_cast<i64>(rng() % 2000);
    switch (i % 4) {
      case 1:  // columns about 2^24
        y = (i64{1} << 24) / n - static_cast<i64>(rng() % static_cast<std::uint64_t>(k + 2));
        break;
      case 2:  // inside a binade past 2^24
        y = ((i64{1} << (25 + rng() % 5)) + static_cast<i64>(rng() % (i64{1} << 20))) / n;
        break;
      case 3:
        y = -y - 1;
        break;
      default:
        break;
    }
    // The start up to 2N columns in from its row's right end; the target
    // anywhere at the bottom of its column, or (a miss) one point above it.
    const bool miss = i % 10 == 9;
    const i64 lead = i % 3 == 0 ? static_cast<i64>(rng() % static_cast<std::uint64_t>(2 * n)) : 0;
    const i64 s1 = row_right_end(q, static_cast<std::int32_t>(y)) - lead;
    const i64 end = row_right_end(q, static_cast<std::int32_t>(y + k));
    const i64 e1 = end - static_cast<i64>(rng() % static_cast<std::uint64_t>(n)) - (miss ? n : 0);
    if (e1 <= s1 || end > 2147483647 || s1 < -2147483647) continue;
    const problem p{static_cast<std::int32_t>(n * scale), static_cast<std::int32_t>(scale),
                    static_cast<std::int32_t>(s1),        static_cast<std::int32_t>(y),
                    static_cast<std::int32_t>(e1),        static_cast<std::int32_t>(y + k)};
    const plan chosen = choose(staircase::of(p), closed);
    const bool turned = chosen.how == strategy::periodic && chosen.periodic.turned;
    if (turned) {
      ++taken;
      odd_start += chosen.periodic.odd_first == 1;
      high += y * n > (i64{1} << 24);
      negative += y < 0;
      EXPECT_FALSE(miss) << testing::to_input(p);
      inside += chosen.periodic.start_width > 1;
      moved += !chosen.periodic.wide_ends.empty();
    }
    ASSERT_EQ(count_paths(p, closed), count_paths(p, other)) << testing::to_input(p);
  }
  EXPECT_GT(taken, 700);
  EXPECT_GT(odd_start, 300);
  EXPECT_GT(high, 60);
  EXPECT_GT(negative, 200);
  EXPECT_GT(inside, 150);
  EXPECT_GT(moved, 50);
}

}  // namespace
}  // namespace pathcount
