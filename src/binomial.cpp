// C(base + j, j) = C(base + j - 1, j - 1) * (base + j) / j, carried as 2^v times
// an odd residue: multiply by the odd part of the numerator, by the inverse of
// the odd part of the denominator, and move their powers of two into v.
#include "binomial.h"

#include <bit>

namespace pathcount {

std::uint32_t inverse_odd(std::uint32_t a) {
  // Newton's iteration doubles the correct low bits: a*a == 1 mod 8 to start.
  std::uint32_t x = a;
  for (int i = 0; i < 4; ++i) x *= 2u - a * x;
  return x;
}

namespace {

struct two_adic {
  std::uint32_t odd = 1;
  std::int64_t twos = 0;

  void multiply(std::uint64_t k) {
    const int t = std::countr_zero(k);
    twos += t;
    odd *= static_cast<std::uint32_t>(k >> t);
  }
  void divide(std::uint64_t k) {
    const int t = std::countr_zero(k);
    twos -= t;
    odd *= inverse_odd(static_cast<std::uint32_t>(k >> t));
  }
  std::uint32_t value() const { return twos >= 32 ? 0u : odd << twos; }
};

}  // namespace

binomial_rows::binomial_rows(std::int64_t max_count)
    : inverse_(static_cast<std::size_t>(max_count > 1 ? max_count : 1)),
      twos_(inverse_.size()) {
  for (std::size_t j = 1; j < inverse_.size(); ++j) {
    const int t = std::countr_zero(j);
    twos_[j] = static_cast<std::uint8_t>(t);
    inverse_[j] = inverse_odd(static_cast<std::uint32_t>(j >> t));
  }
}

void binomial_rows::fill(std::int64_t base, std::int64_t count, std::uint32_t* out) const {
  if (count <= 0) return;
  out[0] = 1;
  if (base < 0) {
    for (std::int64_t j = 1; j < count; ++j) out[j] = 0;
    return;
  }
  std::uint32_t odd = 1;
  std::int64_t twos = 0;
  for (std::int64_t j = 1; j < count; ++j) {
    const auto k = static_cast<std::uint64_t>(base + j);
    const int t = std::countr_zero(k);
    const auto uj = static_cast<std::size_t>(j);
    twos += t - twos_[uj];
    odd *= static_cast<std::uint32_t>(k >> t) * inverse_[uj];
    out[j] = twos >= 32 ? 0u : odd << twos;
  }
}

one_plus_z_power::one_plus_z_power(std::int64_t d) {
  // (1 + z)^d = sum_i C(d, i) 2^(d - i) (-1)^i (1 - z)^i; keep d - i < 32.
  const std::int64_t k_max = d < 31 ? d : 31;  // k = d - i
  first = d - k_max;
  terms = static_cast<int>(k_max + 1);
  coefficient.fill(0u);
  two_adic c;  // C(d, k), built up in k
  for (std::int64_t k = 0; k <= k_max; ++k) {
    if (k > 0) {
      c.multiply(static_cast<std::uint64_t>(d - k + 1));
      c.divide(static_cast<std::uint64_t>(k));
    }
    const std::int64_t i = d - k;
    std::uint32_t term = c.value() << k;  // k <= 31
    if (i % 2 != 0) term = 0u - term;
    coefficient[static_cast<std::size_t>(i - first)] = term;
  }
}

}  // namespace pathcount
