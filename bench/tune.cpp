// Re-measures every figure of src/kernels/tuning.h that belongs to a kernel set,
// for each set this CPU runs, and prints them in the file's own form, beside the
// file's figures and the step/jump crossovers both imply:
//   build/bench/bench/tune [SET ...]      (pin it: taskset -c N build/bench/bench/tune)
//   build/bench/bench/tune --memory       the memory figures, the same for every set
// What it times (median of several runs each, one thread):
//   step rate        the rows of "1 64 0 0 10000 640050" stepped (no closed forms),
//                    points per ns;
//   group / alone    the same box with every run jumped, in groups of runs as the
//                    engine gathers them, and each run alone: ns per column of the
//                    runs' widths;
//   column step rate the turned rows of "300 1 0 0 900000 3000" stepped;
//   turned group / alone  the runs of "64 1 0 0 639999 10000" (the columns of a
//                    wide box, turned) jumped in groups and alone;
//   far group costs  both group costs again at 40,000 columns;
//   transform unit   truncated products of n = 1024, 2048, 4096 by the transform
//                    against schoolbook: the transform's time per L log2 L over
//                    schoolbook's time per multiply-add;
//   odd periodic     the odd periodic closed form, ns per L log2(L) (1 + 0.12
//                    log2 R), the largest over R = 3, 101, 1001 at W = 10^4, 3 10^4;
//   cut-offs         the narrowest width from which the set's one-row step and its
//                    pass beat the scalar loop at every width up to 64;
//   divide and conquer  a short curve as `bench/dc_bench curve` times it: "1 1 0 0 n n",
//                    "10 7 0 0 n n" and "1 2 0 0 n 2n" for n = 10^5, 1.78 10^5 and
//                    3.16 10^5 (the scalar set: a tenth of those, where it
//                    crosses its sweep on Zen 3), each count in a process of its
//                    own as the program makes it (tune runs itself again with
//                    --dc-once), seconds per L log2(L)^3 for L the box's height plus
//                    width: the median of the nine in ns, with their range in a
//                    comment above it and all nine after the comparison.
// Every count is checked: against the scalar set's before it is timed, and the
// timed divide-and-conquer counts against the same set's count with divide and
// conquer off (the scalar set's count would take minutes at the larger sizes).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "child_peak.h"
#include "divide_conquer/divide_conquer.h"
#include "engine/choose.h"
#include "engine/column_groups.h"
#include "engine/cost_model.h"
#include "engine/count.h"
#include "engine/memory_model.h"
#include "engine/row_jumps.h"
#include "engine/row_sweep.h"
#include "kernels/cpu_figures.h"
#include "kernels/kernels.h"
#include "kernels/tuning.h"
#include "model/runs.h"
#include "model/staircase.h"
#include "series/glued_walk.h"
#include "series/odd_glued_walk.h"
#include "series/periodic_walk.h"
#include "series/product.h"
#include "series/wide_walk.h"

