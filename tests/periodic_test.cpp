// The periodic closed form against the other ways of counting: seeded boxes
// whose staircase opens one column every R rows, R even (and, beside them, odd R,
// and starts off the boundary, which take the glued form for an even R), starts
// of every phase of a block, off the origin, negative, rows straddling 2^24 and
// near the top of the 32-bit range; the row sweep is the reference. Large boxes are
// pinned by the closed form and the grouped runs agreeing.
//
// The odd form's pieces each against its definition (the algebra's products
// against schoolbook, the series inverse, Newton's factor against the
// fixed-point iteration, at precisions about the transform's switch and each
// Newton step's), then the whole count against a plain count of the walk and
// of the program's own boundary (test code), with every kernel set, and
// against the engine on large boxes; a requested stop leaves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <stop_token>
#include <string>
#include <vector>

#include "control/stop.h"
#include "engine/choose.h"
#include "engine/count.h"
#include "engine/row_sweep.h"
#include "kernels/kernels.h"
#include "model/parity.h"
#include "model/period.h"
#include "model/runs.h"
#include "model/staircase.h"
#include "series/binomial.h"
#include "series/kernel_factor.h"
#include "series/periodic_walk.h"
#include "series/quadratic_algebra.h"
#include "series/series_inverse.h"
#include "series/short_names.h"
#include "support/every_block.h"
#include "support/per_set.h"
#include "support/reference.h"
#include "support/series_reference.h"

namespace pathcount {
namespace {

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
  int counted = 0, closed = 0, odd_closed = 0, negative_closed = 0, mid_block_closed = 0,
      off_corner_closed = 0;
  for (int i = 0; i < 4000; ++i) {
    const int kind = static_cast<int>(rng() % 10);
    i64 r = 2 * pick(1, 20);
    if (kind == 0) r = 2 * pick(50, 5000);   // long periods, few columns
    if (kind == 1) r = 2 * pick(0, 20) + 1;  // odd: the odd form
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
    if (chosen.how == strategy::periodic) {
      ++closed;
      odd_closed += r % 2;
      negative_closed += p.s2 < 0;
      mid_block_closed += p.s2 % r != 0;
      off_corner_closed += chosen.periodic.start_width > 1;
    }
  }
  EXPECT_GT(counted, 3000);
  // The even boxes whose rows round to the pattern (not those near 2^24 and
  // 2^31, nor one column wide) take the closed form, from every phase of a block.
  EXPECT_GT(closed, 1500);
  EXPECT_GT(negative_closed, 300);
  EXPECT_GT(mid_block_closed, 1000);
  EXPECT_GT(odd_closed, 150);
  EXPECT_GT(off_corner_closed, 100);  // the glued form (series/glued_walk.h)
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
  int found = 0, quick_found = 0, glued = 0;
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
    std::optional<period_shape> slow = finder.shape();
    const std::optional<period_shape> quick = find_period(box);
    const std::string input = testing::to_input(p);
    // The quick test knows no run of another length and no start off the
    // corner: those are glued stretches.
    if (slow && (!slow->defects.empty() || slow->start.width != 1)) {
      ++glued;
      EXPECT_FALSE(quick) << input;
      slow.reset();
    }
    found += slow.has_value();
    quick_found += quick.has_value();
    if (quick) {
      ASSERT_TRUE(slow) << input;
      EXPECT_EQ(quick->period, slow->period) << input;
      EXPECT_EQ(quick->last_corner, slow->last_corner) << input;
      EXPECT_EQ(quick->first_corner, slow->first_corner) << input;
      EXPECT_EQ(quick->start.first, slow->start.first) << input;
      EXPECT_EQ(quick->start.last, slow->start.last) << input;
      EXPECT_EQ(quick->first_corner, quick->last_corner - quick->period * (box.full_width() - 2))
          << input;
    } else if (slow && box.e2 < (1 << 24) - 65 && box.full_width() > 2) {
      ADD_FAILURE() << input << ": periodic by its runs, not by the quick test";
    }
  }
  EXPECT_GT(quick_found, 5000);
  EXPECT_GT(found, quick_found);  // the rows near 2^24
  EXPECT_GT(glued, 0);
}

