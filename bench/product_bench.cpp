// Truncated products of two series of n coefficients (a * b mod z^n) by each
// method and kernel set, the window of one coefficient, and the windows of dot
// products of the grouped runs (series_kernels::window_dots, window_dots_by_two)
// by kernel set. `coeffs` is output coefficients per second, `products` the
// windows' multiply-adds per second. Every configuration is checked against another method
// before it is timed (all of it against schoolbook up to 2^12, else 64 sampled
// coefficients, each a one-coefficient schoolbook window).
//
//   build/bench/bench/product_bench --benchmark_min_time=0.05
//   build/bench/bench/product_bench --benchmark_filter=crossover --benchmark_min_time=0.05
//   build/bench/bench/product_bench --benchmark_filter=window --benchmark_min_time=0.05
//   build/bench/bench/product_bench --benchmark_filter=transform/raw --benchmark_min_time=0.05
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kernels/kernels.h"
#include "random_series.h"
#include "series/product.h"
#include "support/karatsuba.h"

namespace {

using pathcount::product_method;
using pathcount::series_kernels;
using u32 = std::uint32_t;
using i64 = std::int64_t;

using pathcount::bench::random_series;

enum class method { schoolbook, karatsuba, transform, automatic, fixed };

const char* name(method m) {
  switch (m) {
    case method::schoolbook:
      return "schoolbook";
    case method::karatsuba:
      return "karatsuba";
    case method::transform:
      return "transform";
    case method::automatic:
      return "automatic";
    case method::fixed:
      return "fixed_factor";
  }
  return "?";
}

struct product_runner {
  method m;
  const series_kernels* k;
  std::vector<u32> a, b;
  std::unique_ptr<pathcount::fixed_factor> fixed;