namespace pathcount {
namespace {

using clock_type = std::chrono::steady_clock;

// Median seconds of `runs` calls of f.
template <class F>
double median_seconds(int runs, F&& f) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    const auto start = clock_type::now();
    f();
    t.push_back(std::chrono::duration<double>(clock_type::now() - start).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

[[noreturn]] void fail(const char* what, const kernel_set& k) {
  std::fprintf(stderr, "tune: %s with %s differs from the scalar set\n", what, k.name);
  std::exit(1);
}

[[noreturn]] void cannot(const char* what) {
  std::fprintf(stderr, "tune: cannot %s\n", what);
  std::exit(1);
}

std::string cpu_name() {
  std::ifstream in("/proc/cpuinfo");
  std::string line, name = "unknown CPU", family, model;
  while (std::getline(in, line)) {
    const auto value = [&] { return line.substr(line.find(':') + 2); };
    if (line.rfind("model name", 0) == 0 && name == "unknown CPU") name = value();
    if (line.rfind("cpu family", 0) == 0 && family.empty()) family = value();
    if (line.rfind("model\t", 0) == 0 && model.empty()) model = value();
  }
  return name + " (family " + family + ", model " + model + ")";
}

// Points (sum of row widths) of the rows above the start row, which the sweep steps into.
double stepped_points(const std::vector<row_run>& runs, std::int64_t from) {
  double points = 0;
  for (const row_run& r : runs) {
    const std::int64_t first = std::max(r.first, from + 1);
    if (first <= r.last) points += static_cast<double>(r.last - first + 1) * r.width;
  }
  return points;
}

double row_step_rate(const kernel_set& k, int runs) {
  const staircase box = staircase::of(problem{1, 64, 0, 0, 10000, 640050});
  const std::vector<row_run> rr = row_runs(box);
  if (sweep_rows(box, rr, k) != sweep_rows(box, rr, scalar_kernels)) fail("row sweep", k);
  const double s = median_seconds(runs, [&] { (void)sweep_rows(box, rr, k); });
  return stepped_points(rr, box.s2) / s * 1e-9;
}

// ns per column of the runs' widths, every run jumped in groups (`alone`: one by
// one), on "1 64 0 0 W 64 W + 50".
double jump_ns_per_column(const kernel_set& k, bool alone, int runs, std::int32_t w = 10000) {
  const staircase box = staircase::of(problem{1, 64, 0, 0, w, 64 * w + 50});
  const std::vector<row_run> rr = row_runs(box);
  const grouping how = alone ? grouping{jump_rule::always, 1, 0} : grouping{jump_rule::always};
  const std::uint32_t want = sweep_rows(box, rr, scalar_kernels);
  if (count_rows_with_jumps(box, rr, k, how) != want) fail("grouped jumps", k);
  double columns = 0;
  for (std::size_t i = 1; i < rr.size(); ++i) columns += static_cast<double>(rr[i].width);
  const double s = median_seconds(runs, [&] { (void)count_rows_with_jumps(box, rr, k, how); });
  return s * 1e9 / columns;
}

// The turned box's runs (runs of 64 columns), jumped in groups or alone, on
// "64 1 0 0 64 H - 1 H".
double turned_jump_ns_per_column(const kernel_set& k, bool alone, int runs,
                                 std::int32_t h = 10000) {
  const staircase box = staircase::of(problem{64, 1, 0, 0, 64 * h - 1, h});
  const std::vector<row_run> rr = row_runs(box);
  const std::vector<column_run> cr = column_runs(rr);
  const grouping how =
      alone ? grouping{jump_rule::always, 1, 0}
            : grouping{jump_rule::always, turned_grouping.max_runs, turned_grouping.max_band};
  if (count_columns_grouped(box, cr, k, how) !=
      count_columns_grouped(box, cr, scalar_kernels, grouping{jump_rule::never, 1, 0}))
    fail("turned jumps", k);
  // The turned rows' widths are the columns' heights.
  double columns = 0;
  for (std::size_t i = 0; i + 1 < cr.size(); ++i)
    columns += static_cast<double>(box.height() - cr[i].low);
  const double s = median_seconds(runs, [&] { (void)count_columns_grouped(box, cr, k, how); });
  return s * 1e9 / columns;
}

double column_step_rate(const kernel_set& k, int runs) {
  const problem p{300, 1, 0, 0, 900000, 3000};
  const staircase box = staircase::of(p);
  const std::vector<row_run> rr = row_runs(box);
  const std::vector<column_run> cr = column_runs(rr);
  const grouping never{jump_rule::never, 1, 0};
  if (count_columns_grouped(box, cr, k, never) != sweep_rows(box, rr, scalar_kernels))
    fail("turned sweep", k);
  const double s = median_seconds(runs, [&] { (void)count_columns_grouped(box, cr, k, never); });
  // Every admissible point but the turned start row's is stepped into.
  double points = 0;
  for (const row_run& r : rr) points += static_cast<double>(r.rows()) * r.width;
  return (points - static_cast<double>(box.height())) / s * 1e-9;
}

// The odd periodic form, ns per L log2(L) (1 + 0.12 log2 R) (engine/choose.cpp):
// the largest over R = 3, 101 and 1001 at W = 10^4 and 3 10^4, each count
// checked against the engine with the form off at W = 10^4.
double odd_periodic_unit(const kernel_set& k, int runs) {
  double most = 0;
  engine_options closed{.kernels = &k, .periodic = periodic_rule::always};
  engine_options other{.kernels = &k, .periodic = periodic_rule::never};
  for (const std::int64_t r : {3, 101, 1001}) {
    for (const std::int64_t w : {10000, 30000}) {
      const problem p{1, static_cast<std::int32_t>(r), 0,
                      0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(r * w + 100)};
      const plan chosen = choose(staircase::of(p), closed);
      if (chosen.how != strategy::periodic) continue;
      const std::uint32_t got = periodic_count(chosen.periodic, *k.series);
      if (w == 10000 && got != count_paths(p, other)) {
        std::fprintf(stderr, "tune: the odd periodic form disagrees on 1 %lld 0 0 %lld %lld\n",
                     static_cast<long long>(r), static_cast<long long>(w),
                     static_cast<long long>(r * w + 100));
        std::exit(1);
      }
      const double s =
          median_seconds(runs, [&] { (void)periodic_count(chosen.periodic, *k.series); });
      most = std::max(most, s * 1e9 / odd_periodic_units(w + 1, r));
    }
  }
  return most;
}

// Period 1's share of that unit (tuning::odd_periodic_slope_one_share): the
// largest over `1 1 0 0 W W` at W = 3 10^4 and 10^5, each count checked against
// the engine with the form off at 3 10^4.
double slope_one_share(const kernel_set& k, int runs, double unit) {
  double most = 0;
  engine_options closed{.kernels = &k, .periodic = periodic_rule::always};
  engine_options other{.kernels = &k, .periodic = periodic_rule::never};
  for (const std::int32_t w : {30000, 100000}) {
    const problem p{1, 1, 0, 0, w, w};
    const plan chosen = choose(staircase::of(p), closed);
    if (chosen.how != strategy::periodic) continue;
    const std::uint32_t got = periodic_count(chosen.periodic, *k.series);
    if (w == 30000 && got != count_paths(p, other)) {
      std::fprintf(stderr, "tune: the odd periodic form disagrees on 1 1 0 0 %d %d\n", w, w);
      std::exit(1);
    }
    const double s =
        median_seconds(runs, [&] { (void)periodic_count(chosen.periodic, *k.series); });
    const double l = odd_periodic_length(w + 1);
    most = std::max(most, s * 1e9 / (unit * l * std::log2(l)));
  }
  return most;
}

// The glued form's products (tuning::glued_base_products, glued_periodic_products,
// glued_defect_products and glued_start_products), in this run's transform
// units of L log2(L): what every box pays, from period 2 and a start row of
// three points; per doubling of the period beyond that, the largest over three
// boxes with one moved corner (their one changed block's share left in); per
// changed block, what a box with 398 of them takes beyond that, in units of
// L_j log2(L_j) at each block's column; per doubling of a start row's length,
// what a box starting 50,000 points from the boundary takes beyond its blocks;
// per product of a stretch of repeating runs (glued_stretch_products), what two
// boxes of one long stretch take beyond themselves without it; per changed run of
// an odd period (odd_glued_defect_products), 40 of them beyond the box without.
// Each count is checked against the engine with the form off on the narrowest
// box.
struct glued_figures {
  double base = 0, per_doubling = 0, per_defect = 0, per_start = 0, per_stretch = 0,
         per_odd_defect = 0, wide_base = 0, wide_per_doubling = 0, wide_glued_share = 0,
         wide_stretch_share = 0;
};

// The same box with every block of its repeating stretches as a changed block.
periodic_box stretches_as_defects(periodic_box b) {
  for (const block_stretch& s : b.stretches) {
    for (std::int64_t j = 0; j < s.blocks; ++j) {
      const block_kernel& g = s.pattern[static_cast<std::size_t>(j) % s.pattern.size()];
      b.defects.push_back({s.first + j, g.rows, g.odd});
    }
  }
  b.stretches.clear();
  std::sort(b.defects.begin(), b.defects.end(),
            [](const block_defect& x, const block_defect& y) { return x.block < y.block; });
  return b;
}

glued_figures glued_products(const kernel_set& k, int runs, double unit) {
  glued_figures g;
  engine_options closed{.kernels = &k, .periodic = periodic_rule::always};
  engine_options other{.kernels = &k, .periodic = periodic_rule::never};
  // Seconds a count, in units of unit L log2(L), or -1 where the form is not
  // taken; `chosen` gets the plan.
  const auto units_of = [&](const problem& p, plan& chosen, bool as_defects = false) {
    chosen = choose(staircase::of(p), closed);
    if (chosen.how != strategy::periodic ||
        (chosen.periodic.defects.empty() && chosen.periodic.stretches.empty() &&
         chosen.periodic.start_width == 1))
      return -1.0;
    if (as_defects) {
      const periodic_box b = stretches_as_defects(chosen.periodic);
      if (periodic_glued_count(b, *k.series) != periodic_glued_count(chosen.periodic, *k.series)) {
        std::fprintf(stderr, "tune: the stretches disagree with their blocks on 1 %d 0 0 %d %d\n",
                     p.n, p.e1, p.e2);
        std::exit(1);
      }
      chosen.periodic = b;
    }
    const std::uint32_t got = periodic_glued_count(chosen.periodic, *k.series);
    if (p.e1 <= 16000 && got != count_paths(p, other)) {
      std::fprintf(stderr, "tune: the glued form disagrees on 1 %d 0 0 %d %d\n", p.n, p.e1, p.e2);
      std::exit(1);
    }
    const double s =
        median_seconds(runs, [&] { (void)periodic_glued_count(chosen.periodic, *k.series); });
    const double l = glued_periodic_length(p.e1 - p.s1 + 1);
    return s * 1e9 / (unit * l * std::log2(l));
  };
  // Period 2 from a start 3 points wide: what every box pays.
  plan chosen{};
  g.base = std::max(0.0, units_of(problem{1, 2, 3, 10, 100000, 200100}, chosen));
  for (const problem& p :
       {problem{1, 1000, 0, 0, 16000, 16000100}, problem{1, 120, 0, 0, 100000, 12001000},
        problem{1, 200, 0, 0, 100000, 20001000}}) {
    const double u = units_of(p, chosen);
    if (u > 0)
      g.per_doubling = std::max(g.per_doubling, (u - g.base) / std::log2(static_cast<double>(p.n)));
  }
  // 395 runs of 999 or 1001 rows at columns 67,105 - 67,500 (and three below),
  // each a changed block (the finder takes most as a stretch).
  const double u = units_of(problem{1, 1000, 0, 0, 67500, 67501000}, chosen, true);
  if (u > 0) {
    const double l = glued_periodic_length(67501);
    double at_columns = 0;  // sum of L_j log2(L_j)
    for (const block_defect& d : chosen.periodic.defects)
      at_columns += glued_defect_units(d.block) / tuning::glued_defect_products;
    g.per_defect = std::max(
        0.0, (u - g.base - g.per_doubling * std::log2(1000.0)) * l * std::log2(l) / at_columns);
  }
  // Stretches of 10^5 runs repeating with periods 2 (rows from 2^25 on) and 4
  // (from 2^26): the box against itself without its stretches (the rest of the
  // glue), the larger, in units of the products glued_stretch_units counts.
  for (const problem& p : {problem{1, 100, 335545, 33554500, 435545, 43554600},
                           problem{1, 100, 671089, 67108900, 771089, 77109000}}) {
    if (units_of(p, chosen) <= 0 || chosen.periodic.stretches.empty()) continue;
    periodic_box without = chosen.periodic;
    without.stretches.clear();
    const double with_s =
        median_seconds(runs, [&] { (void)periodic_glued_count(chosen.periodic, *k.series); });
    const double without_s =
        median_seconds(runs, [&] { (void)periodic_glued_count(without, *k.series); });
    double products = 0;
    for (const block_stretch& b : chosen.periodic.stretches)
      products += glued_stretch_units(b.first + b.blocks - 1, b.blocks,
                                      static_cast<std::int64_t>(b.pattern.size())) /
                  tuning::glued_stretch_products;
    g.per_stretch = std::max(g.per_stretch, (with_s - without_s) * 1e9 / (unit * products));
  }
  // An odd period's changed run: 40 of them at W = 10^5, R = 101, beyond the
  // same box without them, in units of the box's own L log2(L) (the odd form's).
  {
    periodic_box b{.period = 101, .width = 100000, .above = 100, .odd_above = 50, .odd_first = 50};
    periodic_box d = b;
    for (std::int64_t j = 1; j <= 40; ++j) d.defects.push_back({j * (b.width / 41), 100, 50});
    if (periodic_odd_glued_count(b, *k.series) != periodic_odd_count(b, *k.series)) {
      std::fprintf(stderr, "tune: the odd chain disagrees with the odd form\n");
      std::exit(1);
    }
    const double without =
        median_seconds(runs, [&] { (void)periodic_odd_glued_count(b, *k.series); });
    const double with = median_seconds(runs, [&] { (void)periodic_odd_glued_count(d, *k.series); });
    const double l = odd_periodic_length(b.width);
    g.per_odd_defect = std::max(0.0, (with - without) * 1e9 / (unit * l * std::log2(l) * 40));
  }
  // A wide box turned (series/wide_walk.h, tuning::wide_base_products and
  // wide_products): 10^5 rows opening N = 2 and 600 columns each, in units of
  // L log2(L) against log2(2N); checked against the engine with the form off
  // on 10^3 rows of 50.
  {
    const problem small{50, 1, 0, 0, 49999, 1000};
    if (wide_periodic_count(50, 1000, 0, 0, *k.series) != count_paths(small, other)) {
      std::fprintf(stderr, "tune: the wide form disagrees on 50 1 0 0 49999 1000\n");
      std::exit(1);
    }
    const double l = odd_periodic_length(100000 + 2);
    double at[2] = {0, 0};
    const std::int64_t columns[2] = {2, 600};
    for (int j = 0; j < 2; ++j) {
      at[j] = median_seconds(
                  runs, [&] { (void)wide_periodic_count(columns[j], 100000, 0, 0, *k.series); }) *
              1e9 / (unit * l * std::log2(l));
    }
    const double x0 = std::log2(4.0), x1 = std::log2(1200.0);
    g.wide_per_doubling = std::max(0.0, (at[1] - at[0]) / (x1 - x0));
    g.wide_base = std::max(0.0, at[0] - g.wide_per_doubling * x0);
    // The glued count (tuning::wide_glued_share, wide_stretch_share): N = 600
    // on one stretch and on three (the corners of 600 1 0 0 59999999 100000,
    // moved at 2^24 and 2^25 columns), against the kernel's count of one.
    const std::vector<std::int64_t> none, two{27962, 55924};
    const std::vector<wide_offset> one{{0, 0}}, three{{0, 0}, {1, 1}, {2, 2}};
    if (wide_glued_count(600, 1000, 0, 0, none, one, *k.series) !=
        wide_periodic_count(600, 1000, 0, 0, *k.series)) {
      std::fprintf(stderr, "tune: the wide glue disagrees with the wide form\n");
      std::exit(1);
    }
    const double kernel = at[1] * unit * l * std::log2(l) * 1e-9;
    const double glued_one = median_seconds(
        runs, [&] { (void)wide_glued_count(600, 100000, 0, 0, none, one, *k.series); });
    const double glued_three = median_seconds(
        runs, [&] { (void)wide_glued_count(600, 100000, 0, 0, two, three, *k.series); });
    g.wide_stretch_share = std::max(0.0, (glued_three - glued_one) / (2 * kernel));
    g.wide_glued_share = std::max(0.0, glued_one / kernel);
  }
  // A start row of 50,001 points, 10^4 columns of blocks above it.
  const double v = units_of(problem{1, 100, 0, 5000000, 60000, 6001000}, chosen);
  if (v > 0) {
    const double l = glued_periodic_length(60001), s = glued_periodic_length(50001);
    g.per_start = std::max(0.0, (v - g.base - g.per_doubling * std::log2(100.0)) * l *
                                    std::log2(l) / (s * std::log2(s) * std::log2(s)));
  }
  return g;
}

double transform_unit(const kernel_set& k, int runs) {
  std::mt19937 rng(1);
  std::vector<double> units;
  for (const std::int64_t n : {1024, 2048, 4096}) {
    std::vector<std::uint32_t> a(static_cast<std::size_t>(n)), b(a.size()), x(a.size()),
        y(a.size());
    for (auto& v : a) v = rng();
    for (auto& v : b) v = rng();
    const auto school = [&] {
      multiply_window_by(product_method::schoolbook, a.data(), n, b.data(), n, 0, n, x.data(),
                         *k.series);
    };
    const auto transform = [&] {
      multiply_window_by(product_method::transform, a.data(), n, b.data(), n, 0, n, y.data(),
                         *k.series);
    };
    school();
    transform();
    if (x != y) fail("transform", k);
    const double terms = static_cast<double>(n) * static_cast<double>(n + 1) / 2;
    std::int64_t length = 1;
    while (length < 2 * n - 1) length *= 2;
    const double per_term = median_seconds(runs * 3, school) / terms;
    const double per_unit = median_seconds(runs * 3, transform) /
                            (static_cast<double>(length) * std::log2(static_cast<double>(length)));
    units.push_back(per_unit / per_term);
  }
  std::sort(units.begin(), units.end());
  return units[units.size() / 2];
}

// The narrowest width w <= 64 from which `fast` beats `slow` at every width up to 64.
template <class Fast, class Slow>
std::int64_t cut_off(Fast&& fast, Slow&& slow) {
  std::int64_t from = 65;
  for (std::int64_t w = 64; w >= 1; --w) {
    const int reps = 20000;
    const double tf = median_seconds(5, [&] { fast(w, reps); });
    const double ts = median_seconds(5, [&] { slow(w, reps); });
    if (tf >= ts) break;
    from = w;
  }
  return from;
}

std::int64_t step_cut_off(const kernel_set& k) {
  std::vector<std::uint32_t> row(256, 1u);
  return cut_off(
      [&](std::int64_t w, int reps) {
        for (int i = 0; i < reps; ++i) k.step(row.data(), w, (i & 1) != 0);
      },
      [&](std::int64_t w, int reps) {
        for (int i = 0; i < reps; ++i) row_step(row.data(), w, (i & 1) != 0);
      });
}

std::int64_t pass_cut_off(const kernel_set& k) {
  std::vector<std::uint32_t> row(256 + max_pass_rows, 0u);
  std::vector<std::int64_t> widths(static_cast<std::size_t>(k.pass_rows));
  return cut_off(
      [&](std::int64_t w, int reps) {
        std::fill(widths.begin(), widths.end(), w);
        for (int i = 0; i < reps / k.pass_rows + 1; ++i) k.pass(row.data(), widths.data(), false);
      },
      [&](std::int64_t w, int reps) {
        for (int i = 0; i < (reps / k.pass_rows + 1) * k.pass_rows; ++i)
          row_step(row.data(), w, (i & 1) != 0);
      });
}

// Divide and conquer's ns per L log2(L)^3 (engine/cost_model.h, divide_conquer_ns)
// on the curve's boxes: each slope at each side, and their median and range.
constexpr int dc_slopes[][2] = {{1, 1}, {10, 7}, {1, 2}};
constexpr int dc_sides = 3;

struct dc_figure {
  double ns_per_unit, low, high;
  std::int32_t side[dc_sides];
  double by_box[3][dc_sides];  // [slope][side]
};

// One divide-and-conquer count timed in a process of its own (`tune --dc-once SET
// M N E1 E2`, started by dc_seconds): seconds, then the count.
int dc_once(int argc, char** argv) {
  if (argc != 7) return 2;
  const kernel_set* k = supported_kernel_set(argv[2]);
  if (k == nullptr) return 2;
  const problem p{std::atoi(argv[3]), std::atoi(argv[4]), 0, 0,
                  std::atoi(argv[5]), std::atoi(argv[6])};
  const staircase box = staircase::of(p);
  const auto start = clock_type::now();
  const std::uint32_t count = count_divide_conquer(box, *k->series);
  const double s = std::chrono::duration<double>(clock_type::now() - start).count();
  std::printf("%.9g %u\n", s, static_cast<unsigned>(count));
  return 0;
}

// The seconds of p's divide-and-conquer count as the program pays them, in a
// fresh process (this one run again, on the same cores): a count's first run in a
// process takes its memory from the system and fills the kept kernels, which
// later runs find ready (10 - 20% of the time at these sizes on a Zen 4). Fails
// unless the count is `want`.
double dc_seconds(const kernel_set& k, const problem& p, std::uint32_t want) {
  char exe[4096];
  const ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (len <= 0) cannot("find this program to run it again");
  exe[len] = 0;
  std::string args[] = {exe,
                        "--dc-once",
                        k.name,
                        std::to_string(p.m),
                        std::to_string(p.n),
                        std::to_string(p.e1),
                        std::to_string(p.e2)};
  char* argv[8] = {};
  for (int i = 0; i < 7; ++i) argv[i] = args[i].data();
  int out[2];
  if (pipe(out) != 0) cannot("make a pipe");
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) cannot("fork");
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execv(exe, argv);
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  double s = 0;
  unsigned count = 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(text.c_str(), "%lf %u", &s, &count) != 2)
    cannot("time divide and conquer in a process of its own");
  if (count != want) {
    std::fprintf(stderr,
                 "tune: divide and conquer with %s differs from the count with it off on %d %d "
                 "0 0 %d %d\n",
                 k.name, p.m, p.n, p.e1, p.e2);
    std::exit(1);
  }
  return s;
}

dc_figure divide_conquer_unit(const kernel_set& k, int runs) {
  const double from = std::strcmp(k.name, "scalar") == 0 ? 1e4 : 1e5;
  const engine_options whole{
      .kernels = &k, .closed_forms = true, .columns = true, .divide_conquer = false};
  dc_figure f{};
  std::vector<double> units;
  for (int i = 0; i < dc_sides; ++i) {
    // The curve's steps: a quarter of a decade, as in bench/dc_bench.cpp.
    const auto side = static_cast<std::int32_t>(from * std::pow(10.0, i / 4.0));
    f.side[i] = side;
    for (int j = 0; j < 3; ++j) {
      const int m = dc_slopes[j][0], n = dc_slopes[j][1];
      const problem p{m, n, 0, 0, side, m < n ? 2 * side : side};
      const staircase box = staircase::of(p);
      if (!box.start_admissible() || !box.target_admissible())
        cannot("count the divide-and-conquer curve: a corner outside the region");
      const std::uint32_t want = count_paths(p, whole);
      std::vector<double> t;
      for (int r = 0; r < runs; ++r) t.push_back(dc_seconds(k, p, want));
      std::sort(t.begin(), t.end());
      const double l = static_cast<double>(box.full_width() + box.height());
      const double lg = std::log2(l);
      f.by_box[j][i] = t[t.size() / 2] * 1e9 / (l * lg * lg * lg);
      units.push_back(f.by_box[j][i]);
    }
  }
  std::sort(units.begin(), units.end());
  f.ns_per_unit = units[units.size() / 2];
  f.low = units.front();
  f.high = units.back();
  return f;
}

struct measured {
  set_tuning t;
  dc_figure dc;
  double slope_one_share;  // the file's figures are one for every set
  glued_figures glued;
};

measured measure(const kernel_set& k) {
  const int runs = 3;
  set_tuning t{};
  t.costs.step_points_per_ns = row_step_rate(k, runs);
  t.costs.group_ns_per_column = jump_ns_per_column(k, false, runs);
  t.costs.alone_ns_per_column = jump_ns_per_column(k, true, runs);
  t.costs.column_step_points_per_ns = column_step_rate(k, runs);
  t.costs.turned_group_ns_per_column = turned_jump_ns_per_column(k, false, runs);
  t.costs.turned_alone_ns_per_column = turned_jump_ns_per_column(k, true, runs);
  const auto far = static_cast<std::int32_t>(far_width);
  const int far_runs =
      std::strcmp(k.name, "scalar") == 0 ? 1 : runs;  // the scalar set takes a minute
  t.costs.far_group_ns_per_column = jump_ns_per_column(k, false, far_runs, far);
  t.costs.far_turned_group_ns_per_column = turned_jump_ns_per_column(k, false, far_runs, far);
  t.transform_unit = transform_unit(k, runs);
  t.odd_periodic_ns_per_unit = odd_periodic_unit(k, runs);
  if (std::strcmp(k.name, "scalar") == 0) {
    t.min_pass_width = t.min_step_width = 1;  // the scalar loop itself
  } else {
    t.min_step_width = step_cut_off(k);
    t.min_pass_width = pass_cut_off(k);
  }
  const dc_figure dc = divide_conquer_unit(k, runs);
  t.dc_ns_per_unit = dc.ns_per_unit;
  return {t, dc, slope_one_share(k, runs, t.odd_periodic_ns_per_unit),
          glued_products(k, runs, t.transform_unit)};
}

// The block's name: the one the tuning file gives the set on this CPU, else the
// set's own.
const char* block_name(const kernel_set& k) {
  if (const cpu_tuning* c = tuning_cpu(this_cpu()))
    for (const cpu_tuning::set_figures& s : c->sets)
      if (s.set != nullptr && std::strcmp(s.set, k.name) == 0) return s.block;
  return k.name;
}

void print(const kernel_set& k, const measured& m, const std::string& cpu) {
  const set_tuning& t = m.t;
  std::printf(
      "// %s, measured on %s by bench/tune.\n"
      "inline constexpr set_tuning %s = {\n"
      "    .costs = {.step_points_per_ns = %.3g,\n"
      "              .group_ns_per_column = %.3g,\n"
      "              .alone_ns_per_column = %.3g,\n"
      "              .column_step_points_per_ns = %.3g,\n"
      "              .turned_group_ns_per_column = %.3g,\n"
      "              .turned_alone_ns_per_column = %.3g,\n"
      "              .far_group_ns_per_column = %.3g,\n"
      "              .far_turned_group_ns_per_column = %.3g},\n"
      "    .transform_unit = %.3g,\n"
      "    .min_pass_width = %lld,\n"
      "    .min_step_width = %lld,\n"
      "    // bench/tune: %.3g - %.3g ns per unit on `1 1 0 0 n n`, `10 7 0 0 n n` and\n"
      "    // `1 2 0 0 n 2n`, n = %d - %d (the median).\n"
      "    .dc_ns_per_unit = %.3g,\n"
      "    // The largest over R = 3, 101, 1001 at W = 10^4 and 3 10^4.\n"
      "    .odd_periodic_ns_per_unit = %.3g,\n"
      "};\n",
      k.name, cpu.c_str(), block_name(k), t.costs.step_points_per_ns, t.costs.group_ns_per_column,
      t.costs.alone_ns_per_column, t.costs.column_step_points_per_ns,
      t.costs.turned_group_ns_per_column, t.costs.turned_alone_ns_per_column,
      t.costs.far_group_ns_per_column, t.costs.far_turned_group_ns_per_column, t.transform_unit,
      static_cast<long long>(t.min_pass_width), static_cast<long long>(t.min_step_width), m.dc.low,
      m.dc.high, m.dc.side[0], m.dc.side[dc_sides - 1], t.dc_ns_per_unit,
      t.odd_periodic_ns_per_unit);
}

// The nine divide-and-conquer figures the median was taken of.
void print_dc_curve(const dc_figure& dc) {
  std::printf("//   %-28s", "divide and conquer ns/unit");
  for (const std::int32_t side : dc.side) {
    char n[24];
    std::snprintf(n, sizeof n, "n = %d", side);
    std::printf(" %17s", n);
  }
  std::printf("\n");
  for (int j = 0; j < 3; ++j) {
    const int m = dc_slopes[j][0], n = dc_slopes[j][1];
    char box[32];
    std::snprintf(box, sizeof box, "%d %d 0 0 n %s", m, n, m < n ? "2n" : "n");
    std::printf("//   %-28s", box);
    for (const double v : dc.by_box[j]) std::printf(" %17.3g", v);
    std::printf("\n");
  }
}

void compare(const kernel_set& k, const set_tuning& t, double slope_one_share,
             const glued_figures& glued) {
  const set_tuning& f = k.tuning;
  const auto row = [](const char* what, double file, double here) {
    std::printf("//   %-40s %10.3g %10.3g %7.2f\n", what, file, here, here / file);
  };
  std::printf("//   %-40s %10s %10s %7s\n", "figure", "file", "here", "ratio");
  row("step points/ns", f.costs.step_points_per_ns, t.costs.step_points_per_ns);
  row("group ns/column", f.costs.group_ns_per_column, t.costs.group_ns_per_column);
  row("alone ns/column", f.costs.alone_ns_per_column, t.costs.alone_ns_per_column);
  row("column step points/ns", f.costs.column_step_points_per_ns,
      t.costs.column_step_points_per_ns);
  row("turned group ns/column", f.costs.turned_group_ns_per_column,
      t.costs.turned_group_ns_per_column);
  row("turned alone ns/column", f.costs.turned_alone_ns_per_column,
      t.costs.turned_alone_ns_per_column);
  row("far group ns/column", f.costs.far_group_ns_per_column, t.costs.far_group_ns_per_column);
  row("far turned group ns/column", f.costs.far_turned_group_ns_per_column,
      t.costs.far_turned_group_ns_per_column);
  row("transform unit", f.transform_unit, t.transform_unit);
  row("min pass width", static_cast<double>(f.min_pass_width),
      static_cast<double>(t.min_pass_width));
  row("min step width", static_cast<double>(f.min_step_width),
      static_cast<double>(t.min_step_width));
  row("divide and conquer ns/unit", f.dc_ns_per_unit, t.dc_ns_per_unit);
  row("odd periodic form ns/unit", f.odd_periodic_ns_per_unit, t.odd_periodic_ns_per_unit);
  row("odd form, period 1's share (every set)", tuning::odd_periodic_slope_one_share,
      slope_one_share);
  row("glued form, products (every set)", tuning::glued_base_products, glued.base);
  row("glued form, products a doubling (every set)", tuning::glued_periodic_products,
      glued.per_doubling);
  row("glued form, products a changed run (every set)", tuning::glued_defect_products,
      glued.per_defect);
  row("glued form, start row's products (every set)", tuning::glued_start_products,
      glued.per_start);
  row("glued form, products of a stretch (every set)", tuning::glued_stretch_products,
      glued.per_stretch);
  row("odd chain, products a changed run (every set)", tuning::odd_glued_defect_products,
      glued.per_odd_defect);
  row("wide form, products (every set)", tuning::wide_base_products, glued.wide_base);
  row("wide form, products a doubling of 2N (every set)", tuning::wide_products,
      glued.wide_per_doubling);
  row("wide glue, share of one stretch (every set)", tuning::wide_glued_share,
      glued.wide_glued_share);
  row("wide glue, share a moved stretch (every set)", tuning::wide_stretch_share,
      glued.wide_stretch_share);
  for (const bool turned : {false, true}) {
    for (const double w : {1e4, 1e5}) {
      const std::string what = std::string("crossover, ") + (turned ? "turned" : "rows") +
                               ", grouped, width " + (w == 1e4 ? "10^4" : "10^5");
      row(what.c_str(), jump_crossover(f.costs, false, turned, w),
          jump_crossover(t.costs, false, turned, w));
    }
    row(turned ? "crossover, turned, alone" : "crossover, rows, alone",
        jump_crossover(f.costs, true, turned, 1e4), jump_crossover(t.costs, true, turned, 1e4));
  }
}

// ---- Memory: the same for every set --------------------------------------
// Each figure is fitted to a few boxes so that the estimate is as close to all
// of them as one figure can be: the geometric middle of the least and the
// greatest bytes per unit among them (within 2x of every box when those two are
// within 4x of each other).

struct memory_fit {
  double figure = 0, low = 0, high = 0;
};

memory_fit fit(const std::vector<double>& per_unit) {
  if (per_unit.empty()) return {};
  const auto [lo, hi] = std::minmax_element(per_unit.begin(), per_unit.end());
  return {std::sqrt(*lo * *hi), *lo, *hi};
}

std::string input_text(const problem& p) {
  char text[80];
  std::snprintf(text, sizeof text, "%d %d %d %d %d %d", p.m, p.n, p.s1, p.s2, p.e1, p.e2);
  return text;
}

// Bytes per unit a count takes beyond a one-point count's, in a child process.
double bytes_per_unit(const problem& p, const engine_options& opt, double base, double units) {
  const bench::child_run r = bench::count_in_child(p, opt);
  return r.ok ? (r.peak_bytes - base) / units : 0;
}

void measure_memory(const kernel_set& k) {
  engine_options all = default_options();
  all.kernels = &k;
  const double base = bench::count_in_child({1, 1, 0, 0, 1, 1}, all).peak_bytes;
  // One row of 10^6 points swept 1000 times (rows only, no jumps).
  engine_options rows = all;
  rows.closed_forms = rows.columns = rows.divide_conquer = false;
  rows.periodic = periodic_rule::never;
  const memory_fit sweep =
      fit({bytes_per_unit({1, 1, 0, 999000, 1000000, 1000000}, rows, base, 1e6)});
  // Runs in groups: bytes per unit of the side the count runs along, against
  // the file's model (groups_bytes_per_unit plus kept_kernels_bytes_per_unit
  // times the share of runs jumped), which is fitted to these by hand: one
  // figure per unit cannot follow both few jumps on a wide box and many on a
  // narrow one.
  struct group_box {
    problem p;
    bool turned;
  };
  std::vector<std::string> group_lines;
  for (const group_box& g : {group_box{{1000, 1, 0, 0, 10000000, 10000}, true},
                             group_box{{1000, 1, 0, 0, 30000000, 30000}, true},
                             group_box{{64, 1, 0, 0, 639999, 10000}, true},
                             group_box{{1, 5000, 0, 0, 10000, 50000100}, false},
                             group_box{{1, 1000, 0, 0, 30000, 30001000}, false},
                             group_box{{3, 2, 0, 0, 300000, 300000}, false}}) {
    const staircase box = staircase::of(g.p);
    run_costs costs(box.e2);
    for_each_row_run(box, [&](const row_run& r) {
      costs.add(r, k);
      return true;
    });
    const std::int64_t side = g.turned ? box.height() : box.full_width();
    const double measured = bytes_per_unit(g.p, all, base, static_cast<double>(side));
    const double model =
        groups_bytes(side, costs.jumped_share(g.turned)) / static_cast<double>(side);
    char text[160];
    std::snprintf(
        text, sizeof text, "//   %-28s jumped %4.2f: %6.0f bytes a unit, the model %6.0f (%.2f)",
        input_text(g.p).c_str(), costs.jumped_share(g.turned), measured, model, model / measured);
    group_lines.emplace_back(text);
  }
  // Divide and conquer against the file's model (fitted by hand: a part in
  // proportion to height plus width and a kept part that stops growing).
  std::vector<std::string> dc_lines;
  engine_options d = all;
  d.periodic = periodic_rule::never;
  for (const problem& p :
       {problem{1, 1, 0, 0, 300000, 300000}, problem{1, 1, 0, 0, 1000000, 1000000},
        problem{1, 1, 0, 0, 3000000, 3000000}, problem{3, 2, 0, 0, 1000000, 1000000},
        problem{10, 7, 0, 0, 1000000, 1000000}}) {
    const staircase box = staircase::of(p);
    if (choose(box, d).how != strategy::divide_conquer) continue;
    const double l = static_cast<double>(box.full_width() + box.height());
    const double measured = bytes_per_unit(p, d, base, l);
    const double model = divide_conquer_bytes(box.full_width(), box.height()) / l;
    char text[160];
    std::snprintf(text, sizeof text, "//   %-28s %6.1f bytes a unit, the model %6.1f (%.2f)",
                  input_text(p).c_str(), measured, model, model / measured);
    dc_lines.emplace_back(text);
  }
  engine_options periodic = all;
  periodic.periodic = periodic_rule::always;
  // The odd form, per point of its transforms (the power of two past W + 5).
  const memory_fit odd = fit(
      {bytes_per_unit({1, 3, 0, 0, 100000, 300100}, periodic, base, odd_periodic_length(100001)),
       bytes_per_unit({1, 101, 0, 0, 10000, 1010100}, periodic, base, odd_periodic_length(10001)),
       bytes_per_unit({1, 3, 0, 0, 300000, 900100}, periodic, base, odd_periodic_length(300001))});
  const memory_fit glued = fit({bytes_per_unit({1, 1000, 0, 0, 16000, 16000100}, periodic, base,
                                               glued_periodic_length(16001)),
                                bytes_per_unit({1, 120, 0, 0, 100000, 12001000}, periodic, base,
                                               glued_periodic_length(100001)),
                                bytes_per_unit({1, 200, 0, 0, 100000, 20001000}, periodic, base,
                                               glued_periodic_length(100001))});
  // A start row of 50,001 points: beyond the file's figure for its 60,001 columns.
  const memory_fit glued_start = fit(
      {bytes_per_unit({1, 100, 0, 5000000, 60000, 6001000}, periodic,
                      base + tuning::glued_periodic_bytes_per_unit * glued_periodic_length(60001),
                      glued_periodic_length(50001))});
  const memory_fit odd_one = fit(
      {bytes_per_unit({1, 1, 0, 0, 100000, 100000}, periodic, base, odd_periodic_length(100001)),
       bytes_per_unit({1, 1, 0, 0, 300000, 300000}, periodic, base, odd_periodic_length(300001)),
       bytes_per_unit({1, 1, 0, 0, 1000000, 1000000}, periodic, base,
                      odd_periodic_length(1000001))});
  // The wide form, per point of its transforms (the power of two past K + 7).
  const memory_fit wide = fit(
      {bytes_per_unit({50, 1, 0, 0, 4999999, 100000}, periodic, base, odd_periodic_length(100002)),
       bytes_per_unit({2, 1, 0, 0, 1999999, 1000000}, periodic, base,
                      odd_periodic_length(1000002))});
  std::printf(
      "\n// Memory (every set; measured with %s), bytes per unit beyond a one-point\n"
      "// count's %.1f MB, each the middle of its range:\n",
      k.name, base / 1e6);
  const auto line = [](const char* name, const memory_fit& f, double file) {
    std::printf("inline constexpr double %s = %.3g;  // %.3g - %.3g; file %.3g\n", name, f.figure,
                f.low, f.high, file);
  };
  line("sweep_bytes_per_column", sweep, tuning::sweep_bytes_per_column);
  std::printf("// groups: the file's %.3g + %.3g x the share of runs jumped:\n",
              tuning::groups_bytes_per_unit, tuning::kept_kernels_bytes_per_unit);
  for (const std::string& l : group_lines) std::printf("%s\n", l.c_str());
  std::printf("// divide and conquer: the file's %.3g + %.3g up to %.3g units:\n",
              tuning::dc_bytes_per_unit, tuning::dc_kept_bytes_per_unit, tuning::dc_kept_units);
  for (const std::string& l : dc_lines) std::printf("%s\n", l.c_str());
  line("odd_periodic_bytes_per_unit", odd, tuning::odd_periodic_bytes_per_unit);
  line("odd_periodic_slope_one_bytes_per_unit", odd_one,
       tuning::odd_periodic_slope_one_bytes_per_unit);
  line("glued_periodic_bytes_per_unit", glued, tuning::glued_periodic_bytes_per_unit);
  line("glued_start_bytes_per_unit", glued_start, tuning::glued_start_bytes_per_unit);
  line("wide_bytes_per_unit", wide, tuning::wide_bytes_per_unit);
}

}  // namespace
}  // namespace pathcount

