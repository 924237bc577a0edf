// The even closed form as dot products: with P_a the row of (1 + u)^a and N_b
// that of (1 - u)^-b, [u^W] q(u) (1 + u)^a (1 - u)^-b is the dot product of the
// row of q(u) (1 + u)^a (P_a shifted and scaled by q's three terms) with
// N_b[W .. 0]. The odd one as powers in the quadratic algebra: every kernel is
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

// [u^w] (1 - c1 u - c2 u^2) (1 + u)^a (1 - u)^-b, with the rows in p and n.
std::uint32_t coefficient(const binomial_rows& rows, std::int64_t w, std::int64_t a, std::int64_t b,
                          std::uint32_t c1, std::uint32_t c2, std::vector<std::uint32_t>& p,
                          std::vector<std::uint32_t>& n) {
  rows.fill_power(a, w + 1, p.data());
  poll_stop();
  rows.fill(b - 1, w + 1, n.data());
  poll_stop();
  // One dot product of n reversed with the coefficients of q(u) (1 + u)^a,
  // p[j] - c1 p[j - 1] - c2 p[j - 2], made on the fly.
  const std::uint32_t* pp = p.data();
  const std::uint32_t* nn = n.data();
  std::uint32_t s = pp[0] * nn[w];
  if (w >= 1) s += (pp[1] - c1 * pp[0]) * nn[w - 1];
  for (std::int64_t j = 2; j <= w; ++j) s += (pp[j] - c1 * pp[j - 1] - c2 * pp[j - 2]) * nn[w - j];
  return s;
}

}  // namespace

std::uint32_t periodic_even_count(const periodic_box& b) {
  assert(b.period >= 2 && b.period % 2 == 0 && b.width >= 1 && b.above >= 1);
  assert(b.odd_above >= 0 && b.odd_above <= b.above);
  const std::int64_t r = b.period, w = b.width;
  const binomial_rows rows(w + 1);
  std::vector<std::uint32_t> p(static_cast<std::size_t>(w + 1)), n(p.size());
  const std::int64_t a = r * w / 2 - 1, base = r * w + 1;
  const auto c1 = static_cast<std::uint32_t>(3 * (r / 2)),
             c2 = static_cast<std::uint32_t>(r / 2 + 1);
  // E - 1: the rows above the last corner, less the path that stops at the corner.
  return coefficient(rows, w, a + b.odd_above, base + b.above, c1, c2, p, n) -
         coefficient(rows, w, a, base, c1, c2, p, n);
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
