// The divide-and-conquer count and its series pieces, each against something
// slower and plainly right: the binomial rows against binomial(), the two trees
// against their definitions term by term, each transfer of a free rectangle
// against stepping the rectangle point by point, and the whole count against the
// row sweep on seeded random staircases, with the recursion forced down to
// single rows so that small boxes reach every kind of node. Every series kernel
// set (one this CPU cannot run shows as skipped).
#include "divide_conquer/divide_conquer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "divide_conquer/binomial_powers.h"
#include "divide_conquer/composition.h"
#include "divide_conquer/free_rectangle.h"
#include "divide_conquer/power_projection.h"
#include "engine/cost_model.h"
#include "engine/count.h"
#include "engine/row_sweep.h"
#include "model/region.h"
#include "model/runs.h"
#include "series/binomial.h"
#include "series/free_paths.h"
#include "series/short_names.h"
#include "series/transform_limits.h"
#include "support/engine_variants.h"
#include "support/per_set.h"
#include "support/reference.h"

namespace pathcount {
namespace {

using poly = std::vector<u32>;

// Every compiled kernel set's series loops; one the CPU cannot run is skipped.
class Series : public testing::per_set<> {
 protected:
  const series_kernels& k() const { return set_series(); }
};

// ---- References in plain polynomial arithmetic -------------------------------

poly times(const poly& a, const poly& b) {
  poly c(a.size() + b.size() - 1, 0u);
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j) c[i + j] += a[i] * b[j];
  return c;
}

// N_[r, r + t) (1 - z)^e with N_y = 1 + z on odd y, multiplied out one factor at a time.
poly rows_poly(i64 r, i64 t, i64 e) {
  poly p{1u};
  for (i64 y = r; y < r + t; ++y)
    if (y % 2 != 0) p = times(p, {1u, 1u});
  for (i64 i = 0; i < e; ++i) p = times(p, {1u, 0u - 1u});
  return p;
}

poly random_values(std::mt19937& rng, i64 n) {
  poly v(static_cast<std::size_t>(n));
  for (u32& x : v) x = static_cast<u32>(rng());
  return v;
}

TEST(BinomialPowers, RowsMatchBinomial) {
  for (i64 n : {0, 1, 2, 3, 31, 32, 33, 64, 100, 1000, 4097, 65536, 1000003}) {
    poly plus(static_cast<std::size_t>(n + 1)), minus(plus.size());
    one_plus_z_row(n, plus.data());
    one_minus_z_row(n, minus.data());
    for (i64 k = 0; k <= n; k += 1 + n / 300) {
      const u32 c = binomial(n, k);
      ASSERT_EQ(plus[static_cast<std::size_t>(k)], c) << "C(" << n << ", " << k << ")";
      ASSERT_EQ(minus[static_cast<std::size_t>(k)], k % 2 == 0 ? c : 0u - c) << n << " " << k;
    }
    ASSERT_EQ(plus[static_cast<std::size_t>(n)], 1u) << n;
  }
}

TEST(BinomialPowers, WalkMatchesOnePlusZPower) {
  one_plus_z_walk walk;
  for (i64 e = 0; e < 300; ++e, walk.next()) {
    const one_plus_z_power p(e);
    ASSERT_EQ(walk.e, e);
    ASSERT_EQ(walk.first, p.first) << e;
    ASSERT_EQ(walk.terms, p.terms) << e;
    for (int i = 0; i < p.terms; ++i)
      ASSERT_EQ(walk.coefficient[static_cast<std::size_t>(i)],
                p.coefficient[static_cast<std::size_t>(i)])
          << e << " " << i;
  }
}

// Tree sizes around the leaves and the halvings, each with forced leaves of 1
// (every node split down to one row), 3 and the default.
const i64 tree_sizes[] = {1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 31, 47, 48, 49, 64, 97, 100, 129, 200};
const i64 tree_leaves[] = {1, 3, power_projection_leaf};

TEST_P(Series, PowerProjectionMatchesDefinition) {
  std::mt19937 rng(17);
  for (i64 m : tree_sizes) {
    const poly w = random_values(rng, m);
    for (int p = 0; p < 2; ++p) {
      poly expected(static_cast<std::size_t>(m));
      for (i64 t = 0; t < m; ++t) {
        const poly q = rows_poly(p, t, m - 1 - t);
        u32 s = 0;
        for (std::size_t i = 0; i < q.size() && i < w.size(); ++i) s += w[i] * q[i];
        expected[static_cast<std::size_t>(t)] = s;
      }
      for (i64 leaf : tree_leaves) {
        poly out(static_cast<std::size_t>(m), 12345u);
        power_projection(w.data(), m, p == 1, out.data(), k(), leaf);
        ASSERT_EQ(out, expected) << "m " << m << " first row odd " << p << " leaf " << leaf;
      }
    }
  }
}

// Long enough for the products to take the transform: the trees against their
// own direct leaves (no product at all) over the whole length.
TEST_P(Series, LongTreesMatchDirectLeaves) {
  std::mt19937 rng(21);
  for (i64 m : {1500, 4099}) {
    const poly w = random_values(rng, m);
    poly direct(static_cast<std::size_t>(m)), tree(direct.size());
    for (bool odd : {false, true}) {
      power_projection(w.data(), m, odd, direct.data(), k(), m);
      power_projection(w.data(), m, odd, tree.data(), k());
      ASSERT_EQ(tree, direct) << "power projection, m " << m << " first row odd " << odd;
      composition(w.data(), m, odd, direct.data(), k(), m);
      composition(w.data(), m, odd, tree.data(), k());
      ASSERT_EQ(tree, direct) << "composition, m " << m << " first row odd " << odd;
    }
  }
}

// The trees with their nodes' (1 - z)^m1 kept as spectra across calls, the
// spectra's length cap either side of the nodes' lengths (none kept, the top
// nodes on their own, all of them) and budgets of nothing, a few and plenty:
// against the direct leaves, each tree twice on the same keeper (the second
// time from kept spectra).
TEST_P(Series, TreesWithKeptSpectraMatchDirectLeaves) {
  std::mt19937 rng(23);
  for (i64 m : {1500, 4099}) {
    const poly w = random_values(rng, m);
    poly projected[2], composed[2], tree(static_cast<std::size_t>(m));
    for (int odd = 0; odd < 2; ++odd) {
      projected[odd] = composed[odd] = tree;
      power_projection(w.data(), m, odd == 1, projected[odd].data(), k(), m);
      composition(w.data(), m, odd == 1, composed[odd].data(), k(), m);
    }
    for (int max_log : {0, 10, 11, 12, 13, 20}) {
      for (i64 budget : {i64{0}, i64{1} << 18, binomial_spectra::default_budget}) {
        binomial_spectra kept(budget, max_log);
        for (int round = 0; round < 2; ++round) {
          for (int odd = 0; odd < 2; ++odd) {
            power_projection(w.data(), m, odd == 1, tree.data(), k(), power_projection_leaf, &kept);
            ASSERT_EQ(tree, projected[odd]) << "power projection, m " << m << " first row odd "
                                            << odd << " cap 2^" << max_log << " budget " << budget;
            composition(w.data(), m, odd == 1, tree.data(), k(), composition_leaf, &kept);
            ASSERT_EQ(tree, composed[odd]) << "composition, m " << m << " first row odd " << odd
                                           << " cap 2^" << max_log << " budget " << budget;
          }
        }
        if (max_log >= 13 && std::string(GetParam()->name) != "scalar") {
          EXPECT_GT(kept.spectrum_products(), 0) << "m " << m << ": no node took a spectrum";
        }
      }
    }
  }
}

TEST_P(Series, CompositionMatchesDefinition) {
  std::mt19937 rng(18);
  for (i64 m : tree_sizes) {
    const poly s = random_values(rng, m);
    for (int p = 0; p < 2; ++p) {
      poly expected(static_cast<std::size_t>(m), 0u);
      for (i64 t = 0; t < m; ++t) {
        const poly q = rows_poly(p + t, m - 1 - t, t);
        ASSERT_LE(q.size(), expected.size());
        for (std::size_t i = 0; i < q.size(); ++i)
          expected[i] += s[static_cast<std::size_t>(t)] * q[i];
      }
      for (i64 leaf : tree_leaves) {
        poly h(static_cast<std::size_t>(m), 12345u);
        composition(s.data(), m, p == 1, h.data(), k(), leaf);
        ASSERT_EQ(h, expected) << "m " << m << " first row odd " << p << " leaf " << leaf;
      }
    }
  }
}

// ---- The free rectangle ------------------------------------------------------

// The rectangle stepped point by point from the recursion itself: f(x, y) =
// f(x - 1, y) + f(x, y - 1) + [y - 1 odd] f(x - 1, y - 1), column -1 replaced by
// the sources.
void step_rectangle(const free_rectangle& r, const poly& bottom, const poly& src, poly& top,
                    poly& right) {
  const auto a = static_cast<std::size_t>(r.a);
  std::vector<poly> f(static_cast<std::size_t>(r.b + 1), poly(a, 0u));
  f[0] = bottom;
  for (i64 j = 1; j <= r.b; ++j) {
    const auto J = static_cast<std::size_t>(j);
    const bool diagonal = ((r.y0_odd ? 1 : 0) + j - 1) % 2 != 0;
    for (std::size_t x = 0; x < a; ++x) {
      u32 v = f[J - 1][x];
      if (x == 0) {
        v += src[J - 1];
      } else {
        v += f[J][x - 1] + (diagonal ? f[J - 1][x - 1] : 0u);
      }
      f[J][x] = v;
    }
    right[J - 1] = f[J][a - 1];
  }
  top = f[static_cast<std::size_t>(r.b)];
}

std::string describe(const free_rectangle& r) {
  std::ostringstream s;
  s << r.a << " columns x " << r.b << " rows above an " << (r.y0_odd ? "odd" : "even") << " row";
  return s.str();
}

TEST_P(Series, FreeRectangleTransfersMatchStepping) {
  std::mt19937 rng(19);
  std::vector<free_rectangle> cases;
  for (i64 a : {1, 2, 3, 17, 48, 49, 64, 97})
    for (i64 b : {1, 2, 5, 48, 49, 70, 130})
      for (bool odd : {false, true}) cases.push_back({a, b, odd});
  for (int i = 0; i < 40; ++i) {
    cases.push_back({std::uniform_int_distribution<i64>(1, 300)(rng),
                     std::uniform_int_distribution<i64>(1, 300)(rng), rng() % 2 == 0});
  }
  const binomial_rows rows(400);
  for (const free_rectangle& r : cases) {
    const poly bottom = random_values(rng, r.a), src = random_values(rng, r.b);
    const poly zero_a(static_cast<std::size_t>(r.a), 0u), zero_b(static_cast<std::size_t>(r.b), 0u);
    poly top_b(zero_a), right_b(zero_b), top_s(zero_a), right_s(zero_b);
    step_rectangle(r, bottom, zero_b, top_b, right_b);
    step_rectangle(r, zero_a, src, top_s, right_s);
    for (i64 leaf : {i64{1}, power_projection_leaf}) {
      poly top(zero_a), right(zero_b);
      add_bottom_to_top(r, bottom.data(), top.data(), rows, k());
      ASSERT_EQ(top, top_b) << "bottom to top, " << describe(r);
      add_bottom_to_right(r, bottom.data(), right.data(), rows, k(), leaf);
      ASSERT_EQ(right, right_b) << "bottom to right, " << describe(r) << ", leaf " << leaf;
      top = zero_a;
      right = zero_b;
      add_left_to_top(r, src.data(), top.data(), rows, k(), leaf);
      ASSERT_EQ(top, top_s) << "left to top, " << describe(r) << ", leaf " << leaf;
      add_left_to_right(r, src.data(), right.data(), rows, k());
      ASSERT_EQ(right, right_s) << "left to right, " << describe(r) << ", leaf " << leaf;
    }
    // The left -> right kernels are single free-path counts.
    poly from_even(static_cast<std::size_t>(r.b)), from_odd(from_even.size());
    right_edge_kernels(r.a, r.b, rows, from_even.data(), from_odd.data());
    for (i64 d = 0; d < r.b; d += d < 70 ? 1 : 7) {  // free_paths is slow
      ASSERT_EQ(from_even[static_cast<std::size_t>(d)], free_paths(r.a - 1, d, false))
          << d << ", " << describe(r);
      ASSERT_EQ(from_odd[static_cast<std::size_t>(d)], free_paths(r.a - 1, d, true))
          << d << ", " << describe(r);
    }
    // The row-by-row form with both inputs, against the sum of the parts.
    poly top(zero_a), right(zero_b);
    sweep_free_rectangle(r, bottom.data(), src.data(), top.data(), right.data());
    for (std::size_t i = 0; i < top.size(); ++i) top[i] -= top_b[i] + top_s[i];
    for (std::size_t i = 0; i < right.size(); ++i) right[i] -= right_b[i] + right_s[i];
    ASSERT_EQ(top, zero_a) << "swept, " << describe(r);
    ASSERT_EQ(right, zero_b) << "swept, " << describe(r);
  }
}

// All four transfers at once, with the transforms shared and kept by shape
// (add_transfers), on rectangles either side of where the shared path starts
// (wide enough for the transform to pay) and of the kept spectra's length cap,
// each shape twice on one keeper (the second time from kept kernels), with and
// without sources and with either output alone: against stepping.
TEST_P(Series, SharedTransfersMatchStepping) {
  std::mt19937 rng(29);
  std::vector<free_rectangle> cases;
  for (i64 a : {100, 300, 600, 1100, 1700})
    for (i64 b : {40, 333, 1200})
      for (bool odd : {false, true}) cases.push_back({a, b, odd});
  const binomial_rows rows(1800);
  for (int max_log : {9, 11, 20}) {
    rectangle_spectra kept;
    kept.max_log = max_log;
    for (const free_rectangle& r : cases) {
      const poly bottom = random_values(rng, r.a), src = random_values(rng, r.b);
      poly top_e(static_cast<std::size_t>(r.a)), right_e(static_cast<std::size_t>(r.b));
      step_rectangle(r, bottom, src, top_e, right_e);
      poly top_b(top_e.size()), right_b(right_e.size());
      step_rectangle(r, bottom, poly(right_e.size(), 0u), top_b, right_b);
      for (int round = 0; round < 2; ++round) {
        for (int outputs = 1; outputs <= 3; ++outputs) {
          for (bool sources : {false, true}) {
            poly top(top_e.size(), 0u), right(right_e.size(), 0u);
            add_transfers(r, bottom.data(), sources ? src.data() : nullptr,
                          outputs & 1 ? top.data() : nullptr, outputs & 2 ? right.data() : nullptr,
                          rows, k(), power_projection_leaf, &kept);
            const std::string what = describe(r) + ", cap 2^" + std::to_string(max_log) +
                                     (sources ? ", with sources" : ", no sources");
            if (outputs & 1) {
              ASSERT_EQ(top, sources ? top_e : top_b) << "top, " << what;
            }
            if (outputs & 2) {
              ASSERT_EQ(right, sources ? right_e : right_b) << "right, " << what;
            }
          }
        }
      }
    }
    if (max_log == 20 && std::string(GetParam()->name) != "scalar") {
      EXPECT_GT(kept.kernels.kept_bytes(), 0) << "no rectangle kept its kernels' spectra";
    }
  }
}

// ---- The whole count ---------------------------------------------------------

// A box through whose corners the staircase runs: a slope from one of the
// families, the start at or just inside its row's bound, the target at or below
// the bound of its row (below: the top rows are full, the box cut on the right).
problem random_cut_box(std::mt19937& rng, i64 max_side) {
  const auto pick = [&](i64 lo, i64 hi) { return std::uniform_int_distribution<i64>(lo, hi)(rng); };
  problem p;
  switch (rng() % 6) {
    case 0:  // steep
      p.m = static_cast<std::int32_t>(pick(2, 12));
      p.n = static_cast<std::int32_t>(pick(1, p.m - 1));
      break;
    case 1:  // shallow
      p.m = 1;
      p.n = static_cast<std::int32_t>(pick(2, 450));
      break;
    case 2:  // 1
      p.m = p.n = static_cast<std::int32_t>(pick(1, 3));
      break;
    case 3:  // near 1, irrational-looking
      p.n = static_cast<std::int32_t>(pick(1 << 20, 1 << 30));
      p.m = static_cast<std::int32_t>(
          std::round(p.n * std::uniform_real_distribution<double>(0.3, 3.0)(rng)));
      break;
    case 4:  // m, n <= 12
      p.m = static_cast<std::int32_t>(pick(1, 12));
      p.n = static_cast<std::int32_t>(pick(1, 12));
      break;
    default:  // 1/sqrt(2), 355/113 and the like
      p.m = 1000003;
      p.n = static_cast<std::int32_t>(pick(300000, 3000000));
      break;
  }
  const i64 h = pick(1, max_side);
  i64 y0 = 0;
  switch (rng() % 4) {
    case 0:
      y0 = pick(0, 3);
      break;
    case 1:
      y0 = pick(-100000, -h);  // negative rows (and columns)
      break;
    case 2:
      y0 = pick((1 << 24) - 200, (1 << 25) + 200);  // bounds past 2^24
      break;
    default:
      y0 = pick(-1000, 100000);
      break;
  }
  p.s2 = static_cast<std::int32_t>(y0);
  p.e2 = static_cast<std::int32_t>(y0 + h);
  const float q = slope(p.m, p.n);
  const i64 top_end = row_right_end(q, p.e2), start_end = row_right_end(q, p.s2);
  p.s1 = static_cast<std::int32_t>(std::max<i64>(start_end - pick(0, 3), top_end - max_side));
  p.e1 = static_cast<std::int32_t>(
      std::max<i64>(p.s1, top_end - (rng() % 3 == 0 ? pick(0, h / 2) : 0)));
  return p;
}

// Forced tiny leaves: the recursion reaches single rows, every rectangle takes
// the series transfers, every tree splits down to one row. Then small and the
// default.
const dc_tuning tunings[] = {{1, 1, 0, 1}, {4, 16, 2, 3}, {64, 256, 4, 8}, {}};

TEST_P(Series, DivideAndConquerMatchesSweep) {
  std::mt19937 rng(20);
  int cut = 0;
  dc_stats tiny;  // what the forced tiny leaves reached
  for (int i = 0; i < 3000; ++i) {
    const problem p = random_cut_box(rng, i < 2500 ? 40 : 200);
    const staircase box = staircase::of(p);
    if (!box.start_admissible() || !box.target_admissible()) continue;
    const std::vector<row_run> runs = row_runs(box);
    cut += runs.size() > 1 ? 1 : 0;
    const u32 expected = sweep_rows(box, runs, scalar_kernels);
    for (const dc_tuning& t : tunings) {
      if (i >= 2500 && t.piece_leaf_area == 1) continue;  // the big ones with sensible leaves
      ASSERT_EQ(count_divide_conquer(box, k(), t, t.piece_leaf_area == 1 ? &tiny : nullptr),
                expected)
          << testing::to_input(p) << " (leaf area " << t.piece_leaf_area << ")";
    }
  }
  EXPECT_GT(cut, 1500);  // most boxes are cut by the staircase
  // Every kind of node, many times over.
  for (const i64 n : {tiny.splits, tiny.swept_pieces, tiny.rectangle_pieces, tiny.series_rectangles,
                      tiny.with_sources, tiny.with_right}) {
    EXPECT_GT(n, 1000);
  }
}

// Boxes far past brute force pinned by two ways agreeing, with each kernel set:
// the sweep, the divide and conquer with its default leaves, and (for the
// first) the engine with every fast path on. Off the origin, odd and even start
// rows, one cut on the right (its top rows full).
using DivideAndConquerLarge = testing::per_set<>;

TEST_P(DivideAndConquerLarge, AgreesWithSweep) {
  const problem cases[] = {{1, 1, 0, 0, 70000, 70000},
                           {10, 7, 3, 5, 50000, 50003},
                           {1, 2, 0, 1, 35000, 70001},
                           {1, 1, -50000, -50000, -10000, 10000},
                           {3, 2, 0, 0, 40000, 40000}};
  for (const problem& p : cases) {
    const staircase box = staircase::of(p);
    ASSERT_TRUE(box.start_admissible() && box.target_admissible()) << testing::to_input(p);
    const std::vector<row_run> runs = row_runs(box);
    const u32 swept = sweep_rows(box, runs, set());
    EXPECT_EQ(count_divide_conquer(box, set_series()), swept)
        << testing::to_input(p) << ' ' << set().name;
    if (&p == cases) {  // once is enough
      const engine_options opt{
          .kernels = &set(), .closed_forms = true, .columns = true, .divide_conquer = true};
      EXPECT_EQ(count_paths(p, opt), swept) << testing::to_input(p) << ' ' << set().name;
    }
  }
}

// What a count keeps grows with its box, its height plus width L: budgets of
// so many bytes a unit up to the fixed caps of kernels/tuning.h, and kept
// spectra no longer than L / units_per_spectrum_point, up to
// kept_spectrum_max_log; either side of each step.
TEST(DivideAndConquerKept, SizesGrowWithTheBox) {
  const dc_tuning t;
  const i64 per = t.units_per_spectrum_point;
  for (int log = 0; log <= kept_spectrum_max_log + 2; ++log) {
    for (const i64 units : {(per << log) - 1, per << log, (per << log) + 1}) {
      const dc_kept_sizes s = kept_sizes(units, t);
      const int want_log = std::min(kept_spectrum_max_log, units < per << log ? log - 1 : log);
      EXPECT_EQ(s.max_log, std::max(want_log, 0)) << "L = " << units;
      EXPECT_EQ(s.binomial_budget,
                std::min<i64>(tuning::binomial_spectra_budget,
                              static_cast<i64>(t.binomial_bytes_per_unit * double(units))))
          << "L = " << units;
      EXPECT_EQ(s.rectangle_budget,
                std::min<i64>(tuning::rectangle_spectra_budget,
                              static_cast<i64>(t.rectangle_bytes_per_unit * double(units))))
          << "L = " << units;
    }
  }
  // The caps are reached: a box of 10^9 keeps what the fixed budgets allowed.
  const dc_kept_sizes big = kept_sizes(1000000000, t);
  EXPECT_EQ(big.binomial_budget, tuning::binomial_spectra_budget);
  EXPECT_EQ(big.rectangle_budget, tuning::rectangle_spectra_budget);
  EXPECT_EQ(big.max_log, kept_spectrum_max_log);
}

// How much is kept changes no count: boxes large enough for kept and shared
// spectra, with nothing kept and no shared products, with everything the caps
// allow (spectra up to 2^20 whatever the box, budgets at their caps), and with
// the defaults, against the sweep.
TEST_P(DivideAndConquerLarge, KeptSizesChangeNoCount) {
  const problem cases[] = {
      {1, 1, 0, 0, 30000, 30000}, {10, 7, 1, 3, 20000, 20003}, {1, 2, 0, 1, 15000, 30001}};
  dc_tuning none, all;
  none.binomial_bytes_per_unit = none.rectangle_bytes_per_unit = 0;
  none.units_per_spectrum_point = i64{1} << 40;
  all.binomial_bytes_per_unit = all.rectangle_bytes_per_unit = 1e9;
  all.units_per_spectrum_point = 1;
  for (const problem& p : cases) {
    const staircase box = staircase::of(p);
    ASSERT_TRUE(box.start_admissible() && box.target_admissible()) << testing::to_input(p);
    const u32 swept = sweep_rows(box, row_runs(box), set());
    for (const dc_tuning& t : {none, all, dc_tuning{}}) {
      EXPECT_EQ(count_divide_conquer(box, set_series(), t), swept)
          << testing::to_input(p) << ' ' << set().name << ", " << t.binomial_bytes_per_unit
          << " and " << t.rectangle_bytes_per_unit << " bytes a unit, spectra up to L / "
          << t.units_per_spectrum_point;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, Series, testing::every_set(), testing::set_name);
INSTANTIATE_TEST_SUITE_P(Sets, DivideAndConquerLarge, testing::every_set(), testing::set_name);

}  // namespace
}  // namespace pathcount