// Far past the sweep: the closed form against the grouped runs or divide and
// conquer (the chooser with the closed form off). A corner that rounding moves
// (slope 1/1000 at column 10,774) glues two stretches; an odd period on a box
// narrow enough for the grouped runs to cost a few percent of what they cost
// where the odd form takes over (W about 2,000 for R = 101 with the AVX-512
// figures) is left to the other ways.
TEST(PeriodicStaircase, LargeBoxesAgreeWithTheOtherWays) {
  struct large_case {
    problem p;
    bool closed;
  };
  const large_case cases[] = {
      {{1, 100, 0, 0, 10000, 1001000}, true},      {{1, 16, 0, 0, 30000, 480100}, true},
      {{1, 10, -300, -3000, 20000, 200003}, true}, {{1, 4, 5, 23, 30000, 120050}, true},
      {{1, 2, 0, 0, 300000, 600001}, true},  // where divide and conquer would pay
      {{1, 1000, 0, 0, 11000, 11000100}, true},    {{1, 101, 0, 0, 300, 30400}, false},
  };
  for (const large_case& c : cases) {
    const staircase box = staircase::of(c.p);
    // The choice holds with every block of figures, whatever this CPU is.
    for (const kernel_set* k : testing::every_block()) {
      engine_options opt = with_periodic(periodic_rule::by_cost);
      opt.kernels = k;
      const plan chosen = choose(box, opt);
      EXPECT_EQ(chosen.how == strategy::periodic, c.closed)
          << testing::to_input(c.p) << " with " << k->name
          << "'s figures: " << strategy_name(chosen.how);
    }
    EXPECT_EQ(count_paths(c.p, with_periodic(periodic_rule::by_cost)),
              count_paths(c.p, with_periodic(periodic_rule::never)))
        << testing::to_input(c.p) << " by "
        << strategy_name(choose(box, with_periodic(periodic_rule::by_cost)).how) << " and by "
        << strategy_name(choose(box, with_periodic(periodic_rule::never)).how);
  }
}

// The even form's count in its own terms, as dot products of whole binomial
// rows (test code): [u^w] q(u) (1 + u)^a (1 - u)^-b with q = 1 - c1 u - c2 u^2,
// c1 = 3 R / 2, c2 = R / 2 + 1, a = R w / 2 - 1 (+ the odd rows above), b = R w +
// 1 (+ the rows above), less the same at the corner.
u32 even_count_by_rows(const periodic_box& b) {
  const i64 r = b.period, w = b.width;
  const binomial_rows rows(w + 1);
  std::vector<u32> p(static_cast<std::size_t>(w + 1)), n(p.size());
  const auto c1 = static_cast<u32>(3 * (r / 2)), c2 = static_cast<u32>(r / 2 + 1);
  const auto coefficient = [&](i64 a, i64 base) {
    rows.fill_power(a, w + 1, p.data());
    rows.fill(base - 1, w + 1, n.data());
    u32 s = 0;
    for (i64 j = 0; j <= w; ++j) {
      const auto at = [&](i64 i) { return i < 0 ? 0u : p[static_cast<std::size_t>(i)]; };
      s += (at(j) - c1 * at(j - 1) - c2 * at(j - 2)) * n[static_cast<std::size_t>(w - j)];
    }
    return s;
  };
  const i64 a = r * w / 2 - 1, base = r * w + 1;
  return coefficient(a + b.odd_above, base + b.above) - coefficient(a, base);
}

// The even form (32 binomials stepped from one) against whole rows: small
// periods and widths exhaustively (fewer than 32 powers of (1 - u), widths 1 and
// 2 without all three of q's terms), then periods to 10^4 and widths to 3000,
// where the binomials' arguments pass 2^24 and their powers of two pass 32.
TEST(PeriodicStaircase, EvenFormMatchesWholeRows) {
  const auto check = [](const periodic_box& b) {
    ASSERT_EQ(periodic_even_count(b), even_count_by_rows(b))
        << "period " << b.period << ", width " << b.width << ", above " << b.above << " (odd "
        << b.odd_above << ")";
  };
  for (i64 r = 2; r <= 8; r += 2)
    for (i64 w = 1; w <= 40; ++w)
      for (i64 above = 1; above <= r + 1; ++above)
        check({.period = r, .width = w, .above = above, .odd_above = above / 2});
  std::mt19937_64 rng(2512);
  const auto pick = [&](i64 lo, i64 hi) {
    return lo + static_cast<i64>(rng() % static_cast<std::uint64_t>(hi - lo + 1));
  };
  for (int i = 0; i < 300; ++i) {
    const i64 r = 2 * pick(1, i % 2 == 0 ? 50 : 5000), above = pick(1, 2 * r);
    check({.period = r, .width = pick(1, 3000), .above = above, .odd_above = pick(0, above)});
  }
}

