// The modulo-2^32 binomial arithmetic and the closed forms built on it, against
// exact big integers.
#include "series/binomial.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "kernels/kernels.h"
#include "series/free_paths.h"

namespace pathcount {
namespace {

// The series loops of every kernel set this CPU runs (the scalar ones among them).
std::vector<const series_kernels*> supported_series() {
  std::vector<const series_kernels*> v;
  for (const kernel_set* const* k = supported_kernel_sets(); *k; ++k) v.push_back((*k)->series);
  return v;
}

std::uint32_t low32(const mpz_class& v) {
  mpz_class r = v % (mpz_class(1) << 32);
  if (r < 0) r += mpz_class(1) << 32;
  return static_cast<std::uint32_t>(r.get_ui());
}

mpz_class binom(std::int64_t n, std::int64_t k) {
  if (k < 0 || n < k) return 0;
  mpz_class r;
  mpz_bin_uiui(r.get_mpz_t(), static_cast<unsigned long>(n), static_cast<unsigned long>(k));
  return r;
}

// Bases near powers of two, so that the power of two in C(base + j, j) climbs
// to 32 and past it, and then falls back as j goes on.
const std::vector<std::int64_t> bases = {-1,
                                         0,
                                         1,
                                         2,
                                         31,
                                         32,
                                         33,
                                         1000,
                                         (1LL << 31) - 1,
                                         1LL << 31,
                                         (1LL << 32) - 40,
                                         1LL << 32,
                                         (1LL << 33) + 7,
                                         4294967295LL * 3};

TEST(Binomial, InverseOdd) {
  std::mt19937 rng(7);
  for (int i = 0; i < 10000; ++i) {
    const std::uint32_t a = rng() | 1u;
    EXPECT_EQ(a * inverse_odd(a), 1u) << a;
  }
  EXPECT_EQ(inverse_odd(0xffffffffu), 0xffffffffu);
}

TEST(Binomial, RowsMatchExactValues) {
  constexpr std::int64_t count = 300;
  const binomial_rows rows(count);
  std::vector<std::uint32_t> out(count);
  int reached_32 = 0;
  for (std::int64_t base : bases) {
    rows.fill(base, count, out.data());
    for (std::int64_t j = 0; j < count; ++j) {
      const mpz_class exact = base < 0 ? mpz_class(j == 0 ? 1 : 0) : binom(base + j, j);
      ASSERT_EQ(out[static_cast<std::size_t>(j)], low32(exact))
          << "C(" << base + j << ", " << j << ")";
      if (exact != 0 && mpz_scan1(exact.get_mpz_t(), 0) >= 32) ++reached_32;
    }
  }
  EXPECT_GT(reached_32, 0);  // the fixture does reach coefficients divisible by 2^32
}

TEST(Binomial, SingleValuesMatchExactValues) {
  std::mt19937_64 rng(11);
  // Exact values stay affordable while min(k, n - k) is modest.
  std::vector<std::pair<std::int64_t, std::int64_t>> nk = {{0, 0},
                                                           {1, 0},
                                                           {1, 1},
                                                           {5, 2},
                                                           {5, 6},
                                                           {5, -1},
                                                           {64, 32},
                                                           {(1LL << 32) - 1, 1 << 12},
                                                           {1LL << 32, (1LL << 32) - 77},
                                                           {(1LL << 33) + 5, 12345},
                                                           {(1LL << 61) + 3, 999}};
  for (int i = 0; i < 300; ++i) {
    const std::int64_t n = static_cast<std::int64_t>(rng() >> (rng() % 50 + 14));
    const std::int64_t k = static_cast<std::int64_t>(
        rng() % static_cast<std::uint64_t>(std::min<std::int64_t>(n, 3000) + 1));
    nk.push_back({n, rng() % 2 ? k : n - k});
  }
  // Small n exhaustively, where the powers of two come and go fastest.
  for (std::int64_t n = 0; n <= 70; ++n)
    for (std::int64_t k = 0; k <= n; ++k) nk.push_back({n, k});
  for (auto [n, k] : nk)
    ASSERT_EQ(binomial(n, k), low32(binom(n, k))) << "C(" << n << ", " << k << ")";
}

// Where exact values are out of reach: the logarithmic-time value against the
// row built up one factor at a time, for huge n and k alike.
TEST(Binomial, SingleValuesMatchRowsForHugeArguments) {
  constexpr std::int64_t count = 5000;
  const binomial_rows rows(count);
  std::vector<std::uint32_t> out(count);
  for (std::int64_t base : {(1LL << 31) - 3, 1LL << 32, 3000000000LL, (1LL << 40) + 12345}) {
    rows.fill(base, count, out.data());
    for (std::int64_t j = 0; j < count; j += 7) {
      ASSERT_EQ(binomial(base + j, j), out[static_cast<std::size_t>(j)])
          << "C(" << base + j << ", " << j << ")";
      ASSERT_EQ(binomial(base + j, base), out[static_cast<std::size_t>(j)])
          << "C(" << base + j << ", " << base << ")";
    }
  }
}

// The rows of (1 + z)^n against GMP: small n past their last term (zeros after
// C(n, n)), and n about 2^31 to 2^33, where the periodic closed form takes them.
TEST(Binomial, PowerRowsMatchGmp) {
  constexpr std::int64_t count = 3000;
  const binomial_rows rows(count);
  std::vector<std::uint32_t> out(count, 12345u);
  for (const std::int64_t n : {0LL, 1LL, 2LL, 31LL, 64LL, 2999LL, 3000LL, (1LL << 31) - 1,
                               1LL << 31, (1LL << 32) + 1, 6000000001LL}) {
    rows.fill_power(n, count, out.data());
    for (std::int64_t j = 0; j < count; j += (n > 3000 ? 13 : 1)) {
      ASSERT_EQ(out[static_cast<std::size_t>(j)], j > n ? 0u : low32(binom(n, j)))
          << "C(" << n << ", " << j << ")";
    }
  }
}

// (1 + z)^d (1 - z)^-h, truncated, against the exact convolution of binomials.
TEST(Binomial, FullRowsSeriesMatchesExactConvolution) {
  constexpr std::int64_t w = 70;
  const binomial_rows rows(w);
  std::vector<std::uint32_t> g(w), scratch(w + 31);
  const std::vector<std::pair<std::int64_t, std::int64_t>> hd = {{0, 0},
                                                                 {1, 0},
                                                                 {1, 1},
                                                                 {2, 1},
                                                                 {5, 2},
                                                                 {31, 16},
                                                                 {32, 16},
                                                                 {33, 17},
                                                                 {64, 32},
                                                                 {65, 33},
                                                                 {100, 50},
                                                                 {2147483647, 1073741824},
                                                                 {2147483648LL, 1073741824},
                                                                 {4294967294LL, 2147483647}};
  for (auto [h, d] : hd) {
    for (const series_kernels* series : supported_series()) {
      full_rows_series(h, d, w, rows, g.data(), scratch.data(), *series);
      for (std::int64_t j = 0; j < w; ++j) {
        mpz_class exact = 0;
        for (std::int64_t i = 0; i <= std::min(d, j); ++i) {
          exact +=
              binom(d, i) * (h == 0 ? mpz_class(j - i == 0 ? 1 : 0) : binom(h - 1 + j - i, j - i));
        }
        ASSERT_EQ(g[static_cast<std::size_t>(j)], low32(exact))
            << "h " << h << " d " << d << " j " << j << " kernels " << series->name;
      }
    }
  }
}

// Free paths from (0, y) to (dx, y + dy) against GMP: [z^dx] (1 + z)^d
// (1 - z)^-(dy + 1) = sum over i of C(d, i) C(dx - i + dy, dy), d the odd rows
// among the dy crossed. Small boxes whole (d below and past 32, where the powers
// of (1 - z) start to vanish), then wide and tall ones far past 2^32.
TEST(Binomial, FreePathsMatchGmp) {
  std::vector<std::pair<std::int64_t, std::int64_t>> boxes;
  for (std::int64_t dx = 0; dx <= 12; ++dx)
    for (std::int64_t dy = 0; dy <= 90; ++dy) boxes.push_back({dx, dy});
  for (std::int64_t dx : {1000LL, 4294967296LL, 30000000000LL})
    for (std::int64_t dy : {0, 1, 2, 7, 63, 64, 65}) boxes.push_back({dx, dy});
  for (std::int64_t dy : {100LL, 4294967295LL, 50000000000LL})
    for (std::int64_t dx : {0, 1, 2, 5}) boxes.push_back({dx, dy});
  for (auto [dx, dy] : boxes) {
    for (const bool y_odd : {false, true}) {
      const std::int64_t d = y_odd ? (dy + 1) / 2 : dy / 2;
      mpz_class exact = 0;
      for (std::int64_t i = 0; i <= std::min(d, dx); ++i)
        exact += binom(d, i) * binom(dx - i + dy, std::min(dy, dx - i));
      ASSERT_EQ(free_paths(dx, dy, y_odd), low32(exact))
          << "dx " << dx << " dy " << dy << " y odd " << y_odd;
    }
  }
}

// The far-side block kernel against paths into (c, y + k) less those whose last
// step is an up step: free_paths(t, k) - free_paths(t, k - 1), both from row y.
TEST(Binomial, EnteringColumnsKernelMatchesFreePaths) {
  for (std::int64_t n : {0, 1, 2, 3, 31, 32, 33, 64, 65, 70, 131}) {
    const binomial_rows rows(n / 2 + 34);
    const one_plus_z_table table(n / 2 + 1);
    std::vector<std::uint32_t> even(static_cast<std::size_t>(n)), odd(even.size()),
        scratch(2 * even.size() + 70);
    for (std::int64_t t : {1, 2, 3, 32, 1000, 2147483647}) {
      for (const series_kernels* series : supported_series()) {
        entering_columns_kernel(t, n, rows, table, even.data(), odd.data(), scratch.data(),
                                *series);
        for (std::int64_t k = 0; k < n; ++k) {
          for (const bool y_odd : {false, true}) {
            const std::uint32_t expected =
                free_paths(t, k, y_odd) - (k > 0 ? free_paths(t, k - 1, y_odd) : 0u);
            ASSERT_EQ((y_odd ? odd : even)[static_cast<std::size_t>(k)], expected)
                << "t " << t << " n " << n << " k " << k << " y odd " << y_odd << " kernels "
                << series->name;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace pathcount
