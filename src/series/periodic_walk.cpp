// The closed form as dot products: with P_a the row of (1 + u)^a and N_b that of
// (1 - u)^-b, [u^W] q(u) (1 + u)^a (1 - u)^-b is the dot product of the row of
// q(u) (1 + u)^a (P_a shifted and scaled by q's three terms) with N_b[W .. 0].
#include "series/periodic_walk.h"

#include <cassert>
#include <vector>

#include "control/stop.h"
#include "series/binomial.h"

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

}  // namespace pathcount