// ---- Odd periods --------------------------------------------------------------

using series = std::vector<u32>;

series random_series(std::mt19937_64& rng, i64 n) {
  series x(static_cast<std::size_t>(n));
  for (u32& v : x) v = static_cast<u32>(rng());
  return x;
}

using testing::schoolbook;

// (x0 + x1 u)(y0 + y1 u) with u^2 = e1 u - e2, from the definition.
quad_element schoolbook_product(const quad_element& x, const quad_element& y, const series& e1,
                                const series& e2, i64 n) {
  const series x0y0 = schoolbook(x.a, y.a, n), x1y1 = schoolbook(x.b, y.b, n),
               x0y1 = schoolbook(x.a, y.b, n), x1y0 = schoolbook(x.b, y.a, n),
               e2x1y1 = schoolbook(e2, x1y1, n), e1x1y1 = schoolbook(e1, x1y1, n);
  quad_element r{series(static_cast<std::size_t>(n)), series(static_cast<std::size_t>(n))};
  for (std::size_t j = 0; j < r.a.size(); ++j) {
    r.a[j] = x0y0[j] - e2x1y1[j];
    r.b[j] = x0y1[j] + x1y0[j] + e1x1y1[j];
  }
  return r;
}

bool same(const quad_element& x, const quad_element& y) {
  return x.a == y.a && x.b == y.b;
}

class PeriodicOddPieces : public testing::per_set<> {};

// Precisions about the transform's switch (where it pays: 1014, 1653 and 1782
// terms for the three sets with the present figures, among others) and powers
// of two and their neighbours.
const i64 algebra_precisions[] = {1,   2,    3,    31,   32,   33,   200,  511,  512,
                                  513, 1013, 1014, 1015, 1500, 1653, 1782, 2048, 4097};

TEST_P(PeriodicOddPieces, AlgebraMatchesTheDefinition) {
  std::mt19937_64 rng(2501);
  for (const i64 n : algebra_precisions) {
    series e1 = random_series(rng, n), e2 = random_series(rng, n);
    if (n % 2 == 1) e1[0] = e2[0] = 0u;  // as the kernel's factor has them
    quadratic_algebra alg(e1.data(), e2.data(), n, set_series());
    const quad_element x{random_series(rng, n), random_series(rng, n)},
        y{random_series(rng, n), random_series(rng, n)};
    quad_element z;
    alg.multiply(x, y, z);
    const quad_element expected = schoolbook_product(x, y, e1, e2, n);
    ASSERT_TRUE(same(z, expected)) << "product at n = " << n;
    // The part without u alone, into x's own row, in an algebra that has not
    // made e1's transform yet; then a whole product there, which makes it.
    quadratic_algebra fresh(e1.data(), e2.data(), n, set_series());
    quad_element xa = x;
    fresh.multiply_a(xa, y, xa.a);
    ASSERT_EQ(xa.a, expected.a) << "part without u of the product at n = " << n;
    fresh.multiply(x, y, z);
    ASSERT_TRUE(same(z, expected)) << "product after the part without u at n = " << n;
    quad_element sq = x;
    alg.square(sq, sq);
    ASSERT_TRUE(same(sq, schoolbook_product(x, x, e1, e2, n))) << "square at n = " << n;
    quad_element xu = x;
    alg.times_u(xu);
    ASSERT_TRUE(same(xu, schoolbook_product(x, alg.constant(0, 1), e1, e2, n)))
        << "x u at n = " << n;
    // (1 - u) / (1 - u) = 1 needs q(1) a unit: 1 - e1 + e2 with an odd constant term.
    if (n % 2 == 1) {
      const quad_element inv = alg.one_minus_u_inverse();
      ASSERT_TRUE(
          same(schoolbook_product(inv, alg.constant(1, ~0u), e1, e2, n), alg.constant(1, 0)))
          << "1 / (1 - u) at n = " << n;
    }
    if (n <= 513) {
      quad_element by_steps = alg.constant(1, 0);
      for (std::uint64_t e = 0; e <= 13; ++e) {
        ASSERT_TRUE(same(alg.power(x, e), by_steps)) << "x^" << e << " at n = " << n;
        by_steps = schoolbook_product(by_steps, x, e1, e2, n);
      }
    }
  }
}

