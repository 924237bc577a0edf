// Series products against a plain schoolbook product, for every method and every
// kernel set: exhaustive small lengths, lengths straddling each switch point, long
// products with known coefficients, and the fixed factor.
#include "series/product.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kernels/kernels.h"
#include "kernels/tuning.h"
#include "series/short_names.h"
#include "support/engine_variants.h"
#include "support/karatsuba.h"
#include "support/per_set.h"

namespace pathcount {

namespace {

using series = std::vector<u32>;

// The window by definition, in the ring of 32-bit words.
series reference_window(const series& a, const series& b, i64 first, i64 count) {
  series out(static_cast<std::size_t>(count), 0);
  for (i64 j = 0; j < count; ++j) {
    const i64 t = first + j;
    for (i64 i = 0; i < static_cast<i64>(a.size()) && i <= t; ++i) {
      const i64 r = t - i;
      if (r < static_cast<i64>(b.size())) {
        out[static_cast<std::size_t>(j)] +=
            a[static_cast<std::size_t>(i)] * b[static_cast<std::size_t>(r)];
      }
    }
  }
  return out;
}

enum class values { random, all_ones, small };

const char* name(values v) {
  return v == values::random ? "random" : v == values::all_ones ? "0xFFFFFFFF" : "small";
}

series make_series(i64 n, values v, std::mt19937_64& rng) {
  series s(static_cast<std::size_t>(n));
  for (u32& x : s) {
    x = v == values::all_ones ? 0xFFFFFFFFu
        : v == values::small  ? static_cast<u32>(rng() % 4)
                              : static_cast<u32>(rng());
  }
  return s;
}

struct method_case {
  const char* name;
  bool automatic, karatsuba;
  product_method method;
};

// `karatsuba`: the independent Karatsuba product of tests/support in place of
// `method`.
const method_case methods[] = {{"automatic", true, false, product_method::schoolbook},
                               {"schoolbook", false, false, product_method::schoolbook},
                               {"karatsuba", false, true, product_method::schoolbook},
                               {"transform", false, false, product_method::transform}};

series compute(const method_case& m, const series& a, const series& b, i64 first, i64 count,
               const series_kernels* k, i64 transform_limit = transform_max_shorter) {
  series out(static_cast<std::size_t>(count), 0xDEADBEEFu);
  if (m.automatic) {
    multiply_window(a.data(), static_cast<i64>(a.size()), b.data(), static_cast<i64>(b.size()),
                    first, count, out.data(), *k);
  } else if (m.karatsuba) {
    testing::karatsuba_window(a.data(), static_cast<i64>(a.size()), b.data(),
                              static_cast<i64>(b.size()), first, count, out.data(), *k);
  } else {
    multiply_window_by(m.method, a.data(), static_cast<i64>(a.size()), b.data(),
                       static_cast<i64>(b.size()), first, count, out.data(), *k, transform_limit);
  }
  return out;
}

// Success, or the first differing coefficient with everything needed to replay it.
::testing::AssertionResult same(const series& got, const series& want, const std::string& what) {
  for (std::size_t j = 0; j < want.size(); ++j) {
    if (got[j] != want[j]) {
      return ::testing::AssertionFailure()
             << what << ": coefficient j = " << j << " is " << got[j] << ", expected " << want[j];
    }
  }
  return ::testing::AssertionSuccess();
}

std::string describe(const char* kernels, const char* method, i64 na, i64 nb, i64 first, i64 count,
                     values v, std::uint64_t seed) {
  std::ostringstream s;
  s << "kernels " << kernels << ", method " << method << ", na " << na << ", nb " << nb
    << ", window first " << first << " count " << count << ", values " << name(v) << ", seed "
    << seed;
  return s.str();
}

// Every kernel set compiled in; one the CPU cannot run is skipped, not dropped.
class Product : public testing::per_set<> {
 protected:
  const series_kernels* kernels() const { return &set_series(); }
};

TEST_P(Product, EveryLengthPairUpTo80) {
  const std::uint64_t seed = 20240601;
  std::mt19937_64 rng(seed);
  const values kinds[] = {values::random, values::all_ones, values::small};
  for (i64 na = 0; na <= 80; ++na) {
    for (i64 nb = 0; nb <= 80; ++nb) {
      const values v = kinds[(na * 81 + nb) % 3];
      const series a = make_series(na, v, rng), b = make_series(nb, v, rng);
      const i64 full = na + nb > 0 ? na + nb - 1 : 0;
      const i64 first = static_cast<i64>(rng() % static_cast<std::uint64_t>(full + 2));
      const i64 count = static_cast<i64>(rng() % static_cast<std::uint64_t>(full + 3));
      const std::pair<i64, i64> windows[] = {
          {0, full}, {0, std::max(na, nb)}, {0, std::min(na, nb)}, {first, count}};
      for (const auto& [f, c] : windows) {
        const series want = reference_window(a, b, f, c);
        for (const method_case& m : methods) {
          ASSERT_TRUE(same(compute(m, a, b, f, c, kernels()), want,
                           describe(kernels()->name, m.name, na, nb, f, c, v, seed)));
        }
      }
    }
  }
}

// Around the Karatsuba leaf (256), the automatic crossover (near 1024), the vector widths, powers
// of two (the transform length) and the transform's cache block of 2^12.
TEST_P(Product, LengthsStraddlingSwitchPoints) {
  const std::uint64_t seed = 77;
  std::mt19937_64 rng(seed);
  const i64 lengths[] = {7,   8,   9,   15,  16,   17,   31,   32,   33,   47,   48,  49,  63,
                         64,  65,  95,  96,  97,   127,  128,  129,  383,  384,  385, 511, 512,
                         513, 767, 768, 769, 1023, 1024, 1025, 2047, 2049, 4095, 4097};
  const values kinds[] = {values::random, values::all_ones, values::small};
  int round = 0;
  for (const i64 na : lengths) {
    for (const i64 nb : {na, na - 1, na + 1, na / 3 + 1, 2 * na + 1}) {
      const values v = kinds[round++ % 3];
      const series a = make_series(na, v, rng), b = make_series(nb, v, rng);
      const i64 full = na + nb - 1;
      const i64 mid = static_cast<i64>(rng() % static_cast<std::uint64_t>(full));
      const std::pair<i64, i64> windows[] = {{0, full},
                                             {0, na},
                                             {mid, full - mid},
                                             {mid / 2, std::min<i64>(100, full)},
                                             {full - 3, 5}};
      for (const auto& [f, c] : windows) {
        const series want = reference_window(a, b, f, c);
        for (const method_case& m : methods) {
          ASSERT_TRUE(same(compute(m, a, b, f, c, kernels()), want,
                           describe(kernels()->name, m.name, na, nb, f, c, v, seed)));
        }
      }
    }
  }
}

// Short windows of long factors, the shape of the cut parts of groups of runs:
// most terms meet every coefficient of the window (one window of dot products),
// the rest are edges; counts around the vector blocks (8, 32), factors past the
// chunk of 2048 terms the AVX2 loop takes at a time, windows at the
// product's ends and in its middle.
TEST_P(Product, ShortWindowsOfLongFactors) {
  const std::uint64_t seed = 99;
  std::mt19937_64 rng(seed);
  const i64 counts[] = {1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 39, 40, 63, 64, 65, 97, 129};
  for (const i64 na : {1, 40, 333, 1000, 3001, 4100}) {
    for (const i64 nb : {1, 41, 700, 3000, 4500}) {
      const series a = make_series(na, values::random, rng),
                   b = make_series(nb, values::random, rng);
      const i64 full = na + nb - 1;
      for (const i64 count : counts) {
        const i64 mid = static_cast<i64>(rng() % static_cast<std::uint64_t>(full));
        for (const i64 first : {i64{0}, mid, std::max<i64>(0, full - count), na - 1, nb - 1}) {
          const series want = reference_window(a, b, first, count);
          for (const method_case& m : {methods[0], methods[1]}) {
            ASSERT_TRUE(same(
                compute(m, a, b, first, count, kernels()), want,
                describe(kernels()->name, m.name, na, nb, first, count, values::random, seed)));
          }
        }
      }
    }
  }
}

// Sums of products in the transform domain: one to three pairs, left factors
// shifted, lengths up to the wrap-free limit, windows anywhere, against the sum
// of the products by definition.
TEST_P(Product, WindowOfSumMatchesTheProducts) {
  const std::uint64_t seed = 31;
  std::mt19937_64 rng(seed);
  for (int round = 0; round < 200; ++round) {
    const int log_n = 1 + static_cast<int>(rng() % 11);
    const i64 n = i64{1} << log_n;
    const int pairs = 1 + static_cast<int>(rng() % 3);
    std::vector<spectrum> spectra(static_cast<std::size_t>(2 * pairs));
    std::vector<const spectrum*> list;
    // Wrap-free for a window from `first` on: terms(left) + terms(right) - 1 <= n + first.
    const i64 first = static_cast<i64>(rng() % static_cast<std::uint64_t>(n / 2 + 1));
    const i64 count = static_cast<i64>(rng() % static_cast<std::uint64_t>(n - first + 1));
    series want(static_cast<std::size_t>(count), 0u);
    std::ostringstream what;
    what << "length " << n << ", window " << first << " + " << count;
    for (int p = 0; p < pairs; ++p) {
      const i64 tl = 1 + static_cast<i64>(rng() % static_cast<std::uint64_t>(n));
      const i64 shift = static_cast<i64>(rng() % 3) == 0 ? 0 : static_cast<i64>(rng() % tl);
      const i64 nl = tl - shift;
      const i64 tr =
          1 + static_cast<i64>(rng() % static_cast<std::uint64_t>(std::min(n, n + first - tl + 1)));
      const series a = make_series(nl, values::random, rng),
                   b = make_series(tr, values::random, rng);
      series shifted(static_cast<std::size_t>(shift), 0u);
      shifted.insert(shifted.end(), a.begin(), a.end());
      const series part = reference_window(shifted, b, first, count);
      for (i64 j = 0; j < count; ++j)
        want[static_cast<std::size_t>(j)] += part[static_cast<std::size_t>(j)];
      spectra[static_cast<std::size_t>(2 * p)].assign(a.data(), nl, shift, log_n,
                                                      spectrum::side::left, *kernels());
      spectra[static_cast<std::size_t>(2 * p + 1)].assign(b.data(), tr, 0, log_n,
                                                          spectrum::side::right, *kernels());
      what << ", pair " << p << ": left " << nl << " shifted " << shift << ", right " << tr;
    }
    for (const spectrum& x : spectra) list.push_back(&x);
    series got(static_cast<std::size_t>(count), 0xDEADBEEFu);
    window_of_sum(list.data(), pairs, first, count, got.data(), *kernels());
    ASSERT_TRUE(
        same(got, want,
             std::string(kernels()->name) + ", " + what.str() + ", seed " + std::to_string(seed)));
  }
}

// The inverse transform reads its window back from the far end of the cyclic
// row (coefficient t at (L - t) mod L): windows at both ends of the row, one
// coefficient and the whole row, where the full product is exactly L long, by
// the forced transform and by a sum of one product of spectra, each against
// the definition.
TEST_P(Product, WindowsAtTheEndsOfTheCyclicRow) {
  const std::uint64_t seed = 37;
  std::mt19937_64 rng(seed);
  for (int log_n = 0; log_n <= 13; ++log_n) {
    const i64 n = i64{1} << log_n;
    const i64 na = n / 2 + 1, nb = n - na + 1;  // na + nb - 1 = n
    const series a = make_series(na, values::random, rng), b = make_series(nb, values::random, rng);
    spectrum left, right;
    left.assign(a.data(), na, 0, log_n, spectrum::side::left, *kernels());
    right.assign(b.data(), nb, 0, log_n, spectrum::side::right, *kernels());
    const spectrum* pair[2] = {&left, &right};
    const std::pair<i64, i64> windows[] = {{0, 1},     {0, n},         {1, n - 1},
                                           {n - 1, 1}, {n / 2, n / 2}, {0, std::max<i64>(n / 2, 1)},
                                           {1, 1}};
    for (const auto& [first, count] : windows) {
      if (count < 1 || first + count > n) continue;
      const series want = reference_window(a, b, first, count);
      const std::string what =
          describe(kernels()->name, "transform", na, nb, first, count, values::random, seed);
      ASSERT_TRUE(same(compute(methods[3], a, b, first, count, kernels()), want, what));
      series got(static_cast<std::size_t>(count), 0xDEADBEEFu);
      window_of_sum(pair, 1, first, count, got.data(), *kernels());
      ASSERT_TRUE(same(got, want, what + " (sum of spectra)"));
    }
  }
}

// Past the transform's bound the factors are split; a low limit makes that happen
// on short inputs, windows anywhere in the product.
TEST_P(Product, TransformSplitBeyondItsLimit) {
  const std::uint64_t seed = 5;
  std::mt19937_64 rng(seed);
  for (int round = 0; round < 60; ++round) {
    const i64 na = static_cast<i64>(rng() % 300), nb = static_cast<i64>(rng() % 300);
    const i64 limit = 1 + static_cast<i64>(rng() % 70);
    const series a = make_series(na, values::random, rng), b = make_series(nb, values::random, rng);
    const i64 full = na + nb > 0 ? na + nb - 1 : 0;
    const i64 first = static_cast<i64>(rng() % static_cast<std::uint64_t>(full + 1));
    const i64 count = static_cast<i64>(rng() % static_cast<std::uint64_t>(full + 2));
    const series want = reference_window(a, b, first, count);
    ASSERT_TRUE(
        same(compute(methods[3], a, b, first, count, kernels(), limit), want,
             describe(kernels()->name, "transform", na, nb, first, count, values::random, seed) +
                 ", limit " + std::to_string(limit)));
  }
}

// Every coefficient of a product of all-0xFFFFFFFF series is the number of pairs
// (i, t - i) times (2^32 - 1)^2 = 1 mod 2^32: known without a reference, so long
// products are cheap to check. The middle coefficients are the largest integers
// the transform recombines (2^20 * (2^32 - 1)^2, about 2^84).
TEST_P(Product, LongAllOnesProducts) {
  const i64 na = i64{1} << 20, nb = (i64{1} << 20) - 5;
  const series a(static_cast<std::size_t>(na), 0xFFFFFFFFu),
      b(static_cast<std::size_t>(nb), 0xFFFFFFFFu);
  const auto pairs = [&](i64 t) {
    return static_cast<u32>(std::min(t, na - 1) - std::max<i64>(0, t - (nb - 1)) + 1);
  };
  const std::pair<i64, i64> windows[] = {{0, na}, {nb - 2000, 4000}, {na + nb - 10, 9}};
  for (const auto& [first, count] : windows) {
    series want(static_cast<std::size_t>(count));
    for (i64 j = 0; j < count; ++j) want[static_cast<std::size_t>(j)] = pairs(first + j);
    for (const method_case& m : {methods[0], methods[3]}) {
      ASSERT_TRUE(
          same(compute(m, a, b, first, count, kernels()), want,
               describe(kernels()->name, m.name, na, nb, first, count, values::all_ones, 0)));
    }
  }
}

// Long random products: transform against Karatsuba.
TEST_P(Product, LongRandomProductsTransformAgainstKaratsuba) {
  const std::uint64_t seed = 1234;
  std::mt19937_64 rng(seed);
  for (const i64 n : {i64{1} << 14, (i64{1} << 15) + 3}) {
    const series a = make_series(n, values::random, rng),
                 b = make_series(n - 7, values::random, rng);
    const std::pair<i64, i64> windows[] = {{0, n}, {0, 2 * n - 8}, {n / 2, n}};
    for (const auto& [first, count] : windows) {
      const series want = compute(methods[2], a, b, first, count, kernels());
      for (const method_case& m : {methods[0], methods[3]}) {
        ASSERT_TRUE(
            same(compute(m, a, b, first, count, kernels()), want,
                 describe(kernels()->name, m.name, n, n - 7, first, count, values::random, seed) +
                     " (against karatsuba)"));
      }
    }
  }
}

// out may be a or b.
TEST_P(Product, OutputOverAnInput) {
  const std::uint64_t seed = 99;
  std::mt19937_64 rng(seed);
  for (const i64 n : {1, 5, 40, 100, 1000, 3000}) {
    const series a = make_series(n, values::random, rng), b = make_series(n, values::random, rng);
    const series want = reference_window(a, b, 0, n);
    series x = a;
    multiply_truncated(x.data(), b.data(), n, x.data(), *kernels());
    ASSERT_TRUE(
        same(x, want,
             describe(kernels()->name, "truncated, out = a", n, n, 0, n, values::random, seed)));
    x = b;
    multiply_truncated(a.data(), x.data(), n, x.data(), *kernels());
    ASSERT_TRUE(
        same(x, want,
             describe(kernels()->name, "truncated, out = b", n, n, 0, n, values::random, seed)));
    // A window written over the upper part of a.
    x = a;
    const i64 first = n / 2;
    multiply_window(x.data(), n, b.data(), n, first, n - first, x.data() + first, *kernels());
    const series tail(x.begin() + first, x.end());
    ASSERT_TRUE(same(
        tail, reference_window(a, b, first, n - first),
        describe(kernels()->name, "window over a", n, n, first, n - first, values::random, seed)));
  }
}

// A factor multiplied by itself (one pointer, one length) takes the transform's
// square path: one forward transform per prime and a rescaling. Every method,
// lengths either side of the transform's power-of-two lengths, full, truncated
// and windowed, the window written over the factor too; a prefix of the same
// array (one pointer, two lengths) is not a square.
TEST_P(Product, SquaresMatchTheProductOfTwoCopies) {
  const std::uint64_t seed = 2024;
  std::mt19937_64 rng(seed);
  for (const values v : {values::random, values::all_ones}) {
    for (const i64 n : {1, 2, 31, 33, 257, 1000, 1025, 4096, 5000}) {
      const series a = make_series(n, v, rng), copy = a;
      const i64 full = 2 * n - 1;
      const struct { i64 first, count; } windows[] = {{0, full}, {0, n}, {n / 2, n}, {full - 1, 1}};
      for (const auto& w : windows) {
        const series want = reference_window(a, a, w.first, w.count);
        for (const method_case& m : methods) {
          if (m.karatsuba) continue;
          const series got = compute(m, a, copy, w.first, w.count, kernels());
          series out(static_cast<std::size_t>(w.count), 0xDEADBEEFu);
          if (m.automatic) {
            multiply_window(a.data(), n, a.data(), n, w.first, w.count, out.data(), *kernels());
          } else {
            multiply_window_by(m.method, a.data(), n, a.data(), n, w.first, w.count, out.data(),
                               *kernels());
          }
          const std::string what =
              describe(kernels()->name, m.name, n, n, w.first, w.count, v, seed) +
              ", one array twice";
          ASSERT_TRUE(same(got, want, what + " (two copies)"));
          ASSERT_TRUE(same(out, want, what));
        }
      }
      series x = a;
      multiply_truncated(x.data(), x.data(), n, x.data(), *kernels());
      ASSERT_TRUE(same(x, reference_window(a, a, 0, n),
                       describe(kernels()->name, "truncated, out = a = b", n, n, 0, n, v, seed)));
      const i64 shorter = (n + 1) / 2;
      series part(static_cast<std::size_t>(n + shorter - 1));
      multiply_window_by(product_method::transform, a.data(), n, a.data(), shorter, 0,
                         n + shorter - 1, part.data(), *kernels());
      const series prefix(a.begin(), a.begin() + shorter);
      ASSERT_TRUE(same(part, reference_window(a, prefix, 0, n + shorter - 1),
                       describe(kernels()->name, "transform, b a prefix of a", n, shorter, 0,
                                n + shorter - 1, v, seed)));
    }
  }
}

// One factor, many products, with and without its cached transform.
TEST_P(Product, FixedFactorMatchesReference) {
  const std::uint64_t seed = 31337;
  std::mt19937_64 rng(seed);
  for (const auto& [nb, max_na] : {std::pair<i64, i64>{0, 10},
                                   {10, 0},
                                   {20, 30},
                                   {100, 100},
                                   {800, 800},
                                   {1000, 1500},
                                   {2049, 2048}}) {
    const series b = make_series(nb, values::random, rng);
    fixed_factor f(b.data(), nb, max_na, *kernels());
    for (int round = 0; round < 4; ++round) {
      const i64 na =
          round == 0 ? max_na : static_cast<i64>(rng() % static_cast<std::uint64_t>(max_na + 1));
      const series a = make_series(na, round == 1 ? values::all_ones : values::random, rng);
      const i64 full = na + nb > 0 ? na + nb - 1 : 0;
      const i64 first =
          round == 3 ? static_cast<i64>(rng() % static_cast<std::uint64_t>(full + 1)) : 0;
      const i64 count = round == 2 ? na : full - first + 2;
      series got(static_cast<std::size_t>(count), 0xDEADBEEFu);
      f.multiply_window(a.data(), na, first, count, got.data());
      ASSERT_TRUE(same(got, reference_window(a, b, first, count),
                       describe(kernels()->name, f.uses_transform() ? "fixed, transform" : "fixed",
                                na, nb, first, count, values::random, seed)));
    }
    if (max_na == nb) {  // in place, as the engine uses it
      series x = make_series(nb, values::random, rng);
      const series want = reference_window(x, b, 0, nb);
      f.multiply_truncated(x.data(), nb, x.data());
      ASSERT_TRUE(
          same(x, want,
               describe(kernels()->name, "fixed, in place", nb, nb, 0, nb, values::random, seed)));
    }
  }
}

// The loops written out from their definitions in series_kernels.h, with none
// of the tricks of the kernel sets: the reference each set is checked against,
// the scalar one included.
namespace by_definition {

u32 mont_mul(u32 x, u32 y, const ntt_prime& q) {
  // x * y / 2^32 mod p, through the inverse of 2^32 modulo the prime p.
  const std::uint64_t p = q.p;
  std::uint64_t inverse = 1, power = (std::uint64_t{1} << 32) % p;
  for (std::uint64_t e = p - 2; e != 0; e >>= 1, power = power * power % p)
    if (e & 1) inverse = inverse * power % p;
  return static_cast<u32>(x % p * (y % p) % p * inverse % p);
}

void axpy(u32* out, const u32* b, i64 n, u32 c) {
  for (i64 i = 0; i < n; ++i) out[i] += c * b[i];
}

void mul_add(u32* out, const u32* a, const u32* b, i64 n) {
  for (i64 i = 0; i < n; ++i) out[i] += a[i] * b[i];
}

void short_conv(u32* out, const u32* q, int taps, const u32* r, i64 n) {
  for (i64 j = 0; j < n; ++j) {
    u32 sum = 0;
    for (int t = 0; t < taps; ++t) sum += q[t] * r[j + taps - 1 - t];
    out[j] = sum;
  }
}

void varying_conv(const u32* c, i64 stride, const u32* r, i64 n, u32* same, u32* next) {
  for (i64 j = 0; j < n; ++j) {
    same[j] = next[j] = 0;
    for (i64 t = 0; t < 32; ++t) {
      same[j] += c[t * stride + j] * r[j + 31 - t];
      next[j] += c[t * stride + j] * r[j + 32 - t];
    }
  }
}

u32 dot_reversed(const u32* a, const u32* b_last, i64 n) {
  u32 sum = 0;
  for (i64 i = 0; i < n; ++i) sum += a[i] * b_last[-i];
  return sum;
}

void window_dots(const u32* a, i64 n, const u32* b, i64 count, u32* out) {
  for (i64 j = 0; j < count; ++j)
    for (i64 i = 0; i < n; ++i) out[j] += a[i] * b[n - 1 - i + j];
}

void window_dots_by_two(const u32* a, i64 n, const u32* b, i64 count, u32* out) {
  for (i64 j = 0; j < count; ++j)
    for (i64 i = 0; i < n; ++i) out[j] += a[i] * b[2 * (n - 1 - i) + j];
}

void mul_const(u32* dst, const u32* src, i64 n, u32 c, const ntt_prime& q) {
  for (i64 i = 0; i < n; ++i) dst[i] = mont_mul(src[i], c, q);
}

void pointwise(u32* x, const u32* y, i64 n, const ntt_prime& q) {
  for (i64 i = 0; i < n; ++i) x[i] = mont_mul(x[i], y[i], q);
}

void pointwise_add(u32* acc, const u32* x, const u32* y, i64 n, const ntt_prime& q) {
  for (i64 i = 0; i < n; ++i)
    acc[i] = static_cast<u32>((std::uint64_t{acc[i]} + mont_mul(x[i], y[i], q)) % q.p);
}

// The transforms and the recombination are checked through the whole products
// above.
const series_kernels loops = {.name = "by definition",
                              .axpy = axpy,
                              .mul_add = mul_add,
                              .short_conv = short_conv,
                              .varying_conv = varying_conv,
                              .dot_reversed = dot_reversed,
                              .window_dots = window_dots,
                              .window_dots_by_two = window_dots_by_two,
                              .mul_const = mul_const,
                              .forward = nullptr,
                              .inverse = nullptr,
                              .pointwise = pointwise,
                              .pointwise_add = pointwise_add,
                              .crt = nullptr,
                              .transform_unit = 0};

}  // namespace by_definition

// Each set's loops against their definitions, lengths across the vector widths.
TEST_P(Product, LoopsMatchTheirDefinitions) {
  const series_kernels& k = *kernels();
  const series_kernels& s = by_definition::loops;
  std::mt19937_64 rng(4242);
  const ntt_prime q{2013265921u, 2281701377u, 1172168163u, 31, 27};
  for (i64 n = 0; n <= 70; ++n) {
    const series a = make_series(n, values::random, rng), b = make_series(n, values::random, rng);
    series x = make_series(n, values::random, rng), y = x;
    const u32 c = static_cast<u32>(rng());
    k.axpy(x.data(), b.data(), n, c);
    s.axpy(y.data(), b.data(), n, c);
    ASSERT_EQ(x, y) << "axpy, kernels " << k.name << ", n " << n;
    k.mul_add(x.data(), a.data(), b.data(), n);
    s.mul_add(y.data(), a.data(), b.data(), n);
    ASSERT_EQ(x, y) << "mul_add, kernels " << k.name << ", n " << n;
    // Short convolutions read n + 31 values; coefficients for each output.
    const series in = make_series(n + 31, values::random, rng);
    const series coef = make_series(32 * (n + 1), values::random, rng);
    for (int taps : {1, 2, 17, 31, 32}) {
      k.short_conv(x.data(), coef.data(), taps, in.data(), n);
      s.short_conv(y.data(), coef.data(), taps, in.data(), n);
      ASSERT_EQ(x, y) << "short_conv, kernels " << k.name << ", n " << n << ", taps " << taps;
    }
    {
      const series wide = make_series(n + 32, values::random, rng);
      series got[2], want[2];
      for (auto* v : {got, want})
        for (int i = 0; i < 2; ++i) v[i].assign(static_cast<std::size_t>(n), 7u);
      k.varying_conv(coef.data(), n + 1, wide.data(), n, got[0].data(), got[1].data());
      s.varying_conv(coef.data(), n + 1, wide.data(), n, want[0].data(), want[1].data());
      for (int i = 0; i < 2; ++i)
        ASSERT_EQ(got[i], want[i])
            << "varying_conv sum " << i << ", kernels " << k.name << ", n " << n;
    }
    // b exactly as long as the window reads (the last vector of a window that
    // ends inside one is read masked only where it would pass b's end).
    // Every count to 70: each tail width of 8 and 16 lanes, blocks of 48 and 64
    // outputs and one past; then two blocks of 64.
    std::vector<i64> counts;
    for (i64 count = 0; count <= 70; ++count) counts.push_back(count);
    for (const i64 count : {127, 128, 129}) counts.push_back(count);
    for (const i64 count : counts) {
      const series wide = make_series(std::max<i64>(0, n - 1 + count), values::random, rng);
      series got(static_cast<std::size_t>(count), 5u), want = got;
      k.window_dots(a.data(), n, wide.data(), count, got.data());
      s.window_dots(a.data(), n, wide.data(), count, want.data());
      ASSERT_EQ(got, want) << "window_dots, kernels " << k.name << ", n " << n << ", count "
                           << count;
      const series wider = make_series(std::max<i64>(0, 2 * (n - 1) + count), values::random, rng);
      series got2(static_cast<std::size_t>(count), 5u), want2 = got2;
      k.window_dots_by_two(a.data(), n, wider.data(), count, got2.data());
      s.window_dots_by_two(a.data(), n, wider.data(), count, want2.data());
      ASSERT_EQ(got2, want2) << "window_dots_by_two, kernels " << k.name << ", n " << n
                             << ", count " << count;
    }
    if (n > 0) {
      ASSERT_EQ(k.dot_reversed(a.data(), b.data() + n - 1, n),
                s.dot_reversed(a.data(), b.data() + n - 1, n))
          << "dot_reversed, kernels " << k.name << ", n " << n;
    }
    const u32 m = static_cast<u32>(rng() % q.p);
    k.mul_const(x.data(), a.data(), n, m, q);
    s.mul_const(y.data(), a.data(), n, m, q);
    ASSERT_EQ(x, y) << "mul_const, kernels " << k.name << ", n " << n;
    series r(static_cast<std::size_t>(n)), t(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < r.size(); ++i) {
      r[i] = static_cast<u32>(rng() % q.p);
      t[i] = static_cast<u32>(rng() % q.p);
    }
    x = r;
    y = r;
    k.pointwise(x.data(), t.data(), n, q);
    s.pointwise(y.data(), t.data(), n, q);
    ASSERT_EQ(x, y) << "pointwise, kernels " << k.name << ", n " << n;
    k.pointwise_add(x.data(), r.data(), t.data(), n, q);
    s.pointwise_add(y.data(), r.data(), t.data(), n, q);
    ASSERT_EQ(x, y) << "pointwise_add, kernels " << k.name << ", n " << n;
  }
}

// The windows of dot products on long factors, b exactly as long as the window
// reads: lengths either side of the groups of values of i the vector loops take
// together (32 to 192) and of the chunks they take a in (the tuning file's
// window_chunk, and its multiples of those groups below it), counts across
// their output blocks (8, 16, 48 and 64 outputs).
TEST_P(Product, WindowsOfLongFactorsMatchTheirDefinitions) {
  const series_kernels& k = *kernels();
  const series_kernels& s = by_definition::loops;
  std::mt19937_64 rng(777);
  const i64 chunk = tuning::window_chunk;
  std::vector<i64> lengths = {31,  32,  33,  47,   48,   49,   63,   64,   65,   95,   96,   97,
                              191, 192, 193, 1919, 1920, 1921, 2015, 2016, 2017, 3841, 12345};
  for (const i64 n : {chunk - 1, chunk, chunk + 1, 2 * chunk + 1}) lengths.push_back(n);
  for (const i64 n : lengths) {
    const series a = make_series(n, values::random, rng);
    for (const i64 count : {1, 8, 9, 16, 17, 47, 48, 49, 63, 64, 65, 113, 128, 200}) {
      for (const int stride : {1, 2}) {
        const series b = make_series(stride * (n - 1) + count, values::random, rng);
        series got = make_series(count, values::random, rng), want = got;
        if (stride == 1) {
          k.window_dots(a.data(), n, b.data(), count, got.data());
          s.window_dots(a.data(), n, b.data(), count, want.data());
        } else {
          k.window_dots_by_two(a.data(), n, b.data(), count, got.data());
          s.window_dots_by_two(a.data(), n, b.data(), count, want.data());
        }
        ASSERT_EQ(got, want) << (stride == 1 ? "window_dots" : "window_dots_by_two") << ", kernels "
                             << k.name << ", n " << n << ", count " << count;
      }
    }
  }
}

// The bound the header states: floor(p0 p1 p2 / (2^32 - 1)^2), exactly.
// Windows either side of where a product is made from shorter transforms to
// bound its memory (at most 3/4 of 2^23 coefficients: pieces of length 2^23; a
// longer window: one transform of 2^24): all-ones factors, whose coefficients
// are known, long enough to need 2^24 (the largest square a count of 10^7 asks
// for); the best kernel set only, the split being the same for every set.
TEST(ProductMemory, WindowsEitherSideOfTheSplitForMemory) {
  const i64 na = 4'500'000, nb = 4'499'997;
  const series a(static_cast<std::size_t>(na), 0xFFFFFFFFu),
      b(static_cast<std::size_t>(nb), 0xFFFFFFFFu);
  const auto pairs = [&](i64 t) {
    return static_cast<u32>(std::min(t, na - 1) - std::max<i64>(0, t - (nb - 1)) + 1);
  };
  const i64 split_max = 3 * (i64{1} << 21);
  const std::pair<i64, i64> windows[] = {{0, split_max}, {0, split_max + 1}, {na - 3, 7}};
  for (const auto& [first, count] : windows) {
    series got(static_cast<std::size_t>(count));
    multiply_window_by(product_method::transform, a.data(), na, b.data(), nb, first, count,
                       got.data(), *best_kernel_set().series);
    for (i64 j = 0; j < count; ++j) {
      ASSERT_EQ(got[static_cast<std::size_t>(j)], pairs(first + j))
          << na << " x " << nb << " all ones, window first " << first << " count " << count
          << ", coefficient " << first + j;
    }
  }
}

TEST(ProductBound, TransformMaxShorterIsTheLargestExactLength) {
  const mpz_class p = mpz_class(2013265921u) * 1811939329u * 2113929217u;
  const mpz_class top = mpz_class(0xFFFFFFFFu) * 0xFFFFFFFFu;
  const mpz_class n = mpz_class(static_cast<unsigned long>(transform_max_shorter));
  EXPECT_LT(n * top, p);
  EXPECT_GE((n + 1) * top, p);
}

INSTANTIATE_TEST_SUITE_P(Sets, Product, testing::every_set(), testing::set_name);

}  // namespace
}  // namespace pathcount