int main(int argc, char** argv) {
  using namespace pathcount;
  if (argc >= 2 && std::strcmp(argv[1], "--dc-once") == 0) return dc_once(argc, argv);
  std::vector<const kernel_set*> sets;
  for (int i = argc >= 2 && std::strcmp(argv[1], "--memory") == 0 ? argc : 1; i < argc; ++i) {
    const kernel_set* k = supported_kernel_set(argv[i]);
    if (k == nullptr) {
      std::fprintf(stderr, "tune: no kernel set %s on this CPU\n", argv[i]);
      return 2;
    }
    sets.push_back(k);
  }
  if (sets.empty())
    for (auto* const* k = supported_kernel_sets(); *k; ++k) sets.push_back(*k);
  const std::string cpu = cpu_name();
  std::printf("// bench/tune on %s\n", cpu.c_str());
  // The sets run with this CPU's figures; "file" below is those figures.
  const cpu_model model = this_cpu();
  const cpu_tuning* entry = tuning_cpu(model);
  std::printf(
      "// cpuid family %d, model %d: %s\n", model.family, model.model,
      entry != nullptr ? entry->name : "not in tuning::cpus (each set's own block is compared)");
  if (argc >= 2 && std::strcmp(argv[1], "--memory") == 0) {
    measure_memory(best_kernel_set());
    return 0;
  }
  for (const kernel_set* k : sets) {
    const measured m = measure(*k);
    std::printf("\n");
    print(*k, m, cpu);
    compare(*k, m.t, m.slope_one_share, m.glued);
    print_dc_curve(m.dc);
    std::fflush(stdout);
  }
  return 0;
}