TEST_P(PeriodicOddPieces, InverseSeriesMatchesTheDefinition) {
  std::mt19937_64 rng(2502);
  for (const i64 n : {1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 100, 1023, 1024, 1025, 3000}) {
    series a = random_series(rng, n), inv(static_cast<std::size_t>(n));
    a[0] |= 1u;
    inverse_series(a.data(), n, inv.data(), set_series());
    series one(static_cast<std::size_t>(n), 0u);
    one[0] = 1u;
    ASSERT_EQ(schoolbook(a, inv, n), one) << "n = " << n;
    // From a shorter inverse, the rest of the row garbage on entry.
    for (const i64 known : {i64{1}, i64{2}, n / 2, (n + 1) / 2, n - 1, n}) {
      if (known < 1 || known > n) continue;
      series from = random_series(rng, n);
      std::copy(inv.begin(), inv.begin() + known, from.begin());
      extend_inverse_series(a.data(), n, from.data(), known, set_series());
      ASSERT_EQ(from, inv) << "n = " << n << " from " << known << " terms";
    }
  }
}

// Newton's factor against the fixed point it solves, one term a round: at
// precisions that end a Newton step exactly, just past one, and just short.
TEST_P(PeriodicOddPieces, NewtonFactorMatchesTheFixedPoint) {
  for (const i64 r : {1, 3, 5, 7, 31, 63, 101, 1001, 123457}) {
    for (const i64 n : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 64, 65, 130}) {
      const kernel_factor newton = factor_kernel(r, n, set_series()),
                          fixed = factor_kernel_by_fixed_point(r, n, set_series());
      ASSERT_EQ(newton.e1, fixed.e1) << "R = " << r << ", n = " << n;
      ASSERT_EQ(newton.e2, fixed.e2) << "R = " << r << ", n = " << n;
      EXPECT_EQ(newton.e1[0], 0u);
      EXPECT_EQ(newton.e2[0], 0u);
    }
  }
}

// Far past the fixed point's reach, the factor still solves its equation:
// Phi mod q, powered in the algebra it defines, gives e1 and e2 back.
TEST_P(PeriodicOddPieces, NewtonFactorSolvesItsEquation) {
  for (const auto& [r, n] : {std::pair<i64, i64>{101, 3000}, {3, 4097}, {63, 20000}}) {
    const kernel_factor f = factor_kernel(r, n, set_series());
    quadratic_algebra alg(f.e1.data(), f.e2.data(), n, set_series());
    quad_element gamma = alg.one_minus_u_inverse();
    alg.square(gamma, gamma);
    alg.multiply(gamma, alg.constant(1, 1), gamma);
    const quad_element phi = alg.power(gamma, static_cast<std::uint64_t>(r));
    for (i64 j = 1; j < n; ++j) {
      ASSERT_EQ(f.e1[static_cast<std::size_t>(j)], phi.b[static_cast<std::size_t>(j - 1)])
          << "R = " << r << ", n = " << n << ", e1 term " << j;
      ASSERT_EQ(f.e2[static_cast<std::size_t>(j)], 0u - phi.a[static_cast<std::size_t>(j - 1)])
          << "R = " << r << ", n = " << n << ", e2 term " << j;
    }
  }
}

