// The cost model and the chooser follow the tuning file, whatever the CPU that
// runs the test: for each kernel set's figures, jump_pays turns from stepping to
// jumping within one transition of the run length that the figures in
// kernels/tuning.h imply (rate times cost per column), for rows and turned rows,
// in a group and alone; the chooser takes the strategy that a model of the
// figures worked out here says is cheaper, on boxes at least twice the estimate
// away from every crossover, and turns to divide and conquer within one step of
// where the figures put it; and each set carries its own figures.
#include "engine/cost_model.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/choose.h"
#include "kernels/cpu_figures.h"
#include "kernels/kernels.h"
#include "kernels/tuning.h"
#include "model/runs.h"
#include "model/staircase.h"
#include "support/engine_variants.h"
#include "support/every_block.h"
#include "support/per_set.h"
#include "support/reference.h"

namespace pathcount {
namespace {

using testing::every_block;
using testing::file_block;

void expect_same_figures(const set_tuning& got, const set_tuning& f, const std::string& what) {
  EXPECT_EQ(got.costs.step_points_per_ns, f.costs.step_points_per_ns) << what;
  EXPECT_EQ(got.costs.group_ns_per_column, f.costs.group_ns_per_column) << what;
  EXPECT_EQ(got.costs.alone_ns_per_column, f.costs.alone_ns_per_column) << what;
  EXPECT_EQ(got.costs.column_step_points_per_ns, f.costs.column_step_points_per_ns) << what;
  EXPECT_EQ(got.costs.turned_group_ns_per_column, f.costs.turned_group_ns_per_column) << what;
  EXPECT_EQ(got.costs.turned_alone_ns_per_column, f.costs.turned_alone_ns_per_column) << what;
  EXPECT_EQ(got.costs.far_group_ns_per_column, f.costs.far_group_ns_per_column) << what;
  EXPECT_EQ(got.costs.far_turned_group_ns_per_column, f.costs.far_turned_group_ns_per_column)
      << what;
  EXPECT_EQ(got.transform_unit, f.transform_unit) << what;
  EXPECT_EQ(got.min_pass_width, f.min_pass_width) << what;
  EXPECT_EQ(got.min_step_width, f.min_step_width) << what;
  EXPECT_EQ(got.dc_ns_per_unit, f.dc_ns_per_unit) << what;
}

// Each compiled set carries its own block; each set this CPU runs carries the
// block the file gives it on this CPU (its own when the CPU is not listed).
TEST(TuningFile, SetsCarryTheirFigures) {
  for (const kernel_set* const* k = compiled_kernel_sets(); *k; ++k) {
    const set_tuning* f = file_block((*k)->name);
    ASSERT_NE(f, nullptr) << (*k)->name << " has no block in kernels/tuning.h";
    set_tuning got = (*k)->tuning;
    got.transform_unit = (*k)->series->transform_unit;
    expect_same_figures(got, *f, std::string((*k)->name) + ", compiled");
  }
  const cpu_tuning* cpu = tuning_cpu(this_cpu());
  for (const kernel_set* const* k = supported_kernel_sets(); *k; ++k) {
    const set_tuning* on_cpu = figures_on(cpu, (*k)->name);
    const set_tuning& f = on_cpu != nullptr ? *on_cpu : *file_block((*k)->name);
    set_tuning got = (*k)->tuning;
    got.transform_unit = (*k)->series->transform_unit;
    expect_same_figures(got, f,
                        std::string((*k)->name) + " on " + (cpu ? cpu->name : "an unlisted CPU"));
  }
}

// Every block is complete: a figure left at 0 would send every cut box to
// divide and conquer, a cut-off at 0 would hand empty rows to the vector loops.
TEST(TuningFile, EveryBlockIsComplete) {
  for (const kernel_set* k : every_block()) {
    const set_tuning& f = k->tuning;
    const double figures[] = {f.costs.step_points_per_ns,
                              f.costs.group_ns_per_column,
                              f.costs.alone_ns_per_column,
                              f.costs.column_step_points_per_ns,
                              f.costs.turned_group_ns_per_column,
                              f.costs.turned_alone_ns_per_column,
                              f.costs.far_group_ns_per_column,
                              f.costs.far_turned_group_ns_per_column,
                              f.transform_unit,
                              f.dc_ns_per_unit};
    for (const double x : figures) EXPECT_GT(x, 0.0) << k->name;
    EXPECT_EQ(k->series->transform_unit, f.transform_unit) << k->name;
    EXPECT_GE(f.min_step_width, 1) << k->name;
    EXPECT_GE(f.min_pass_width, 1) << k->name;
  }
}

// CPUs by cpuid family and model: the entries' ranges, their edges, and CPUs
// the file does not know (which run each set's own block).
TEST(TuningFile, CpusAreKnownByFamilyAndModel) {
  const struct {
    cpu_model cpu;
    const char* entry;  // nullptr: none
  } cases[] = {
      {{25, 0x01}, "AMD Zen 3"}, {{25, 0x00}, "AMD Zen 3"}, {{25, 0x0f}, "AMD Zen 3"},
      {{25, 0x21}, "AMD Zen 3"}, {{25, 0x50}, "AMD Zen 3"}, {{25, 0x5f}, "AMD Zen 3"},
      {{25, 0x10}, "AMD Zen 4"}, {{25, 0x11}, "AMD Zen 4"}, {{25, 0x1f}, "AMD Zen 4"},
      {{25, 0x61}, "AMD Zen 4"}, {{25, 0x74}, "AMD Zen 4"}, {{25, 0xa0}, "AMD Zen 4"},
      {{25, 0x80}, nullptr},     {{25, 0xb0}, nullptr},     {{26, 0x11}, nullptr},
      {{23, 0x31}, nullptr},     {{6, 0x55}, nullptr},      {{0, 0}, nullptr},
  };
  for (const auto& c : cases) {
    const cpu_tuning* got = tuning_cpu(c.cpu);
    const std::string what =
        "family " + std::to_string(c.cpu.family) + ", model " + std::to_string(c.cpu.model);
    if (c.entry == nullptr) {
      EXPECT_EQ(got, nullptr) << what << " is " << got->name;
      EXPECT_EQ(figures_on(got, "avx2"), nullptr) << what;
    } else {
      ASSERT_NE(got, nullptr) << what;
      EXPECT_STREQ(got->name, c.entry) << what;
    }
  }
  // Zen 3 has no AVX-512 figures; Zen 4 has every set's, AVX-512's its own block.
  const cpu_tuning* zen3 = tuning_cpu({25, 0x01});
  const cpu_tuning* zen4 = tuning_cpu({25, 0x11});
  EXPECT_EQ(figures_on(zen3, "avx512"), nullptr);
  EXPECT_EQ(figures_on(zen3, "avx2"), &tuning::avx2);
  EXPECT_EQ(figures_on(zen4, "avx512"), &tuning::avx512);
  EXPECT_EQ(figures_on(zen4, "avx2"), &tuning::zen4_avx2);
  EXPECT_EQ(figures_on(zen4, "scalar"), &tuning::zen4_scalar);
  EXPECT_EQ(figures_on(zen4, "sse9"), nullptr);
  // Every entry names the blocks it gives, as bench/tune prints them.
  for (const cpu_tuning& c : tuning::cpus) {
    for (const cpu_tuning::set_figures& f : c.sets) {
      if (f.figures != nullptr) {
        EXPECT_NE(f.block, nullptr) << c.name << ", " << f.set;
      }
    }
  }
}

class CostModel : public ::testing::TestWithParam<const kernel_set*> {};

// The group cost at a width from the file's two figures, worked out here: the
// near figure up to 10^4 columns, then on a line in log2 of the width through the
// far one at 4 10^4 and beyond it, never under half the near one.
double file_group_cost(const kernel_costs& c, bool turned, double width) {
  const double near = turned ? c.turned_group_ns_per_column : c.group_ns_per_column;
  const double far = turned ? c.far_turned_group_ns_per_column : c.far_group_ns_per_column;
  if (width <= 1e4) return near;
  const double per_doubling = (far - near) / 2;  // 4 10^4 is two doublings of 10^4
  return std::max(near + per_doubling * std::log2(width / 1e4), near / 2);
}

TEST_P(CostModel, JumpPaysSwitchesWhereTheFiguresSay) {
  const kernel_set& k = *GetParam();
  const set_tuning& f = k.tuning;
  for (const std::int64_t width : {std::int64_t{64}, std::int64_t{10000}, std::int64_t{40000},
                                   std::int64_t{100000}, std::int64_t{2000000000}}) {
    for (const bool turned : {false, true}) {
      for (const bool alone : {false, true}) {
        const double rate = turned ? f.costs.column_step_points_per_ns : f.costs.step_points_per_ns;
        const double per_column =
            alone ? (turned ? f.costs.turned_alone_ns_per_column : f.costs.alone_ns_per_column)
                  : file_group_cost(f.costs, turned, static_cast<double>(width));
        const double crossover = rate * per_column;
        ASSERT_GT(crossover, 1.0) << k.name;
        const auto pays = [&](std::int64_t t) {
          return jump_pays(t, width, alone, k, jump_rule::by_cost, turned);
        };
        // Find where the decision turns; it turns once.
        std::int64_t first_jump = 1;
        while (!pays(first_jump)) ++first_jump;
        const std::string what = std::string(k.name) + (turned ? " turned" : " rows") +
                                 (alone ? " alone" : " grouped") + ", width " +
                                 std::to_string(width) + ", crossover " + std::to_string(crossover);
        EXPECT_LE(std::abs(static_cast<double>(first_jump) - crossover), 1.0) << what;
        for (const std::int64_t t :
             {first_jump, first_jump + 1, 10 * first_jump, std::int64_t{1} << 40})
          EXPECT_TRUE(pays(t)) << what << ", t " << t;
        for (std::int64_t t = 1; t < first_jump; t += std::max<std::int64_t>(1, first_jump / 50))
          EXPECT_FALSE(pays(t)) << what << ", t " << t;
        // The rules for tests and for the closed forms off ignore the figures.
        EXPECT_TRUE(jump_pays(1, width, alone, k, jump_rule::always, turned));
        EXPECT_FALSE(jump_pays(std::int64_t{1} << 40, width, alone, k, jump_rule::never, turned));
        EXPECT_FALSE(jump_pays(0, width, alone, k, jump_rule::always, turned))
            << "nothing to cross";
      }
    }
  }
}

// ---- The chooser against the figures -----------------------------------------

// What the file's figures say a box costs, worked out from its runs: each run of
// rows (and, turned, of columns) stepped or crossed in a group, the cheaper
// (the first run starts at the start row: one transition fewer); divide and
// conquer by its figure times L log2(L)^3.
struct figures_model {
  double rows = 0, turned = 0, dc = 0;
  double longest_over_crossover = 0;  // max over the runs of rows: t / crossover
};

struct box_runs {
  staircase box;
  std::vector<row_run> rows;
  std::vector<column_run> columns;
};

box_runs runs_of(const problem& p) {
  box_runs b{staircase::of(p), {}, {}};
  b.rows = row_runs(b.box);
  b.columns = column_runs(b.rows);
  return b;
}

figures_model model_of(const box_runs& b, const set_tuning& f) {
  const kernel_costs& c = f.costs;
  figures_model m;
  for (std::size_t i = 0; i < b.rows.size(); ++i) {
    const double t = static_cast<double>(b.rows[i].rows() - (i == 0 ? 1 : 0));
    const double w = static_cast<double>(b.rows[i].width);
    m.rows += std::min(t * w / c.step_points_per_ns, w * file_group_cost(c, false, w));
    const double crossover =
        c.step_points_per_ns * std::min(file_group_cost(c, false, w), c.alone_ns_per_column);
    m.longest_over_crossover = std::max(m.longest_over_crossover, t / crossover);
  }
  const std::int64_t height = b.box.height();
  for (std::size_t i = 0; i < b.columns.size(); ++i) {
    const double t = static_cast<double>(b.columns[i].columns() - (i == 0 ? 1 : 0));
    const double w = static_cast<double>(height - b.columns[i].low);
    m.turned += std::min(t * w / c.column_step_points_per_ns, w * file_group_cost(c, true, w));
  }
  const double l = static_cast<double>(b.box.full_width() + height);
  m.dc = f.dc_ns_per_unit * l * std::pow(std::log2(l), 3);
  return m;
}

// Every fast path but the periodic closed form, which the figures model leaves
// out (its own choice is checked below).
engine_options every_fast_path(const kernel_set& k) {
  return {.kernels = &k,
          .closed_forms = true,
          .columns = true,
          .divide_conquer = true,
          .periodic = periodic_rule::never};
}

// Cut boxes of many kinds and sizes: squares and near-squares cut all the way
// up, tall boxes with a corner every R rows and wide ones with one every R
// columns, a box cut low and then one long run, one off the origin.
std::vector<problem> chooser_boxes() {
  std::vector<problem> v;
  for (const std::int32_t n : {1000, 3000, 10'000, 30'000, 100'000, 300'000, 1'000'000}) {
    v.push_back({1, 1, 0, 0, n, n});
    v.push_back({10, 7, 0, 0, n, n});
    v.push_back({3, 2, 0, 0, n, n});
    v.push_back({1, 2, 0, 0, n, 2 * n});
    v.push_back({2, 1, 0, 0, 2 * n, n});  // wider than tall
  }
  v.push_back({1, 1, 0, 0, 2'000'000, 2'000'000});
  for (const std::int32_t r : {20, 150, 400, 3000}) {
    for (const std::int32_t w : {3000, 30000, 100000}) {
      if (static_cast<std::int64_t>(r) * w > 400'000'000) continue;
      v.push_back({1, r, 0, 0, w, r * w + 1000});
      v.push_back({r, 1, 0, 0, r * w - 1, w});
    }
  }
  v.push_back({1, 1, 0, 0, 10000, 2000000000});
  v.push_back({1, 1, -500000, -500000, -100000, 100000});
  return v;
}

// Every set's figures, whichever CPU runs the test: the choice is made from the
// figures alone, and no kernel runs.
TEST_P(CostModel, ChooserTakesWhatTheFiguresSayFarFromACrossover) {
  const kernel_set& k = *GetParam();
  int checked[2] = {};  // not divide and conquer, divide and conquer
  for (const problem& p : chooser_boxes()) {
    const box_runs b = runs_of(p);
    ASSERT_TRUE(b.box.start_admissible() && b.box.target_admissible()) << testing::to_input(p);
    ASSERT_LT(b.box.width(b.box.s2), b.box.full_width()) << testing::to_input(p) << " is not cut";
    const bool wide = b.box.full_width() > b.box.height();
    {
      const figures_model m = model_of(b, k.tuning);
      const double whole = wide ? m.turned : m.rows;
      const std::string what = testing::to_input(p) + " with " + k.name + "'s figures";
      const plan got = choose(b.box, every_fast_path(k));
      if (whole > 2 * m.dc || whole < m.dc / 2) {
        const bool dc = whole > m.dc;
        ++checked[dc];
        EXPECT_EQ(got.how == strategy::divide_conquer, dc)
            << what << ": " << strategy_name(got.how) << ", figures " << whole << " ns stepped or "
            << "jumped against " << m.dc << " ns divided";
        // The estimate is the model's figure for what is run and the chooser's
        // pass over the runs: all of them, or fewer when divide and conquer
        // is taken (the pass stops once it is sure to pay).
        const double runs = static_cast<double>(b.rows.size());
        const double pass = runs * (tuning::pass_ns_per_run +
                                    tuning::pass_ns_per_doubling *
                                        std::log2(1 + static_cast<double>(b.box.height()) / runs));
        if (dc) {
          EXPECT_GE(got.ns, m.dc) << what;
          EXPECT_LE(got.ns, m.dc + runs * (tuning::pass_ns_per_run +
                                           tuning::pass_ns_per_doubling *
                                               std::log2(1 + static_cast<double>(b.box.height()))))
              << what;
        } else {
          EXPECT_NEAR(got.ns, whole + pass, 1e-9 * (whole + pass)) << what;
        }
        if (dc) continue;
      }
      if (got.how == strategy::divide_conquer) continue;
      if (wide) {
        EXPECT_EQ(got.how, strategy::turned_groups) << what;
      } else if (m.longest_over_crossover > 2 || m.longest_over_crossover < 0.5) {
        EXPECT_EQ(got.how, m.longest_over_crossover > 1 ? strategy::row_jumps : strategy::row_sweep)
            << what << ": the longest run is " << m.longest_over_crossover
            << " times its crossover";
      }
      // Without divide and conquer, never it; without columns, rows (on the
      // smaller boxes: each choice is a pass over the runs).
      if (b.box.full_width() + b.box.height() > 300'000) continue;
      engine_options opt = every_fast_path(k);
      opt.divide_conquer = false;
      EXPECT_NE(choose(b.box, opt).how, strategy::divide_conquer) << what;
      opt.columns = false;
      const strategy rows = choose(b.box, opt).how;
      EXPECT_TRUE(rows == strategy::row_jumps || rows == strategy::row_sweep) << what;
    }
  }
  // The figures are tried on both sides of divide and conquer's crossover.
  EXPECT_GE(checked[0], 10) << k.name;
  EXPECT_GE(checked[1], 2) << k.name;
}

// Squares `1 1 0 0 n n` and boxes `1 2 0 0 n 2n`: every row (pair of rows) one
// run, each stepped, so the figures' cost has a closed form, and so has the
// side where divide and conquer starts to pay; the chooser turns there, within
// one step. Also checked against the model by runs at that side.
TEST_P(CostModel, ChooserTurnsToDivideAndConquerWhereTheFiguresSay) {
  {
    const kernel_set* k = GetParam();
    const set_tuning& f = k->tuning;
    for (const int rows_per_column : {1, 2}) {
      const double rate = f.costs.step_points_per_ns;
      // Stepping a run beats jumping it: rate times the group cost exceeds its rows.
      ASSERT_GT(rate * f.costs.group_ns_per_column / 2, rows_per_column) << k->name;
      const auto box = [&](std::int64_t n) {
        const auto s = static_cast<std::int32_t>(n);
        return problem{1, rows_per_column, 0, 0, s, rows_per_column * s};
      };
      // The stepped points: rows 1..n of widths 2..n+1, or rows 1..2n of widths
      // 1 (row 1), 2, 2, 3, 3, ..., n, n, n + 1 (row 2n).
      const auto stepped = [&](double n) {
        return rows_per_column == 1 ? n * (n + 3) / 2 : n * (n + 1) + n;
      };
      const auto dc_pays = [&](std::int64_t n) {
        const double nn = static_cast<double>(n);
        const double l = nn + 1 + rows_per_column * nn + 1;
        return stepped(nn) / rate > f.dc_ns_per_unit * l * std::pow(std::log2(l), 3);
      };
      std::int64_t lo = 64, hi = std::int64_t{1} << 23;  // !dc_pays(lo), dc_pays(hi)
      ASSERT_FALSE(dc_pays(lo)) << k->name;
      ASSERT_TRUE(dc_pays(hi)) << k->name;
      while (hi - lo > 1) {
        const std::int64_t mid = (lo + hi) / 2;
        (dc_pays(mid) ? hi : lo) = mid;
      }
      const std::string what =
          std::string(k->name) + "'s figures, " + testing::to_input(box(hi)) + " the first to pay";
      const box_runs at = runs_of(box(hi));
      EXPECT_NEAR(model_of(at, f).rows, stepped(static_cast<double>(hi)) / rate,
                  1e-9 * model_of(at, f).rows)
          << what;
      EXPECT_NE(choose(staircase::of(box(hi - 2)), every_fast_path(*k)).how,
                strategy::divide_conquer)
          << what;
      EXPECT_EQ(choose(staircase::of(box(hi + 1)), every_fast_path(*k)).how,
                strategy::divide_conquer)
          << what;
    }
  }
}

// `1 2 0 0 n 2n` opens a column every two rows: the closed form costs
// periodic_even_ns whatever n is, and the chooser turns to it within one step
// of where that undercuts stepping (the figures' cost worked out above) or
// divide and conquer.
TEST_P(CostModel, ChooserTurnsToThePeriodicFormWhereTheFiguresSay) {
  const kernel_set& k = *GetParam();
  const set_tuning& f = k.tuning;
  const auto box = [](std::int64_t n) {
    const auto s = static_cast<std::int32_t>(n);
    return problem{1, 2, 0, 0, s, 2 * s};
  };
  const auto closed_pays = [&](std::int64_t n) {
    const double nn = static_cast<double>(n);
    const double l = 3 * nn + 2;
    const double other = std::min((nn * (nn + 1) + nn) / f.costs.step_points_per_ns,
                                  f.dc_ns_per_unit * l * std::pow(std::log2(l), 3));
    return tuning::periodic_even_ns < other;
  };
  std::int64_t lo = 2, hi = 1 << 20;
  ASSERT_FALSE(closed_pays(lo)) << k.name;
  ASSERT_TRUE(closed_pays(hi)) << k.name;
  while (hi - lo > 1) {
    const std::int64_t mid = (lo + hi) / 2;
    (closed_pays(mid) ? hi : lo) = mid;
  }
  engine_options opt = every_fast_path(k);
  opt.periodic = periodic_rule::by_cost;
  const std::string what = std::string(k.name) + "'s figures, " + testing::to_input(box(hi));
  EXPECT_NE(choose(staircase::of(box(hi - 2)), opt).how, strategy::periodic) << what;
  const plan at = choose(staircase::of(box(hi + 1)), opt);
  EXPECT_EQ(at.how, strategy::periodic) << what;
  EXPECT_EQ(at.ns, tuning::periodic_even_ns) << what;
  // And far past it, on the largest boxes of the table above.
  EXPECT_EQ(choose(staircase::of(box(1'000'000)), opt).how, strategy::periodic) << what;
  // Always: even where it does not pay; never: not at all.
  opt.periodic = periodic_rule::always;
  EXPECT_EQ(choose(staircase::of(box(3)), opt).how, strategy::periodic) << what;
  opt.periodic = periodic_rule::never;
  EXPECT_NE(choose(staircase::of(box(1'000'000)), opt).how, strategy::periodic) << what;
}

// Answers that need no counting, for every set.
TEST_P(CostModel, ChooserNeedsNoCountingForEmptyAndUncutBoxes) {
  {
    const engine_options opt = every_fast_path(*GetParam());
    EXPECT_EQ(choose(staircase::of({1, 1, 5, 0, 9, 9}), opt).how, strategy::no_path);
    EXPECT_EQ(choose(staircase::of({1, 1, 0, 0, 9, 8}), opt).how, strategy::no_path);
    EXPECT_EQ(choose(staircase::of({1, 1, 0, 5, 9, 3}), opt).how, strategy::no_path);
    const staircase uncut =
        staircase::of({0, 0, -2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647});
    EXPECT_EQ(choose(uncut, opt).how, strategy::free_box);
    engine_options stepped = opt;
    stepped.closed_forms = false;
    EXPECT_NE(choose(staircase::of({0, 0, 0, 0, 99, 99}), stepped).how, strategy::free_box);
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, CostModel, ::testing::ValuesIn(every_block()), testing::set_name);

}  // namespace
}  // namespace pathcount