  void run(u32* out) {
    const i64 n = static_cast<i64>(a.size());
    switch (m) {
      case method::schoolbook:
        pathcount::multiply_window_by(product_method::schoolbook, a.data(), n, b.data(), n, 0, n,
                                      out, *k);
        return;
      case method::karatsuba:
        pathcount::testing::karatsuba_window(a.data(), n, b.data(), n, 0, n, out, *k);
        return;
      case method::transform:
        pathcount::multiply_window_by(product_method::transform, a.data(), n, b.data(), n, 0, n,
                                      out, *k);
        return;
      case method::automatic:
        pathcount::multiply_truncated(a.data(), b.data(), n, out, *k);
        return;
      case method::fixed:
        fixed->multiply_truncated(a.data(), n, out);
        return;
    }
  }
};

// Returns an empty string when the result agrees with schoolbook windows.
std::string check(const product_runner& r, const std::vector<u32>& got) {
  const i64 n = static_cast<i64>(r.a.size());
  std::mt19937_64 rng(7);
  const bool all = n <= 4096;
  for (i64 s = 0; s < (all ? n : 64); ++s) {
    const i64 j =
        all ? s : (s == 0 ? n - 1 : static_cast<i64>(rng() % static_cast<std::uint64_t>(n)));
    u32 want = 0;
    pathcount::multiply_window_by(product_method::schoolbook, r.a.data(), n, r.b.data(), n, j, 1,
                                  &want, pathcount::scalar_series);
    if (got[static_cast<std::size_t>(j)] != want) {
      return "mismatch at coefficient " + std::to_string(j) + " of n = " + std::to_string(n);
    }
  }
  return {};
}

void bm_truncated(benchmark::State& state, method m, const pathcount::kernel_set* set) {
  if (!set->supported()) {
    state.SkipWithError("kernel set not supported by this CPU");
    return;
  }
  const series_kernels* k = set->series;
  const i64 n = state.range(0);
  product_runner r{m, k, random_series(n, 1), random_series(n, 2), nullptr};
  if (m == method::fixed) {
    r.fixed = std::make_unique<pathcount::fixed_factor>(r.b.data(), n, n, *k);
  }
  std::vector<u32> out(static_cast<std::size_t>(n));
  r.run(out.data());
  if (const std::string e = check(r, out); !e.empty()) {
    state.SkipWithError(e.c_str());
    return;
  }
  for (auto _ : state) {
    r.run(out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["coeffs"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

// The last coefficient of a truncated product: the window costs n, not a product.
void bm_last_coefficient(benchmark::State& state) {
  const i64 n = state.range(0);
  const auto a = random_series(n, 1), b = random_series(n, 2);
  const series_kernels& k = *pathcount::best_kernel_set().series;
  for (auto _ : state) {
    u32 out = 0;
    pathcount::multiply_window(a.data(), n, b.data(), n, n - 1, 1, &out, k);
    benchmark::DoNotOptimize(out);
  }
  state.counters["terms"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

// out[j] += sum over i < n of a[i] b[stride (n - 1 - i) + j], 0 <= j < count,
// checked against the scalar set before it is timed. Arguments: n, count.
void bm_window(benchmark::State& state, int stride, const pathcount::kernel_set* set) {
  if (!set->supported()) {
    state.SkipWithError("kernel set not supported by this CPU");
    return;
  }
  const series_kernels& k = *set->series;
  const i64 n = state.range(0), count = state.range(1);
  const auto a = random_series(n, 1), b = random_series(stride * (n - 1) + count, 2);
  const auto run = [&](const series_kernels& with, u32* out) {
    if (stride == 1)
      with.window_dots(a.data(), n, b.data(), count, out);
    else
      with.window_dots_by_two(a.data(), n, b.data(), count, out);
  };
  std::vector<u32> out(static_cast<std::size_t>(count)), want = out;
  run(k, out.data());
  run(pathcount::scalar_series, want.data());
  if (out != want) {
    state.SkipWithError("window differs from the scalar set's");
    return;
  }
  for (auto _ : state) {
    run(k, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["products"] = benchmark::Counter(static_cast<double>(n * count),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

// A root table as series/product.cpp makes it, for the first of its primes
// (15 2^27 + 1, primitive root 31): roots[h + j] = w_(2h)^j R mod p, the top
// layer by repeated Montgomery products, each lower layer every other root of
// the one above.
struct raw_prime {
  pathcount::ntt_prime q;
  std::vector<u32> roots;
};

u32 pow_mod(std::uint64_t b, std::uint64_t e, u32 p) {
  std::uint64_t r = 1;
  for (b %= p; e > 0; e >>= 1, b = b * b % p) {
    if (e & 1) r = r * b % p;
  }
  return static_cast<u32>(r);
}

raw_prime make_raw_prime(int log_n) {
  const u32 p = 2013265921u;
  u32 p_inv = p;
  for (int i = 0; i < 5; ++i) p_inv *= 2 - p * p_inv;
  const std::uint64_t r = (std::uint64_t{1} << 32) % p;
  raw_prime t{{p, p_inv, static_cast<u32>(r * r % p), 31, 27}, {}};
  const i64 n = i64{1} << log_n;
  t.roots.assign(static_cast<std::size_t>(std::max<i64>(n, 2)), 0);
  const std::uint64_t w = pow_mod(31, (p - 1) >> log_n, p);
  const u32 step = static_cast<u32>(w * r % p);
  const u32 r_inv = pow_mod(r, p - 2, p);
  u32 cur = static_cast<u32>(r);
  const i64 top = std::max<i64>(n / 2, 1);
  for (i64 j = 0; j < top; ++j) {
    t.roots[static_cast<std::size_t>(top + j)] = cur;
    cur = static_cast<u32>(std::uint64_t{cur} * step % p * r_inv % p);
  }
  for (i64 h = top / 2; h >= 1; h /= 2) {
    for (i64 j = 0; j < h; ++j) {
      t.roots[static_cast<std::size_t>(h + j)] = t.roots[static_cast<std::size_t>(2 * h + 2 * j)];
    }
  }
  return t;
}

// One forward and one inverse transform of n values (series_kernels::forward,
// inverse), no product around them; checked against the scalar set first.
// `points` is transform points (n, twice an iteration) per second.
void bm_raw_transform(benchmark::State& state, const pathcount::kernel_set* set) {
  if (!set->supported()) {
    state.SkipWithError("kernel set not supported by this CPU");
    return;
  }
  const series_kernels& k = *set->series;
  const i64 n = state.range(0);
  const raw_prime t =
      make_raw_prime(static_cast<int>(std::countr_zero(static_cast<std::uint64_t>(n))));
  std::vector<u32> x = random_series(n, 3);
  for (u32& v : x) v %= t.q.p;
  std::vector<u32> want = x;
  k.forward(x.data(), n, t.roots.data(), t.q);
  k.inverse(x.data(), n, t.roots.data(), t.q);
  pathcount::scalar_series.forward(want.data(), n, t.roots.data(), t.q);
  pathcount::scalar_series.inverse(want.data(), n, t.roots.data(), t.q);
  if (x != want) {
    state.SkipWithError("transform differs from the scalar set's");
    return;
  }
  for (auto _ : state) {
    k.forward(x.data(), n, t.roots.data(), t.q);
    k.inverse(x.data(), n, t.roots.data(), t.q);
    benchmark::DoNotOptimize(x.data());
    benchmark::ClobberMemory();
  }
  state.counters["points"] =
      benchmark::Counter(static_cast<double>(2 * n), benchmark::Counter::kIsIterationInvariantRate);
}

// Upper limits keep each run to well under a second.
i64 max_log(method m, const pathcount::kernel_set* k) {
  const bool scalar = k == &pathcount::scalar_kernels;
  if (m == method::schoolbook) return scalar ? 15 : 16;
  if (m == method::karatsuba) return scalar ? 18 : 20;
  return 20;
}

void register_all() {
  std::vector<const pathcount::kernel_set*> sets;
  for (auto* const* k = pathcount::compiled_kernel_sets(); *k; ++k) sets.push_back(*k);
  const method methods[] = {method::schoolbook, method::karatsuba, method::transform,
                            method::automatic, method::fixed};
  for (const pathcount::kernel_set* k : sets) {
    for (const method m : methods) {
      const std::string label = std::string("truncated/") + name(m) + "/" + k->name;
      benchmark::RegisterBenchmark(label.c_str(), bm_truncated, m, k)
          ->RangeMultiplier(2)
          ->Range(i64{1} << 6, i64{1} << max_log(m, k))
          ->Unit(benchmark::kMicrosecond);
    }
  }
  // Finer steps around the crossovers.
  for (const pathcount::kernel_set* k : sets) {
    for (const method m :
         {method::schoolbook, method::karatsuba, method::transform, method::automatic}) {
      const std::string label = std::string("crossover/") + name(m) + "/" + k->name;
      auto* b = benchmark::RegisterBenchmark(label.c_str(), bm_truncated, m, k);
      for (const i64 n : {16,  24,  32,  40,  48,  56,   64,   80,   96,   128,  192,
                          256, 384, 512, 640, 768, 1024, 1280, 1536, 2048, 3072, 4096}) {
        b->Arg(n);
      }
      b->Unit(benchmark::kMicrosecond);
    }
  }
  // The grouped runs' windows: a as long as a run (thousands of terms), up to
  // 64 outputs (their band); 128 for two whole blocks.
  for (const pathcount::kernel_set* k : sets) {
    for (const int stride : {1, 2}) {
      const std::string label =
          std::string(stride == 1 ? "window/dots/" : "window/by_two/") + k->name;
      auto* b = benchmark::RegisterBenchmark(label.c_str(), bm_window, stride, k);
      for (const i64 n : {2000, 15000}) {
        for (const i64 count : {8, 16, 24, 40, 56, 64, 128}) b->Args({n, count});
      }
      b->Unit(benchmark::kMicrosecond);
    }
  }
  // One forward and inverse transform alone, 2^12 to 2^22 values.
  for (const pathcount::kernel_set* k : sets) {
    const std::string label = std::string("transform/raw/") + k->name;
    benchmark::RegisterBenchmark(label.c_str(), bm_raw_transform, k)
        ->RangeMultiplier(2)
        ->Range(i64{1} << 12, i64{1} << 22)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("last_coefficient", bm_last_coefficient)
      ->Arg(1 << 10)
      ->Arg(1 << 16)
      ->Arg(1 << 20)
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