// The split transforms' square and products against the definitions: e1 and
// e2 random for h terms (0 past them), x and y random elements of h + pt terms
// with random slopes of pt terms; the value is the algebra's product, the
// slope the product rule with the -x_b y_b that u^2 = e1 u - e2 adds, both
// term by term. Sizes either side of each transform length (h = 2^k and 2^k +
// 1, pt = h and h - 1).
TEST_P(PeriodicOddPieces, SplitProductsMatchTheDefinition) {
  std::mt19937_64 rng(2503);
  const std::pair<i64, i64> sizes[] = {{1, 1},   {2, 1},   {2, 2},     {3, 2},     {3, 3},
                                       {16, 15}, {16, 16}, {17, 16},   {17, 17},   {64, 64},
                                       {65, 64}, {65, 65}, {300, 211}, {512, 511}, {513, 513}};
  for (const auto& size : sizes) {
    const i64 h = size.first, pt = size.second, p = h + pt;
    series e1 = random_series(rng, h), e2 = random_series(rng, h);
    e1[0] = e2[0] = 0u;
    series e1p = e1, e2p = e2, e1t(e1.begin(), e1.begin() + pt), e2t(e2.begin(), e2.begin() + pt);
    e1p.resize(static_cast<std::size_t>(p), 0u);
    e2p.resize(static_cast<std::size_t>(p), 0u);
    const auto random_element = [&] {
      return element_and_slope{{random_series(rng, p), random_series(rng, p)},
                               {random_series(rng, pt), random_series(rng, pt)}};
    };
    const auto cut = [&](const quad_element& x) {
      return quad_element{series(x.a.begin(), x.a.begin() + pt),
                          series(x.b.begin(), x.b.begin() + pt)};
    };
    const auto add = [](quad_element x, const quad_element& y) {
      for (std::size_t j = 0; j < x.a.size(); ++j) {
        x.a[j] += y.a[j];
        x.b[j] += y.b[j];
      }
      return x;
    };
    const element_and_slope x = random_element(), y = random_element();
    // The inputs are the generator's (seed 2503) from this case on, in order.
    const std::string where = "h = " + std::to_string(h) + ", pt = " + std::to_string(pt) +
                              " (seed 2503, the cases in order)";
    // x y and x' y + x y' - x_b y_b.
    const quad_element xt = cut(x.value), yt = cut(y.value);
    quad_element slope = add(schoolbook_product(x.slope, yt, e1t, e2t, pt),
                             schoolbook_product(xt, y.slope, e1t, e2t, pt));
    const series bb = schoolbook(xt.b, yt.b, pt);
    for (std::size_t j = 0; j < bb.size(); ++j) slope.a[j] -= bb[j];
    const quad_element value = schoolbook_product(x.value, y.value, e1p, e2p, p);
    for (const bool by_base : {false, true}) {
      const element_and_slope r = split_product(e1, e2, h, pt, x, y, by_base, set_series());
      ASSERT_TRUE(same(r.value, value)) << "x y, " << where << (by_base ? ", by a base" : "");
      ASSERT_TRUE(same(r.slope, slope)) << "(x y)', " << where << (by_base ? ", by a base" : "");
    }
    // x^2 and 2 x x' - x_b^2.
    quad_element square_slope = schoolbook_product(xt, x.slope, e1t, e2t, pt);
    square_slope = add(square_slope, square_slope);
    const series xbxb = schoolbook(xt.b, xt.b, pt);
    for (std::size_t j = 0; j < xbxb.size(); ++j) square_slope.a[j] -= xbxb[j];
    const element_and_slope sq = split_square(e1, e2, h, pt, x, set_series());
    ASSERT_TRUE(same(sq.value, schoolbook_product(x.value, x.value, e1p, e2p, p)))
        << "x^2, " << where;
    ASSERT_TRUE(same(sq.slope, square_slope)) << "(x^2)', " << where;
  }
}

// The smallest precision at which the algebra's products are transforms (and
// Newton's steps take split transforms) for this set.
i64 transform_switch(const series_kernels& k) {
  i64 n = 1;
  while (!transform_pays(n, n, 0, n, k)) ++n;
  return n;
}

// The factor of period r to n terms solves its equation (e1 and -e2 are Phi's
// parts, Phi = gamma^R in the algebra of that q), and gamma^m and 1 / (1 - u)
// are what that algebra makes of them; `where` ends each message.
void check_factor(i64 r, i64 n, const series_kernels& k, const std::string& where) {
  const kernel_factor f = factor_kernel(r, n, k);
  quadratic_algebra alg(f.e1.data(), f.e2.data(), n, k);
  const quad_element lambda = alg.one_minus_u_inverse();
  quad_element gamma;
  alg.square(lambda, gamma);
  alg.multiply(gamma, alg.constant(1, 1), gamma);
  const quad_element phi = alg.power(gamma, static_cast<std::uint64_t>(r));
  for (i64 j = 1; j < n; ++j) {
    ASSERT_EQ(f.e1[sz(j)], phi.b[sz(j - 1)])
        << "R = " << r << ", n = " << n << where << ", e1 term " << j;
    ASSERT_EQ(f.e2[sz(j)], 0u - phi.a[sz(j - 1)])
        << "R = " << r << ", n = " << n << where << ", e2 term " << j;
  }
  ASSERT_TRUE(same(f.gamma_half, alg.power(gamma, static_cast<std::uint64_t>(r / 2))))
      << "gamma^m, R = " << r << ", n = " << n << where;
  ASSERT_TRUE(same(f.one_minus_u_inverse, lambda))
      << "1 / (1 - u), R = " << r << ", n = " << n << where;
}

