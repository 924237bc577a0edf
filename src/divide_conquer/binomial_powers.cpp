#include "divide_conquer/binomial_powers.h"

#include <bit>
#include <cassert>

#include "series/binomial.h"

namespace pathcount {

void one_plus_z_row(std::int64_t n, std::uint32_t* out) {
  assert(n >= 0);
  out[0] = 1;
  // C(n, k) = C(n, k - 1) (n - k + 1) / k: the odd parts multiply (the divisor's
  // by its inverse), the powers of two add up in `twos`, never below 0.
  std::uint32_t odd = 1;
  std::int64_t twos = 0;
  const std::int64_t half = n / 2;
  for (std::int64_t k = 1; k <= half; ++k) {
    const auto num = static_cast<std::uint64_t>(n - k + 1);
    const auto den = static_cast<std::uint64_t>(k);
    const int tn = std::countr_zero(num), td = std::countr_zero(den);
    odd *=
        static_cast<std::uint32_t>(num >> tn) * inverse_odd(static_cast<std::uint32_t>(den >> td));
    twos += tn - td;
    assert(twos >= 0);
    out[k] = twos >= 32 ? 0u : odd << twos;
  }
  for (std::int64_t k = half + 1; k <= n; ++k) out[k] = out[n - k];
}

void one_minus_z_row(std::int64_t n, std::uint32_t* out) {
  one_plus_z_row(n, out);
  for (std::int64_t k = 1; k <= n; k += 2) out[k] = 0u - out[k];
}

}  // namespace pathcount
