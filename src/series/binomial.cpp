// C(base + j, j) = C(base + j - 1, j - 1) * (base + j) / j, carried as 2^v times
// an odd residue: multiply by the odd part of the numerator, by the inverse of
// the odd part of the denominator, and move their powers of two into v.
#include "series/binomial.h"

#include <algorithm>
#include <bit>
#include <cassert>

namespace pathcount {

std::uint32_t inverse_odd(std::uint32_t a) {
  // Newton's iteration doubles the correct low bits: 3a ^ 2 is right to five
  // bits (a * (3a ^ 2) == 1 mod 32 for odd a), so three steps give 40.
  std::uint32_t x = (3u * a) ^ 2u;
  for (int i = 0; i < 3; ++i) x *= 2u - a * x;
  return x;
}

void two_adic::multiply(std::uint64_t k) {
  assert(k != 0);
  const int t = std::countr_zero(k);
  twos += t;
  odd *= static_cast<std::uint32_t>(k >> t);
}

void two_adic::divide(std::uint64_t k) {
  assert(k != 0);
  const int t = std::countr_zero(k);
  divide(inverse_odd(static_cast<std::uint32_t>(k >> t)), t);
}

std::uint32_t two_adic::value() const {
  assert(twos >= 0);
  return twos >= 32 ? 0u : odd << twos;
}

binomial_rows::binomial_rows(std::int64_t max_count)
    : inverse_(static_cast<std::size_t>(max_count > 1 ? max_count : 1)), twos_(inverse_.size()) {
  // An even j has the odd part of j / 2, one more two: only odd j are inverted.
  for (std::size_t j = 1; j < inverse_.size(); ++j) {
    if (j % 2 == 0) {
      inverse_[j] = inverse_[j / 2];
      twos_[j] = static_cast<std::uint8_t>(twos_[j / 2] + 1);
    } else {
      inverse_[j] = inverse_odd(static_cast<std::uint32_t>(j));
    }
  }
}

void binomial_rows::fill(std::int64_t base, std::int64_t count, std::uint32_t* out) const {
  if (count <= 0) return;
  out[0] = 1;
  if (base < 0) {
    for (std::int64_t j = 1; j < count; ++j) out[j] = 0;
    return;
  }
  // C(base + j, j) = C(base + j - 1, j - 1) * (base + j) / j. The ratio's odd part
  // and power of two come off the running product's dependency chain, which is
  // then one multiply and one add per term.
  std::uint32_t odd = 1;
  std::int64_t twos = 0;
  for (std::int64_t j = 1; j < count; ++j) {
    const auto uj = static_cast<std::size_t>(j);
    const auto n = static_cast<std::uint64_t>(base + j);  // >= 1
    const int t = std::countr_zero(n);
    odd *= static_cast<std::uint32_t>(n >> t) * inverse_[uj];
    twos += t - twos_[uj];
    assert(twos >= 0);
    out[j] = twos >= 32 ? 0u : odd << twos;
  }
}

void binomial_rows::fill_power(std::int64_t n, std::int64_t count, std::uint32_t* out) const {
  if (count <= 0) return;
  out[0] = 1;
  // C(n, j) = C(n, j - 1) * (n - j + 1) / j, the same way; zero from j = n + 1.
  const std::int64_t nonzero = std::min(count, n + 1);
  std::uint32_t odd = 1;
  std::int64_t twos = 0;
  for (std::int64_t j = 1; j < nonzero; ++j) {
    const auto uj = static_cast<std::size_t>(j);
    const auto m = static_cast<std::uint64_t>(n - j + 1);  // >= 1
    const int t = std::countr_zero(m);
    odd *= static_cast<std::uint32_t>(m >> t) * inverse_[uj];
    twos += t - twos_[uj];
    assert(twos >= 0);
    out[j] = twos >= 32 ? 0u : odd << twos;
  }
  for (std::int64_t j = std::max<std::int64_t>(nonzero, 1); j < count; ++j) out[j] = 0;
}

namespace {

// Polynomials in s of degree below 32 with coefficients modulo 2^32. The product
// of odd numbers g_L(s) = prod_{i<L} (2s + 2i + 1) has 2^j dividing its s^j
// coefficient, so dropping degrees 32 and up loses nothing modulo 2^32.
using odd_poly = std::array<std::uint32_t, 32>;

odd_poly multiply(const odd_poly& a, const odd_poly& b) {
  odd_poly r{};
  for (int i = 0; i < 32; ++i) {
    if (a[i] == 0) continue;
    for (int j = 0; i + j < 32; ++j) r[i + j] += a[i] * b[j];
  }
  return r;
}

// p(s + t).
odd_poly shift(const odd_poly& p, std::uint64_t t) {
  static const auto pascal = [] {
    std::array<std::array<std::uint32_t, 32>, 32> c{};
    for (int k = 0; k < 32; ++k) {
      c[k][0] = 1;
      for (int j = 1; j <= k; ++j) c[k][j] = c[k - 1][j - 1] + (j < k ? c[k - 1][j] : 0u);
    }
    return c;
  }();
  std::array<std::uint32_t, 32> power{};  // t^e
  power[0] = 1;
  for (int e = 1; e < 32; ++e) power[e] = power[e - 1] * static_cast<std::uint32_t>(t);
  odd_poly r{};
  for (int k = 0; k < 32; ++k) {
    if (p[k] == 0) continue;
    for (int j = 0; j <= k; ++j) r[j] += p[k] * pascal[k][j] * power[k - j];
  }
  return r;
}

// The odd part of n! modulo 2^32: n! = 2^(n - popcount n) * prod_j oddprod(n >> j),
// oddprod(x) the product of the odd numbers up to x, which is g_L(0) with
// L = (x >> 1) + (x & 1). Building g for the prefixes P = n >> (j + 1) of n from
// the top bit down, g_2P(s) = g_P(s) g_P(s + P), yields every factor on the way.
std::uint32_t odd_factorial(std::uint64_t n) {
  odd_poly g{};
  g[0] = 1;  // g_0
  std::uint64_t prefix = 0;
  std::uint32_t result = 1;
  for (int j = 63; j >= 0; --j) {
    // Here prefix == n >> (j + 1): multiply in oddprod(n >> j).
    const bool bit = ((n >> j) & 1) != 0;
    if (prefix != 0 || bit) {
      result *= g[0] * (bit ? static_cast<std::uint32_t>(2 * prefix + 1) : 1u);
    }
    if (j == 0) break;
    // g_prefix -> g_(2 prefix + bit)
    if (prefix != 0) g = multiply(g, shift(g, prefix));
    prefix *= 2;
    if (bit) {
      odd_poly factor{};  // 2s + 2 prefix + 1
      factor[0] = static_cast<std::uint32_t>(2 * prefix + 1);
      factor[1] = 2;
      g = multiply(g, factor);
      prefix += 1;
    }
  }
  return result;
}

std::int64_t twos_in_factorial(std::uint64_t n) {
  return static_cast<std::int64_t>(n) - std::popcount(n);
}

}  // namespace

two_adic binomial_two_adic(std::int64_t n, std::int64_t k) {
  assert(0 <= k && k <= n && n < (std::int64_t{1} << 62));
  const auto un = static_cast<std::uint64_t>(n), uk = static_cast<std::uint64_t>(k);
  return {odd_factorial(un) * inverse_odd(odd_factorial(uk) * odd_factorial(un - uk)),
          twos_in_factorial(un) - twos_in_factorial(uk) - twos_in_factorial(un - uk)};
}

std::uint32_t binomial(std::int64_t n, std::int64_t k) {
  assert(n < (std::int64_t{1} << 62));
  if (k < 0 || n < k) return 0;
  const auto un = static_cast<std::uint64_t>(n), uk = static_cast<std::uint64_t>(k);
  // A power of two past 31 needs no odd part.
  if (twos_in_factorial(un) - twos_in_factorial(uk) - twos_in_factorial(un - uk) >= 32) return 0;
  return binomial_two_adic(n, k).value();
}

one_plus_z_power::one_plus_z_power(std::int64_t d) {
  // (1 + z)^d = sum_i C(d, i) 2^(d - i) (-1)^i (1 - z)^i; keep d - i < 32.
  const std::int64_t k_max = d < 31 ? d : 31;  // k = d - i
  first = d - k_max;
  terms = static_cast<int>(k_max + 1);
  coefficient.fill(0u);
  // The divisors are 1..31 whatever d is: their odd parts' inverses once.
  static const auto small_inverse = [] {
    std::array<std::uint32_t, 32> inv{};
    for (std::uint32_t k = 1; k < 32; ++k) inv[k] = inverse_odd(k >> std::countr_zero(k));
    return inv;
  }();
  two_adic c;  // C(d, k), built up in k
  for (std::int64_t k = 0; k <= k_max; ++k) {
    if (k > 0) {
      c.multiply(static_cast<std::uint64_t>(d - k + 1));
      c.divide(small_inverse[static_cast<std::size_t>(k)],
               std::countr_zero(static_cast<std::uint64_t>(k)));
    }
    const std::int64_t i = d - k;
    std::uint32_t term = c.value() << k;  // k <= 31
    if (i % 2 != 0) term = 0u - term;
    coefficient[static_cast<std::size_t>(i - first)] = term;
  }
}

}  // namespace pathcount