// Newton's steps either side of the switch to split transforms, and a last step
// that is split while the one before is not: the factor solves its equation,
// and gamma^m and 1 / (1 - u), moved to the last q, are what the algebra of
// that q makes of them.
TEST_P(PeriodicOddPieces, NewtonFactorAtTheSplitSwitch) {
  const i64 s = transform_switch(set_series());
  for (const i64 r : {1, 3, 5, 101}) {
    for (const i64 n : {s - 1, s, s + 1, 2 * s - 2, 2 * s - 1, 2 * s, 2 * s + 1}) {
      ASSERT_NO_FATAL_FAILURE(
          check_factor(r, n, set_series(), " (switch " + std::to_string(s) + ")"));
    }
  }
}

// A split step's sums wrap onto their first c = p + h - 1 - 2^k coefficients
// (h = ceil(p / 2), 2^k the step's length), which come from the step before
// while c is at most that step's h, and from a second window past it.
// Precisions either side of that bound and of c = 0, at the lengths 2^12 and
// 2^13 (where the step before is split too, whatever the set): the factor
// solves its equation, and gamma^m and 1 / (1 - u) are what the algebra of the
// last q makes of them.
TEST_P(PeriodicOddPieces, NewtonFactorAboutTheWrapBound) {
  std::vector<i64> precisions;
  for (int k = 12; k <= 13; ++k) {
    const i64 length = i64{1} << k;
    i64 last_kept = 0, first_wrapped = 0;
    for (i64 p = length / 2 + 2; p <= length; ++p) {
      const i64 h = (p + 1) / 2, c = p + h - 1 - length;
      if (c <= 0) continue;
      if (first_wrapped == 0) first_wrapped = p;
      if (c <= (h + 1) / 2) last_kept = p;
    }
    ASSERT_GT(last_kept, first_wrapped) << "2^" << k;
    for (const i64 p : {first_wrapped - 1, first_wrapped, last_kept, last_kept + 1})
      precisions.push_back(p);
  }
  for (const i64 r : {1, 3, 101}) {
    for (const i64 n : precisions) {
      ASSERT_NO_FATAL_FAILURE(check_factor(r, n, set_series(), ""));
    }
  }
}

// A staircase of period r in its own terms: rows from `start` (any parity)
// hold column 0 alone up to `corner1` - 1, then each run of r rows opens one
// column, up to column w; the target row is e2, at or past the last corner.
struct walk_case {
  i64 r, w, start, corner1, e2;
  i64 last_corner() const { return corner1 + r * (w - 1); }
  periodic_box box() const {
    return {.period = r,
            .width = w,
            .above = e2 - last_corner() + 1,
            .odd_above = odd_rows(last_corner() - 1, e2),
            .odd_first = odd_rows(corner1 - 1, corner1 - 1 + r)};
  }
  std::string text() const {
    std::ostringstream s;
    s << "period " << r << ", width " << w << ", rows " << start << " .. " << e2
      << ", first corner " << corner1;
    return s.str();
  }
};

// The count as the walk makes it, row by row: paths ending at (x, y + 1) come
// from (x, y), from (x - 1, y) if y is odd, and from (x - 1, y + 1).
u32 walk_count(const walk_case& c) {
  const auto last_column = [&](i64 y) {
    return y < c.corner1 ? i64{0} : std::min(c.w, (y - c.corner1) / c.r + 1);
  };
  series row(1, 1u);
  for (i64 y = c.start; y < c.e2; ++y) {
    const i64 w = last_column(y + 1);
    series next(static_cast<std::size_t>(w + 1), 0u);
    for (i64 x = 0; x <= w; ++x) {
      u32 v = x < static_cast<i64>(row.size()) ? row[static_cast<std::size_t>(x)] : 0u;
      if (is_odd(y) && x >= 1 && x - 1 < static_cast<i64>(row.size()))
        v += row[static_cast<std::size_t>(x - 1)];
      if (x >= 1) v += next[static_cast<std::size_t>(x - 1)];
      next[static_cast<std::size_t>(x)] = v;
    }
    row = std::move(next);
  }
  return row[static_cast<std::size_t>(c.w)];
}

class PeriodicOddCount : public testing::per_set<> {};

