// The even closed form as at most 32 terms of binomials: [u^W] q(u) (1 + u)^a
// (1 - u)^-b with (1 + u)^a written in powers of (1 - u), which vanish modulo
// 2^32 past the 32nd. The odd one as powers in the quadratic algebra: every kernel is
// (1 + u)^a (1 - u)^-b = gamma^a (1 - u)^(2a - b), gamma = (1 + u) / (1 - u)^2,
// and gamma^R = Phi = (e1 u - e2) / t modulo q, so only gamma^(a mod R) is
// powered (2a - b is between -2 and 2 for every kernel here).
#include "series/periodic_walk.h"

#include <cassert>
#include <vector>

#include "control/stop.h"
#include "series/binomial.h"
#include "series/kernel_factor.h"
#include "series/odd_kernels.h"
#include "series/quadratic_algebra.h"
#include "series/series_inverse.h"
#include "series/short_names.h"

namespace pathcount {

namespace {

// [u^w] (1 - c1 u - c2 u^2) (1 + u)^a (1 - u)^-b. Modulo 2^32, (1 + u)^a is at
// most 32 powers c_i (1 - u)^(first + i) (one_plus_z_power), so this is
// sum_i c_i [u^w] q(u) (1 - u)^-m with m = b - first - i, and
// [u^w] q(u) (1 - u)^-m = C(n, w) - c1 C(n - 1, w - 1) - c2 C(n - 2, w - 2), n = m - 1 + w.
// One binomial in logarithmic time, every other from a neighbour by a ratio.
// Preconditions: w >= 1, 0 <= a < b (so m >= 1 for every term).
std::uint32_t coefficient(std::int64_t w, std::int64_t a, std::int64_t b, std::uint32_t c1,
                          std::uint32_t c2) {
  assert(w >= 1 && 0 <= a && a < b);
  const one_plus_z_power p(a);
  // The terms from the smallest m up, C(n, w) stepping to C(n + 1, w).
  std::int64_t n = b - p.first - (p.terms - 1) - 1 + w;
  two_adic x = binomial_two_adic(n, w);
  std::uint32_t sum = 0;
  for (int i = p.terms - 1; i >= 0; --i, ++n) {
    if (i != p.terms - 1) {  // C(n, w) = C(n - 1, w) n / (n - w), n - w = m - 1 >= 1
      x.multiply(static_cast<std::uint64_t>(n));
      x.divide(static_cast<std::uint64_t>(n - w));
    }
    two_adic y = x;  // C(n - 1, w - 1) = C(n, w) w / n
    y.multiply(static_cast<std::uint64_t>(w));
    y.divide(static_cast<std::uint64_t>(n));
    std::uint32_t z = 0;  // C(n - 2, w - 2) = C(n - 1, w - 1) (w - 1) / (n - 1)
    if (w >= 2) {
      two_adic t = y;
      t.multiply(static_cast<std::uint64_t>(w - 1));
      t.divide(static_cast<std::uint64_t>(n - 1));
      z = t.value();
    }
    sum += p.coefficient[static_cast<std::size_t>(i)] * (x.value() - c1 * y.value() - c2 * z);
  }
  return sum;
}

}  // namespace

std::uint32_t periodic_even_count(const periodic_box& b) {
  assert(b.period >= 2 && b.period % 2 == 0 && b.width >= 1 && b.above >= 1);
  assert(b.odd_above >= 0 && b.odd_above <= b.above);
  poll_stop();  // a count asked to stop before it starts does not start
  const std::int64_t r = b.period, w = b.width;
  const std::int64_t a = r * w / 2 - 1, base = r * w + 1;
  const auto c1 = static_cast<std::uint32_t>(3 * (r / 2)),
             c2 = static_cast<std::uint32_t>(r / 2 + 1);
  // E - 1: the rows above the last corner, less the path that stops at the corner.
  return coefficient(w, a + b.odd_above, base + b.above, c1, c2) - coefficient(w, a, base, c1, c2);
}

std::uint32_t periodic_odd_count(const periodic_box& b, const series_kernels& k) {
  const std::int64_t r = b.period, m = (r - 1) / 2, c = b.odd_first - m;
  assert(r >= 1 && r % 2 == 1 && b.width >= 1 && b.above >= 1);
  assert(b.odd_above >= 0 && b.odd_above <= b.above && (c == 0 || c == 1));
  const std::int64_t n = b.width - 1, top = n / 2 + 1, precision = top + 1;
  // Phi mod q = (e1 u - e2) / t needs e1 and e2 one term further.
  const kernel_factor f = factor_kernel(r, precision + 1, k);
  quadratic_algebra alg(f.e1.data(), f.e2.data(), precision, k);
  odd_kernels kernels(alg, f, r);
  poll_stop();
  // G_1 = (1 + u)^(m + c) (1 - u)^-R, E = (1 + u)^o (1 - u)^-h.
  // Only their parts without u are read (y's whole when it is multiplied by u).
  const quad_element first = kernels.power(m + c, r, true);
  quad_element y = n % 2 == 1 ? kernels.power(m + c + b.odd_above, r + b.above, true)
                              : kernels.power(b.odd_above, b.above);
  if (n % 2 == 0) alg.times_u(y);
  poll_stop();
  std::vector<u32> inverse(sz(precision));
  inverse_series(first.a.data(), precision, inverse.data(), k);
  return k.dot_reversed(y.a.data(), inverse.data() + top, top + 1);
}

std::uint32_t periodic_count(const periodic_box& b, const series_kernels& k) {
  return b.period % 2 == 0 ? periodic_even_count(b) : periodic_odd_count(b, k);
}

}  // namespace pathcount
