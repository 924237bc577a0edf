// Every vector kernel set against the scalar loops: single steps at every width
// around the vector lengths, passes over random staircases of widths, and whole
// sweeps whose heights straddle the rows of one pass. A set the CPU cannot run
// shows as skipped, and the test command says which sets must run.
#include "kernels/kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/row_sweep.h"
#include "model/problem.h"
#include "model/runs.h"
#include "model/staircase.h"
#include "support/engine_variants.h"
#include "support/per_set.h"

namespace pathcount {

namespace {

using row_t = std::vector<std::uint32_t>;

// Every value, where gtest's printer would stop at 32.
template <typename T>
std::string dump(const std::vector<T>& r) {
  std::ostringstream s;
  for (T v : r) s << v << ' ';
  return s.str();
}

// A previous row: `live` values, either full 32-bit or small, then zeros.
row_t random_row(std::mt19937& rng, std::int64_t size, std::int64_t live) {
  row_t r(static_cast<std::size_t>(size), 0u);
  const bool small = rng() % 4 == 0;
  for (std::int64_t i = 0; i < live; ++i)
    r[static_cast<std::size_t>(i)] = small ? rng() % 4 : rng();
  return r;
}

// Every compiled vector set (the scalar set's loops are the reference here); one
// this CPU cannot run shows as skipped.
std::vector<const kernel_set*> kernel_sets() {
  std::vector<const kernel_set*> v;
  for (auto* const* k = compiled_kernel_sets(); *k; ++k)
    if (*k != &scalar_kernels) v.push_back(*k);
  return v;
}

// The full pass of a kernel set and its shorter ones.
std::vector<row_pass> passes(const kernel_set& k) {
  std::vector<row_pass> v{{k.pass_rows, k.pass}};
  for (const row_pass& p : k.shorter) {
    if (p.rows == 0) break;
    v.push_back(p);
  }
  return v;
}

using Kernels = testing::per_set<>;

// The scalar column step, the reference of the column passes, against a literal
// loop: the diagonal alternates along the column, old[-1] comes from below, and
// guard values past n stay untouched.
TEST(ScalarLoops, ColumnStepMatchesLiteralLoop) {
  std::mt19937 rng(5);
  for (std::int64_t n = 0; n <= 70; ++n) {
    for (int rep = 0; rep < 20; ++rep) {
      const bool first_diagonal = rep % 2 == 0;
      const std::uint32_t old_below = rep % 3 == 0 ? 0u : static_cast<std::uint32_t>(rng());
      row_t expected = random_row(rng, n + 8, n);
      for (std::int64_t t = n; t < n + 8; ++t) expected[static_cast<std::size_t>(t)] = 0xdeadbeef;
      row_t got = expected;
      std::uint32_t below = 0, old = old_below;
      for (std::int64_t t = 0; t < n; ++t) {
        const std::uint32_t here = expected[static_cast<std::size_t>(t)];
        const bool diagonal = (t % 2 == 0) == first_diagonal;
        below = below + here + (diagonal ? old : 0u);
        old = here;
        expected[static_cast<std::size_t>(t)] = below;
      }
      column_step_from(got.data(), 0, n, 0, old_below, first_diagonal);
      ASSERT_EQ(got, expected) << "n " << n << " first_diagonal " << first_diagonal << " old_below "
                               << old_below << "\nexpected " << dump(expected) << "\ngot      "
                               << dump(got);
    }
  }
}

// A column pass against as many column steps one at a time: heights around the
// vector lengths and the pass's column count, column counts around every pass
// size (a full pass, the shorter ones for what is left, single steps), both
// diagonal phases, and guard values past n that the pass may neither read
// (they would change nothing: the steps never look at them) nor write.
TEST_P(Kernels, ColumnPassMatchesColumnSteps) {
  const kernel_set& k = *GetParam();
  std::mt19937 rng(11);
  const std::int64_t cols = k.pass_rows;
  std::vector<std::int64_t> heights;
  for (std::int64_t n = 0; n <= 70; ++n) heights.push_back(n);
  for (std::int64_t n : {cols - 2, cols - 1, cols, cols + 1, 2 * cols - 1, 2 * cols, 2 * cols + 1})
    heights.push_back(n);
  for (std::int64_t n : {100, 1001, 4099}) heights.push_back(n);
  std::vector<std::int64_t> counts{0, 1, 2, 3, 2 * cols - 1, 3 * cols + 5};
  for (std::int64_t c = 8; c <= 2 * cols; c *= 2)
    for (std::int64_t d : {-1, 0, 1}) counts.push_back(c + d);
  // Around the full pass's columns and every shorter pass's rows, and what is
  // left after one of each.
  std::int64_t all = 0;
  for (const row_pass& p : passes(k)) {
    all += p.rows;
    for (std::int64_t d : {-1, 0, 1}) {
      counts.push_back(p.rows + d);
      counts.push_back(all + d);
    }
  }
  for (std::int64_t n : heights) {
    for (std::int64_t columns : counts) {
      if (n > 200 && columns > 2 * cols && columns != 3 * cols + 5) continue;  // keep it short
      for (const bool first_diagonal : {true, false}) {
        row_t before = random_row(rng, n + 8, n);
        for (std::int64_t t = n; t < n + 8; ++t) before[static_cast<std::size_t>(t)] = 0xdeadbeef;
        row_t expected = before, got = before;
        for (std::int64_t c = 0; c < columns; ++c)
          column_step_from(expected.data(), 0, n, 0, 0, first_diagonal);
        k.column_pass(got.data(), n, columns, first_diagonal);
        ASSERT_EQ(got, expected) << k.name << " n " << n << " columns " << columns
                                 << " first_diagonal " << first_diagonal
                                 << "\ncolumn: " << dump(before);
      }
    }
  }
}

TEST_P(Kernels, StepMatchesScalar) {
  const kernel_set& k = *GetParam();
  std::mt19937 rng(3);
  std::vector<std::int64_t> widths;
  for (std::int64_t w = 0; w <= 70; ++w) widths.push_back(w);
  for (std::int64_t w : {100, 127, 128, 129, 1000, 4099}) widths.push_back(w);
  for (std::int64_t w : widths) {
    for (int rep = 0; rep < 20; ++rep) {
      const bool diagonal = rep % 2 != 0;
      // The previous row ends anywhere up to this one's end; past `w` a guard
      // value that neither kernel may touch.
      const std::int64_t live = rep < 2 ? w : static_cast<std::int64_t>(rng() % (w + 1));
      row_t before = random_row(rng, w + 8, live);
      for (std::int64_t i = w; i < w + 8; ++i) before[static_cast<std::size_t>(i)] = 0xdeadbeef;
      row_t expected = before, got = before;
      row_step(expected.data(), w, diagonal);
      k.step(got.data(), w, diagonal);
      ASSERT_EQ(got, expected) << k.name << " width " << w << " previous width " << live
                               << " diagonal " << diagonal << "\nrow: " << dump(before);
    }
  }
}

// Row steps one by one, the reference for a pass.
void scalar_pass(row_t& row, const std::vector<std::int64_t>& widths, bool diagonal) {
  for (std::int64_t w : widths) {
    row_step(row.data(), w, diagonal);
    diagonal = !diagonal;
  }
}

// The pass list as the sweeps read it, up to the first row count of 0: the full
// pass, then passes of fewer rows each, every one with its loop; past the end of
// the list nothing, since a pass there would never run.
TEST_P(Kernels, ShorterPassesHaveFewerRows) {
  const kernel_set& k = *GetParam();
  const std::vector<row_pass> v = passes(k);
  EXPECT_GT(v[0].rows, 0) << k.name;
  EXPECT_NE(v[0].run, nullptr) << k.name;
  for (std::size_t i = 1; i < v.size(); ++i) {
    EXPECT_LT(v[i].rows, v[i - 1].rows) << k.name;
    EXPECT_GT(v[i].rows, 0) << k.name;
    EXPECT_NE(v[i].run, nullptr) << k.name;
  }
  for (std::size_t i = v.size() - 1; i < std::size(k.shorter); ++i) {
    EXPECT_EQ(k.shorter[i].rows, 0) << k.name << ": shorter pass " << i << " after the end";
    EXPECT_EQ(k.shorter[i].run, nullptr) << k.name << ": shorter pass " << i << " after the end";
  }
  EXPECT_LE(k.pass_rows, max_pass_rows) << k.name;
}

// A pass's widths: the first small or large (after `random_reps` random ones,
// each of 1..70 in turn), then rows that stay equal, grow by one, or jump, so
// that row ends fall in every lane of a vector; and how wide the row before is.
struct pass_shape {
  std::vector<std::int64_t> widths;
  std::int64_t live;
};

pass_shape random_pass(std::mt19937& rng, int rows, int rep, int random_reps) {
  pass_shape p{std::vector<std::int64_t>(static_cast<std::size_t>(rows)), 0};
  std::int64_t w =
      rep >= random_reps ? 1 + (rep - random_reps) / 4 : 1 + rng() % (rep % 3 == 0 ? 40 : 600);
  const int shape = rep % 4;
  for (auto& x : p.widths) {
    x = w;
    w += shape == 0 ? 0 : shape == 1 ? 1 : shape == 2 ? rng() % 3 : rng() % 40;
  }
  p.live = rng() % 2 ? p.widths[0] : static_cast<std::int64_t>(rng() % (p.widths[0] + 1));
  return p;
}

TEST_P(Kernels, PassMatchesScalarSteps) {
  const kernel_set& k = *GetParam();
  std::mt19937 rng(5);
  for (const row_pass& pass : passes(k)) {
    const int rows = pass.rows;
    for (int rep = 0; rep < 3000 + 4 * 70; ++rep) {
      const auto [widths, live] = random_pass(rng, rows, rep, 3000);
      const bool diagonal = rng() % 2 != 0;
      const row_t before = random_row(rng, widths.back() + rows, live);
      row_t expected = before, got = before;
      scalar_pass(expected, widths, diagonal);
      pass.run(got.data(), widths.data(), diagonal);
      ASSERT_EQ(got, expected) << k.name << " pass of " << rows << " rows, diagonal " << diagonal
                               << " previous width " << live << "\nwidths: " << dump(widths)
                               << "\nrow: " << dump(before);
    }
  }
}

// The turned box's pass against its rows stepped one by one: every row's
// diagonal decided by the point (at even points when first_diagonal).
TEST_P(Kernels, TurnedPassMatchesColumnSteps) {
  const kernel_set& k = *GetParam();
  std::mt19937 rng(9);
  const int rows = k.pass_rows;
  for (int rep = 0; rep < 2000 + 4 * 70; ++rep) {
    const auto [widths, live] = random_pass(rng, rows, rep, 2000);
    const bool first_diagonal = rng() % 2 != 0;
    const row_t before = random_row(rng, widths.back() + rows, live);
    row_t expected = before, got = before;
    for (std::int64_t width : widths)
      column_step_from(expected.data(), 0, width, 0, 0, first_diagonal);
    k.turned_pass(got.data(), widths.data(), first_diagonal);
    ASSERT_EQ(got, expected) << k.name << " first_diagonal " << first_diagonal << " previous width "
                             << live << "\nwidths: " << dump(widths) << "\nrow: " << dump(before);
  }
}

// The first widths a pass of `rows` rows is tried at: every one from 1 (the
// narrow rows below the vector cut-offs, the block and vector boundaries) up past
// twice the pass's rows (where the first row ends before, at or after the top
// row's first point), and around a few wider ones.
std::vector<std::int64_t> first_widths(int rows) {
  std::vector<std::int64_t> v;
  for (std::int64_t w = 1; w <= std::max(80, 2 * rows + 9); ++w) v.push_back(w);
  for (std::int64_t w : {3 * rows, 4 * rows, 1000})
    for (std::int64_t d = -1; d <= 1; ++d) v.push_back(w + d);
  return v;
}

// How the rows of a pass widen from the first: a table, so that row ends fall in
// every lane and block, the widths spread within a pass, and narrow first rows
// sit under much wider ones.
enum class widening { equal, by_one, by_up_to_two, by_up_to_forty, last_far, first_alone };

std::vector<std::int64_t> widen(std::mt19937& rng, std::int64_t first, int rows, widening how) {
  std::vector<std::int64_t> w(static_cast<std::size_t>(rows), first);
  for (std::size_t r = 1; r < w.size(); ++r) {
    const std::int64_t prev = w[r - 1];
    switch (how) {
      case widening::equal:
        break;
      case widening::by_one:
        w[r] = prev + 1;
        break;
      case widening::by_up_to_two:
        w[r] = prev + static_cast<std::int64_t>(rng() % 3);
        break;
      case widening::by_up_to_forty:
        w[r] = prev + static_cast<std::int64_t>(rng() % 41);
        break;
      case widening::last_far:
        w[r] = r + 1 == w.size() ? prev + 3 * rows + 5 : prev;
        break;
      case widening::first_alone:
        w[r] = r == 1 ? prev + rows + 3 : prev;
        break;
    }
  }
  return w;
}

// One pass of a set (rows or turned rows) and its scalar twin.
struct pass_under_test {
  const char* what;
  int rows;
  void (*run)(std::uint32_t* row, const std::int64_t* widths, bool diagonal);
  bool turned;
};

std::vector<pass_under_test> all_passes(const kernel_set& k) {
  std::vector<pass_under_test> v;
  for (const row_pass& p : passes(k)) v.push_back({"row pass", p.rows, p.run, false});
  v.push_back({"turned pass", k.pass_rows, k.turned_pass, true});
  return v;
}

// Every pass (the full one, the shorter ones, the turned one) at every first
// width around its switch points, each widening of the table, both diagonal
// parities, the previous row as wide as the first or narrower.
TEST_P(Kernels, PassesMatchScalarAroundEverySwitchPoint) {
  const kernel_set& k = *GetParam();
  std::mt19937 rng(13);
  const widening hows[] = {widening::equal,          widening::by_one,   widening::by_up_to_two,
                           widening::by_up_to_forty, widening::last_far, widening::first_alone};
  int compared = 0;
  for (const pass_under_test& p : all_passes(k)) {
    for (std::int64_t first : first_widths(p.rows)) {
      for (const widening how : hows) {
        for (const bool diagonal : {false, true}) {
          for (const bool full : {true, false}) {
            const std::vector<std::int64_t> widths = widen(rng, first, p.rows, how);
            const std::int64_t live =
                full ? first : static_cast<std::int64_t>(rng() % static_cast<unsigned>(first));
            const row_t before = random_row(rng, widths.back() + p.rows, live);
            row_t expected = before, got = before;
            if (p.turned) {
              for (std::int64_t width : widths)
                column_step_from(expected.data(), 0, width, 0, 0, diagonal);
            } else {
              scalar_pass(expected, widths, diagonal);
            }
            p.run(got.data(), widths.data(), diagonal);
            ++compared;
            ASSERT_EQ(got, expected)
                << k.name << ' ' << p.what << " of " << p.rows << " rows, diagonal " << diagonal
                << " widening " << static_cast<int>(how) << " previous width " << live
                << "\nwidths: " << dump(widths) << "\nrow: " << dump(before);
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 1000);
}

// Whole sweeps with the kernels against the scalar sweep. Slopes from steep
// (full rows) to shallow (rows widening every few rows or by many points), with
// heights around multiples of a pass and widths around the narrow-row cut-offs.
TEST_P(Kernels, SweepMatchesScalarSweep) {
  const kernel_set& k = *GetParam();
  std::mt19937 rng(7);
  // Heights around multiples of each pass, and around every pass once plus one
  // of each shorter one (what is left after the full passes).
  std::vector<int> heights{0, 1, 2};
  int all = 0;
  for (const row_pass& p : passes(k)) {
    const int rows = p.rows;
    for (int h : {rows - 1, rows, rows + 1, 2 * rows - 1, 2 * rows, 2 * rows + 1, 3 * rows + 7})
      heights.push_back(h);
    all += rows;
    for (int h : {all - 1, all, all + 1}) heights.push_back(h);
  }
  int compared = 0;
  const std::int32_t slopes[][2] = {{1, 0}, {1, 1}, {3, 7}, {1, 5}, {7, 3}, {40, 1}, {1, 40}};
  for (const auto& q : slopes) {
    for (int h : heights) {
      for (int rep = 0; rep < 12; ++rep) {
        problem p{q[0], q[1], 0, 0, 0, 0};
        p.s2 = static_cast<std::int32_t>(rng() % 300) - 20;
        p.e2 = p.s2 + h;
        const staircase probe = staircase::of(p);
        const std::int64_t start_end = row_right_end(probe.q, p.s2);
        const std::int64_t target_end =
            std::min<std::int64_t>(row_right_end(probe.q, p.e2), 1 << 20);
        if (start_end < -(1 << 20)) continue;  // no point in the start row
        // Start at most 70 points inside the start row, target at most 600 wide,
        // often under 24 wide, around the widths where the vector kernels start.
        p.s1 =
            static_cast<std::int32_t>(std::max<std::int64_t>(start_end - rng() % 70, -(1 << 20)));
        p.e1 = static_cast<std::int32_t>(
            std::min<std::int64_t>(target_end, p.s1 + rng() % (rep % 2 ? 24 : 600)));
        const staircase box = staircase::of(p);
        if (!box.start_admissible() || !box.target_admissible()) continue;
        ++compared;
        const std::vector<row_run> runs = row_runs(box);
        ASSERT_EQ(sweep_rows(box, runs, k), sweep_rows(box, runs, scalar_kernels))
            << k.name << " input: " << p.m << ' ' << p.n << ' ' << p.s1 << ' ' << p.s2 << ' '
            << p.e1 << ' ' << p.e2;
      }
    }
  }
  EXPECT_GT(compared, 600);  // the box maker must not skip most cases
}

// The test command names the sets this CPU must run (worked out from
// /proc/cpuinfo): each must be compiled in and supported, so that none of them
// is skipped unnoticed.
TEST(KernelSets, EveryExpectedSetRuns) {
  const char* expected = std::getenv("PATHCOUNT_EXPECT_KERNELS");
  if (expected == nullptr) GTEST_SKIP() << "PATHCOUNT_EXPECT_KERNELS is not set";
  std::istringstream names(expected);
  for (std::string name; names >> name;) {
    bool found = false;
    for (auto* const* k = supported_kernel_sets(); *k; ++k) found = found || name == (*k)->name;
    EXPECT_TRUE(found) << "kernel set " << name << " is expected on this CPU but does not run";
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, Kernels, ::testing::ValuesIn(kernel_sets()), testing::set_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Kernels);

}  // namespace
}  // namespace pathcount