// Seeded staircases: odd periods 1 .. 63, widths 1 .. 200 (every width that
// ends a Newton step or a transform's length and its neighbours among them),
// both parities of the first corner and of the blocks before the last corner,
// target rows 0, 1, odd and even numbers of rows past the last corner.
TEST_P(PeriodicOddCount, MatchesTheWalkOnSeededBoxes) {
  std::mt19937_64 rng(2503);
  const auto pick = [&](i64 lo, i64 hi) {
    return lo + static_cast<i64>(rng() % static_cast<std::uint64_t>(hi - lo + 1));
  };
  const i64 widths[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,   10,  15,  16,  17,  18,
                        31, 32, 33, 34, 63, 64, 65, 66, 127, 128, 129, 130, 199, 200};
  int phases[2][2] = {{0, 0}, {0, 0}};
  for (int i = 0; i < 700; ++i) {
    walk_case c{};
    c.r = 2 * pick(0, 31) + 1;
    c.w = i < 2 * 28 ? widths[i % 28] : pick(1, 200);
    while (c.r * c.w * c.w > 1'500'000) c.r = (c.r - 1) / 2 | 1;  // keep the walk small
    c.start = pick(-40, 40);
    c.corner1 = c.start + pick(1, 2 * c.r + 1);
    const i64 offsets[] = {0, 1, 2, 3, c.r - 1, c.r, c.r + 1, 2 * c.r, pick(0, 3 * c.r)};
    c.e2 = c.last_corner() + offsets[pick(0, 8)];
    const periodic_box b = c.box();
    const u32 expected = walk_count(c);
    ASSERT_EQ(periodic_odd_count(b, set_series()), expected) << c.text();
    ASSERT_EQ(periodic_count(b, set_series()), expected) << c.text();
    ++phases[b.odd_first - (c.r - 1) / 2][(c.w - 1) % 2];
  }
  for (const auto& by_phase : phases)
    for (const int seen : by_phase) EXPECT_GT(seen, 100);
}

// periodic_count takes the even form for even periods.
TEST_P(PeriodicOddCount, EvenPeriodsTakeTheEvenForm) {
  std::mt19937_64 rng(2504);
  for (int i = 0; i < 100; ++i) {
    walk_case c{};
    c.r = 2 * static_cast<i64>(1 + rng() % 20);
    c.w = static_cast<i64>(1 + rng() % 60);
    c.start = static_cast<i64>(rng() % 40) - 20;
    c.corner1 = c.start + 1 + static_cast<i64>(rng() % static_cast<std::uint64_t>(2 * c.r));
    c.e2 = c.last_corner() + static_cast<i64>(rng() % static_cast<std::uint64_t>(2 * c.r));
    const u32 expected = walk_count(c);
    ASSERT_EQ(periodic_count(c.box(), set_series()), expected) << c.text();
    ASSERT_EQ(periodic_even_count(c.box()), expected) << c.text();
  }
}

// The box the chooser hands the closed form (engine/choose.cpp builds the same).
periodic_box box_of(const staircase& box, const period_shape& shape) {
  const i64 w = box.full_width() - 1, corner1 = shape.first_corner;
  EXPECT_EQ(corner1, shape.last_corner - shape.period * (w - 1));
  return {.period = shape.period,
          .width = w,
          .above = i64{box.e2} - shape.last_corner + 1,
          .odd_above = odd_rows(shape.last_corner - 1, box.e2),
          .odd_first = odd_rows(corner1 - 1, corner1 - 1 + shape.period)};
}

// Paths in the program's region, every bound in binary32 as the program takes
// it, by a plain count over the box's points (test code).
u32 plain_count(const problem& p) {
  const float slope = static_cast<float>(p.m) / static_cast<float>(p.n);
  const auto inside = [&](i64 x, i64 y) {
    return static_cast<float>(x) <= slope * static_cast<float>(y);
  };
  const i64 w = i64{p.e1} - p.s1 + 1;
  series below(static_cast<std::size_t>(w), 0u), row(below.size());
  for (i64 y = p.s2; y <= p.e2; ++y) {
    for (i64 i = 0; i < w; ++i) {
      const i64 x = p.s1 + i;
      u32 v = 0;
      if (inside(x, y)) {
        if (y == p.s2 && i == 0) v = 1;
        if (i >= 1) v += row[static_cast<std::size_t>(i - 1)];
        if (y > p.s2) {
          v += below[static_cast<std::size_t>(i)];
          if (i >= 1 && is_odd(y - 1)) v += below[static_cast<std::size_t>(i - 1)];
        }
      }
      row[static_cast<std::size_t>(i)] = v;
    }
    std::swap(row, below);
  }
  return below[static_cast<std::size_t>(w - 1)];
}

