// Points per nanosecond of the row kernels, every kernel set this CPU runs (the
// scalar set among them):
//   step  - one row step at a time over a row of the given width;
//   pass  - the set's pass, counted per point of every row it carries (the
//     scalar set's pass is one row step);
//   sweep - the whole row count of a rectangle that wide, as the program runs it;
//   column_pass - the set's column pass of pass_rows columns over a column that
//     tall, per point of every column it carries;
//   columns - the whole column count (no closed forms) of a rectangle that tall
//     and as wide as the sweep's rectangle is tall: the same points as sweep;
//   square - the whole count of 1 1 0 0 50000 50000 (every point in the row
//     sweep, as the program runs it; the argument is the side).
// Before timing, each result is checked against the scalar loops. The
// counter Gpoints is in 10^9 points per second, i.e. points per nanosecond.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/row_sweep.h"
#include "kernels/kernels.h"
#include "model/problem.h"
#include "model/runs.h"
#include "model/staircase.h"
#include "support/column_count.h"

namespace pathcount {
namespace {

constexpr std::int64_t bench_widths[] = {8, 64, 1000, 10000, 100000, 1000000};

[[noreturn]] void mismatch(const char* what, const char* kernels, std::int64_t width) {
  std::fprintf(stderr, "row_step_bench: %s with %s differs from scalar at width %lld\n", what,
               kernels, static_cast<long long>(width));
  std::abort();
}

std::vector<std::uint32_t> random_row(std::int64_t size, std::int64_t live) {
  std::mt19937 rng(static_cast<std::uint32_t>(size));
  std::vector<std::uint32_t> r(static_cast<std::size_t>(size), 0u);
  for (std::int64_t i = 0; i < live; ++i) r[static_cast<std::size_t>(i)] = rng();
  return r;
}

// Rows of equal width: the pass's widths, and a scalar pass to check it by.
void scalar_steps(std::uint32_t* row, std::int64_t width, int rows, bool diagonal) {
  for (int r = 0; r < rows; ++r, diagonal = !diagonal) row_step(row, width, diagonal);
}

void set_rate(benchmark::State& state, std::int64_t points_per_iteration) {
  state.counters["Gpoints"] = benchmark::Counter(static_cast<double>(points_per_iteration) * 1e-9,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

void step(benchmark::State& state, const kernel_set* k) {
  const std::int64_t w = state.range(0);
  auto fn = k->step;
  {
    auto a = random_row(w, w), b = a;
    row_step(a.data(), w, true);
    row_step(a.data(), w, false);
    fn(b.data(), w, true);
    fn(b.data(), w, false);
    if (a != b) mismatch("step", k->name, w);
  }
  auto row = random_row(w, w);
  bool diagonal = false;
  for (auto _ : state) {
    fn(row.data(), w, diagonal);
    diagonal = !diagonal;
    benchmark::DoNotOptimize(row.data());
    benchmark::ClobberMemory();
  }
  set_rate(state, w);
}

void pass(benchmark::State& state, const kernel_set* k) {
  const std::int64_t w = state.range(0);
  const int rows = k->pass_rows;
  const std::vector<std::int64_t> widths(static_cast<std::size_t>(rows), w);
  {
    auto a = random_row(w + rows, w), b = a;
    scalar_steps(a.data(), w, rows, true);
    k->pass(b.data(), widths.data(), true);
    if (a != b) mismatch("pass", k->name, w);
  }
  auto row = random_row(w + rows, w);
  for (auto _ : state) {
    k->pass(row.data(), widths.data(), false);
    benchmark::DoNotOptimize(row.data());
    benchmark::ClobberMemory();
  }
  set_rate(state, w * rows);
}

// Column steps one at a time, the scalar column pass.
void scalar_column_steps(std::uint32_t* c, std::int64_t n, int columns, bool first_diagonal) {
  for (int k = 0; k < columns; ++k) column_step_from(c, 0, n, 0, 0, first_diagonal);
}

void column_pass(benchmark::State& state, const kernel_set* k) {
  const std::int64_t n = state.range(0);
  const int cols = k->pass_rows;
  {
    auto a = random_row(n, n), b = a;
    scalar_column_steps(a.data(), n, cols, true);
    k->column_pass(b.data(), n, cols, true);
    if (a != b) mismatch("column pass", k->name, n);
  }
  auto c = random_row(n, n);
  for (auto _ : state) {
    k->column_pass(c.data(), n, cols, false);
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
  set_rate(state, n * cols);
}

// A rectangle w wide, tall enough for about 2^24 points and several passes.
staircase rectangle(std::int64_t w) {
  const std::int64_t h = std::max<std::int64_t>(200, (std::int64_t{1} << 24) / w);
  return staircase::of(
      problem{1, 0, 0, 0, static_cast<std::int32_t>(w - 1), static_cast<std::int32_t>(h - 1)});
}

void sweep(benchmark::State& state, const kernel_set* k) {
  const std::int64_t w = state.range(0);
  const staircase box = rectangle(w);
  const std::vector<row_run> runs = row_runs(box);
  if (sweep_rows(box, runs, *k) != sweep_rows(box, runs, scalar_kernels))
    mismatch("sweep", k->name, w);
  for (auto _ : state) benchmark::DoNotOptimize(sweep_rows(box, runs, *k));
  set_rate(state, w * box.height());
}

// A rectangle h tall and as wide as rectangle(h) is tall, counted by columns.
staircase wide_rectangle(std::int64_t h) {
  const std::int64_t w = rectangle(h).height();
  return staircase::of(
      problem{1, 0, 0, 0, static_cast<std::int32_t>(w - 1), static_cast<std::int32_t>(h - 1)});
}

void columns(benchmark::State& state, const kernel_set* k) {
  const std::int64_t h = state.range(0);
  const staircase box = wide_rectangle(h);
  const std::vector<column_run> runs = column_runs(row_runs(box));
  if (testing::count_columns(box, runs, *k) != testing::count_columns(box, runs, scalar_kernels))
    mismatch("columns", k->name, h);
  for (auto _ : state) benchmark::DoNotOptimize(testing::count_columns(box, runs, *k));
  set_rate(state, h * box.full_width());
}

void square(benchmark::State& state, const kernel_set* k) {
  const auto side = static_cast<std::int32_t>(state.range(0));
  const staircase box = staircase::of(problem{1, 1, 0, 0, side, side});
  const std::vector<row_run> runs = row_runs(box);
  static std::uint32_t scalar_answer = sweep_rows(box, runs, scalar_kernels);  // one side only
  if (sweep_rows(box, runs, *k) != scalar_answer) mismatch("square", k->name, side);
  for (auto _ : state) benchmark::DoNotOptimize(sweep_rows(box, runs, *k));
  std::int64_t points = 0;
  for (std::int64_t y = box.s2; y <= box.e2; ++y) points += box.width(static_cast<std::int32_t>(y));
  set_rate(state, points);
}

void register_all() {
  const auto add = [](const std::string& name, void (*fn)(benchmark::State&, const kernel_set*),
                      const kernel_set* k) {
    auto* b = benchmark::RegisterBenchmark(name.c_str(), fn, k);
    for (std::int64_t w : bench_widths) b->Arg(w);
    if (const char* extra = std::getenv("ROW_BENCH_WIDTH")) b->Arg(std::atoll(extra));
  };
  const auto each = [&](const char* what, void (*fn)(benchmark::State&, const kernel_set*)) {
    for (auto* const* k = supported_kernel_sets(); *k; ++k)
      add(std::string(what) + "/" + (*k)->name, fn, *k);
  };
  each("step", step);
  each("pass", pass);
  each("sweep", sweep);
  each("column_pass", column_pass);
  each("columns", columns);
  const auto one = [](const std::string& name, const kernel_set* k) {
    benchmark::RegisterBenchmark(name.c_str(), square, k)
        ->Arg(50000)
        ->Unit(benchmark::kMillisecond);
  };
  for (auto* const* k = supported_kernel_sets(); *k; ++k)
    one(std::string("square/") + (*k)->name, *k);
}

}  // namespace
}  // namespace pathcount

int main(int argc, char** argv) {
  pathcount::register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
