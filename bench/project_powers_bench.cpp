// The projection of a series' powers (series/project_powers.h): the halving
// steps against the powers one at a time (plain), by kernel set. `powers` is
// projected powers (m) per second. Every configuration is checked before it is
// timed: against the plain method where that takes at most a few seconds, else
// at sampled j, each g^j mod x^n by repeated squaring (multiply_truncated).
//
//   taskset -c 6 build/h-proj/bench/project_powers_bench --benchmark_min_time=0.5
//   taskset -c 6 build/h-proj/bench/project_powers_bench --benchmark_filter=cutoff
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kernels/kernels.h"
#include "random_series.h"
#include "series/product.h"
#include "series/project_powers.h"

namespace {

using pathcount::projection_method;
using pathcount::series_kernels;
using u32 = std::uint32_t;
using i64 = std::int64_t;

using pathcount::bench::random_series;

// The plain method's work, about sum over j < min(m, n) of a product of n - j terms:
// run (as a baseline or a check) only while that is at most this many terms squared.
bool plain_feasible(i64 n, i64 m) {
  return static_cast<double>(std::min(n, m)) * static_cast<double>(n) <= 2e8;
}

// <w, g^j mod x^n> by repeated squaring.
u32 projected_power(const std::vector<u32>& w, const std::vector<u32>& g, i64 j,
                    const series_kernels& k) {
  const i64 n = static_cast<i64>(w.size());
  std::vector<u32> result(static_cast<std::size_t>(n), 0u), base = g;
  result[0] = 1;
  for (i64 e = j; e > 0; e >>= 1) {
    if (e & 1) pathcount::multiply_truncated(result.data(), base.data(), n, result.data(), k);
    if (e > 1) pathcount::multiply_truncated(base.data(), base.data(), n, base.data(), k);
  }
  u32 dot = 0;
  for (i64 i = 0; i < n; ++i)
    dot += w[static_cast<std::size_t>(i)] * result[static_cast<std::size_t>(i)];
  return dot;
}

// Whether out is the projection: all of it against the plain method, or sampled.
bool checked(const std::vector<u32>& w, const std::vector<u32>& g, i64 m,
             const std::vector<u32>& out, const series_kernels& k) {
  const i64 n = static_cast<i64>(w.size());
  if (plain_feasible(n, m)) {
    std::vector<u32> want(static_cast<std::size_t>(m));
    pathcount::project_powers_by(projection_method::plain, w.data(), g.data(), n, m, want.data(),
                                 k);
    return want == out;
  }
  std::mt19937_64 rng(static_cast<std::uint64_t>(n * 31 + m));
  std::vector<i64> samples = {0, 1, 2, m / 2, m - 1};
  for (int i = 0; i < 3; ++i)
    samples.push_back(static_cast<i64>(rng() % static_cast<std::uint64_t>(m)));
  for (const i64 j : samples) {
    const u32 want = j < n ? projected_power(w, g, j, k) : 0u;
    if (out[static_cast<std::size_t>(j)] != want) return false;
  }
  return true;
}

// Arguments: n, m.
void bm_project(benchmark::State& state, projection_method method,
                const pathcount::kernel_set* set) {
  if (!set->supported()) {
    state.SkipWithError("kernel set not supported by this CPU");
    return;
  }
  const series_kernels& k = *set->series;
  const i64 n = state.range(0), m = state.range(1);
  const std::vector<u32> w = random_series(n, 1);
  std::vector<u32> g = random_series(n, 2);
  g[0] = 0;
  std::vector<u32> out(static_cast<std::size_t>(m));
  pathcount::project_powers_by(method, w.data(), g.data(), n, m, out.data(), k);
  if (!checked(w, g, m, out, k)) {
    state.SkipWithError("projection differs from the powers' own");
    return;
  }
  for (auto _ : state) {
    pathcount::project_powers_by(method, w.data(), g.data(), n, m, out.data(), k);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["powers"] =
      benchmark::Counter(static_cast<double>(m), benchmark::Counter::kIsIterationInvariantRate);
}

void register_all() {
  const struct {
    i64 n, m;
  } large[] = {{10000, 10000}, {100000, 100000}, {100000, 15000}},
    cutoff[] = {{8, 8},      {16, 16},    {24, 24},     {32, 32},    {48, 48},     {64, 64},
                {96, 96},    {128, 128},  {256, 256},   {512, 512},  {512, 8},     {512, 16},
                {512, 64},   {1000, 4},   {1000, 8},    {1000, 12},  {1000, 16},   {1000, 24},
                {1000, 32},  {1000, 64},  {1000, 1000}, {10000, 4},  {10000, 8},   {10000, 12},
                {10000, 16}, {10000, 32}, {100000, 4},  {100000, 8}, {100000, 12}, {100000, 16},
                {100000, 32}};
  for (const char* set_name : {"avx512", "avx2", "scalar"}) {
    const pathcount::kernel_set* set = pathcount::compiled_kernel_set(set_name);
    if (set == nullptr) continue;
    for (const projection_method method : {projection_method::halving, projection_method::plain}) {
      const std::string method_name = method == projection_method::plain ? "plain" : "halving";
      for (const auto& s : large) {
        if (method == projection_method::plain && !plain_feasible(s.n, s.m)) continue;
        benchmark::RegisterBenchmark(("large/" + method_name + "/" + set_name).c_str(), bm_project,
                                     method, set)
            ->Args({s.n, s.m})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
      for (const auto& s : cutoff) {
        benchmark::RegisterBenchmark(("cutoff/" + method_name + "/" + set_name).c_str(), bm_project,
                                     method, set)
            ->Args({s.n, s.m})
            ->Unit(benchmark::kMicrosecond);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