// Boxes of slope 1 / R on the program's own boundary, R odd, started anywhere
// (negative rows, every phase of a block, both parities), with the shape the
// quick period test finds.
TEST_P(PeriodicOddCount, MatchesAPlainCountOnTheProgramsBoundary) {
  std::mt19937_64 rng(2505);
  const auto pick = [&](i64 lo, i64 hi) {
    return lo + static_cast<i64>(rng() % static_cast<std::uint64_t>(hi - lo + 1));
  };
  int closed = 0;
  for (int i = 0; i < 300; ++i) {
    const i64 r = 2 * pick(0, 31) + 1, w = pick(2, std::min<i64>(120, 3000 / r + 2));
    const problem p = box_at(r, pick(-5000, 5000), w, pick(0, 2 * r), 0);
    const staircase box = staircase::of(p);
    const std::optional<period_shape> shape = find_period(box);
    if (!shape) continue;
    ++closed;
    ASSERT_EQ(shape->period, r) << testing::to_input(p);
    ASSERT_EQ(periodic_count(box_of(box, *shape), set_series()), plain_count(p))
        << testing::to_input(p);
  }
  EXPECT_GT(closed, 250);
}

INSTANTIATE_TEST_SUITE_P(Sets, PeriodicOddPieces, testing::every_set(), testing::set_name);
INSTANTIATE_TEST_SUITE_P(Sets, PeriodicOddCount, testing::every_set(), testing::set_name);

// Far past the plain counts: the odd form against the engine with the closed
// form off (grouped runs or divide and conquer), widths about Newton's
// precisions and the transform's lengths, targets on, just past and a block
// past the last corner.
TEST(PeriodicOddStaircase, LargeBoxesAgreeWithTheEngine) {
  engine_options other = with_periodic(periodic_rule::never);
  int compared = 0;
  for (const auto& [r, w] : {std::pair<i64, i64>{101, 1000},
                             {101, 2047},
                             {101, 2048},
                             {101, 2049},
                             {101, 3000},
                             {3, 4097},
                             {7, 8191},
                             {1, 20000},
                             {1001, 300}}) {
    for (const i64 extra : {i64{0}, i64{1}, r / 2, r, 2 * r + 1}) {
      const problem p = box_at(r, 0, w, extra, 0);
      const staircase box = staircase::of(p);
      const std::optional<period_shape> shape = find_period(box);
      ASSERT_TRUE(shape) << testing::to_input(p);
      ASSERT_EQ(periodic_count(box_of(box, *shape), *best_kernel_set().series),
                count_paths(p, other))
          << testing::to_input(p) << " by " << strategy_name(choose(box, other).how);
      ++compared;
    }
  }
  // Off the origin and below 0, starting mid-block.
  for (const problem& p :
       {problem{1, 101, -300, -30250, 1700, 171750}, problem{1, 33, 1000, 33017, 3000, 99050}}) {
    const staircase box = staircase::of(p);
    const std::optional<period_shape> shape = find_period(box);
    ASSERT_TRUE(shape) << testing::to_input(p);
    ASSERT_EQ(periodic_count(box_of(box, *shape), *best_kernel_set().series), count_paths(p, other))
        << testing::to_input(p);
    ++compared;
  }
  EXPECT_EQ(compared, 47);
}

// A requested stop leaves the odd form by count_stopped, short boxes and long
// ones (where the products take the transform), and the next count is right.
TEST(PeriodicOddStaircase, LeavesWhenAskedToStop) {
  std::stop_source source;
  source.request_stop();
  const std::stop_token token = source.get_token();
  for (const i64 w : {2, 40, 10000}) {
    const periodic_box b{.period = 101, .width = w, .above = 101, .odd_above = 51, .odd_first = 50};
    const stop_scope scope(token);
    EXPECT_THROW(periodic_odd_count(b, *best_kernel_set().series), count_stopped) << "W = " << w;
  }
  const walk_case c{.r = 5, .w = 30, .start = 0, .corner1 = 5, .e2 = 5 * 30 + 2};
  EXPECT_EQ(periodic_odd_count(c.box(), *best_kernel_set().series), walk_count(c));
}

}  // namespace
}  // namespace pathcount
