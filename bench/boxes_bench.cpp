// Whole counts of tall, wide and square boxes: the engine with every fast path
// beside the plain row count (one scalar pass per row), same box, same run.
// Gpoints is points of the box per nanosecond. Each box's count is checked
// between the two before timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/column_groups.h"
#include "engine/count.h"
#include "engine/row_jumps.h"
#include "model/runs.h"
#include "support/many_corners.h"
#include "support/reference.h"

namespace pathcount {
namespace {

struct box_case {
  const char* name;
  problem p;
};

// Each is cut by its boundary in some rows (or columns) and uncut in long runs.
constexpr box_case boxes[] = {
    {"tall_300x1e6_shallow", {1, 3000, 0, 0, 300, 1000000}},
    {"tall_300x1e6_staircase", {3, 8000, 0, 20001, 300, 1000000}},
    {"wide_1e6x300_steep", {4000, 1, 0, 0, 1000000, 300}},
    {"wide_1e6x300_staircase", {3500, 1, 1, 1, 1000000, 300}},
    {"square_4000_slope_1", {1, 1, 0, 0, 4000, 4000}},
    {"square_4000_full", {0, 0, 0, 0, 4000, 4000}},
};

const engine_options plain{
    .kernels = &scalar_kernels, .closed_forms = false, .columns = false, .divide_conquer = false};

double box_points(const problem& p) {
  return (static_cast<double>(p.e1) - p.s1 + 1) * (static_cast<double>(p.e2) - p.s2 + 1);
}

void run(benchmark::State& state, const problem& p, engine_options opt) {
  const std::uint32_t expected = count_paths(p, plain);
  if (expected == 0 || count_paths(p) != expected) {
    std::fprintf(
        stderr,
        "boxes_bench: a zero count, or fast paths disagreeing with the plain count, on %s\n",
        testing::to_input(p).c_str());
    std::abort();
  }
  for (auto _ : state) benchmark::DoNotOptimize(count_paths(p, opt));
  state.counters["Gpoints"] =
      benchmark::Counter(box_points(p) * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

// Boxes a shallow boundary cuts into about ten thousand corners: the default
// engine (groups of runs) beside the same count jumping each run on its own
// (one product a run), same box, same run. Gpoints is points of the box per ns.
// From the tests' maker of many-corner staircases: 10^4 runs of 1000 or 10^4
// rows from row 0, or 10^4 rows each 1000 or 10^4 points wider than the last,
// start and target on the bound: {1, 1000, 0, 0, 10000, 10000000},
// {1, 10000, 0, 0, 10000, 100000000}, {1000, 1, 0, 0, 10000000, 10000} and
// {10000, 1, 0, 0, 100000000, 10000}.
struct corner_case {
  const char* name;
  testing::corner_shape shape;
};

const corner_case corner_boxes[] = {
    {"tall_1e4_slope_1_over_1000", {.corners = 10000, .run = 1000}},
    {"tall_1e4_slope_1_over_10000", {.corners = 10000, .run = 10000}},
    {"wide_1e4_slope_1000", {.wide = true, .corners = 10000, .run = 1000}},
    {"wide_1e4_slope_10000", {.wide = true, .corners = 10000, .run = 10000}},
};

std::uint32_t run_by_run(const problem& p) {
  const staircase box = staircase::of(p);
  const std::vector<row_run> rows = row_runs(box);
  const grouping alone{jump_rule::by_cost, 1, 0};
  return box.full_width() > box.height()
             ? count_columns_grouped(box, column_runs(rows), best_kernel_set(), alone)
             : count_rows_with_jumps(box, rows, best_kernel_set(), alone);
}

void corners(benchmark::State& state, const problem& p, bool grouped) {
  const std::uint32_t expected = count_paths(p);
  if (run_by_run(p) != expected) {
    std::fprintf(stderr, "boxes_bench: groups and run-by-run jumps disagree on %s\n",
                 testing::to_input(p).c_str());
    std::abort();
  }
  for (auto _ : state) benchmark::DoNotOptimize(grouped ? count_paths(p) : run_by_run(p));
  state.counters["Gpoints"] =
      benchmark::Counter(box_points(p) * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

const bool registered = [] {
  for (const corner_case& b : corner_boxes) {
    const problem p = testing::many_corners(b.shape);
    benchmark::RegisterBenchmark((std::string(b.name) + "/run_by_run").c_str(), corners, p, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark((std::string(b.name) + "/grouped").c_str(), corners, p, true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  for (const box_case& b : boxes) {
    benchmark::RegisterBenchmark((std::string(b.name) + "/plain").c_str(), run, b.p, plain)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(b.name) + "/fast").c_str(), run, b.p,
                                 default_options())
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace pathcount

BENCHMARK_MAIN();
