// The even closed form as dot products: with P_a the row of (1 + u)^a and N_b
// that of (1 - u)^-b, [u^W] q(u) (1 + u)^a (1 - u)^-b is the dot product of the
// row of q(u) (1 + u)^a (P_a shifted and scaled by q's three terms) with
// N_b[W .. 0]. The odd one as powers in the quadratic algebra: every kernel is
// (1 + u)^a (1 - u)^-b = gamma^a (1 - u)^(2a - b), gamma = (1 + u) / (1 - u)^2,
// and gamma^R = Phi = (e1 u - e2) / t modulo q, so only gamma^(a mod R) is
// powered (2a - b is between -2 and 2 for every kernel here).
#include "series/periodic_walk.h"

#include <algorithm>
#include <cassert>
#include <utility>
#include <vector>

#include "control/stop.h"
#include "series/binomial.h"
#include "series/kernel_factor.h"
#include "series/product.h"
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

std::uint64_t exponent(std::int64_t e) {
  return static_cast<std::uint64_t>(e);
}

// (1 + u)^a (1 - u)^-b modulo q, from gamma, gamma^m and 1 / (1 - u) (Newton's,
// see series/kernel_factor.h) and Phi = gamma^R = (e1 u - e2) / t; gamma made
// when first needed.
class odd_kernels {
 public:
  odd_kernels(quadratic_algebra& alg, const kernel_factor& f, std::int64_t period)
      : alg_(alg),
        r_(period),
        half_{truncated(f.gamma_half.a), truncated(f.gamma_half.b)},
        lambda_{truncated(f.one_minus_u_inverse.a), truncated(f.one_minus_u_inverse.b)} {
    phi_ = alg.constant(0, 0);
    for (std::int64_t j = 0; j < alg.precision(); ++j) {
      phi_.a[sz(j)] = 0u - f.e2[sz(j + 1)];
      phi_.b[sz(j)] = f.e1[sz(j + 1)];
    }
  }

  // a_only: only the part without u is read (the last product makes it alone).
  quad_element power(std::int64_t a, std::int64_t b, bool a_only = false) {
    const std::int64_t m = r_ / 2, j = a % r_;
    // gamma^a = Phi^(a / R) gamma^j.
    quad_element x = j == 0       ? alg_.power(phi_, exponent(a / r_))
                     : j == m     ? half_
                     : j == m + 1 ? half_
                                  : alg_.power(gamma(), exponent(j));
    if (j == m + 1 && j != 0) alg_.multiply(x, gamma(), x);
    if (j != 0 && a >= r_) alg_.multiply(x, alg_.power(phi_, exponent(a / r_)), x);
    const std::int64_t d = 2 * a - b;
    if (d == 0) return x;
    const quad_element y = d > 0 ? alg_.power(alg_.constant(1, ~0u), exponent(d))
                                 : alg_.power(one_minus_u_inverse(), exponent(-d));
    // gamma^a is 1 when a = 0: the kernel is the power of 1 - u alone.
    if (a == 0) return y;
    if (a_only) {
      alg_.multiply_a(x, y, x.a);
    } else {
      alg_.multiply(x, y, x);
    }
    return x;
  }

 private:
  std::vector<u32> truncated(const std::vector<u32>& x) const {
    return {x.begin(), x.begin() + alg_.precision()};
  }
  const quad_element& one_minus_u_inverse() {
    if (lambda_.a.empty()) lambda_ = alg_.one_minus_u_inverse();
    return lambda_;
  }
  const quad_element& gamma() {
    if (gamma_.a.empty()) {
      alg_.square(one_minus_u_inverse(), gamma_);
      quad_element gu = gamma_;
      alg_.times_u(gu);
      for (std::int64_t j = 0; j < alg_.precision(); ++j) {
        gamma_.a[sz(j)] += gu.a[sz(j)];
        gamma_.b[sz(j)] += gu.b[sz(j)];
      }
    }
    return gamma_;
  }

  quadratic_algebra& alg_;
  std::int64_t r_;
  quad_element half_, lambda_, phi_, gamma_;
};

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

namespace {

// The online product of an odd stretch's pairs of blocks (the kappas of the
// rank-2 form): on entry ra, rb hold x's parts; kappa1[l] = ra[l] and kappa2[l] =
// rb[l] - q1b[0] kappa1[l] less the parts of the kappas before l, x - sum over
// l of t^l (kappa1_l q1 + kappa2_l q2). Halves, the lower one's part in the
// upper one by four products; small halves directly.
class pair_kappas {
 public:
  pair_kappas(const quad_element& q1, const quad_element& q2, std::vector<u32>& ra,
              std::vector<u32>& rb, const series_kernels& k)
      : q1_(q1), q2_(q2), ra_(ra), rb_(rb), k1_(ra.size()), k2_(ra.size()), k_(k) {}

  void solve(i64 lo, i64 hi) {
    constexpr i64 leaf = 96;
    if (hi - lo <= leaf) {
      for (i64 l = lo; l < hi; ++l) {
        const u32 c1 = ra_[sz(l)], c2 = rb_[sz(l)] - q1_.b[0] * c1;
        k1_[sz(l)] = c1;
        k2_[sz(l)] = c2;
        for (i64 j = l; j < hi; ++j) {
          ra_[sz(j)] -= c1 * q1_.a[sz(j - l)] + c2 * q2_.a[sz(j - l)];
          rb_[sz(j)] -= c1 * q1_.b[sz(j - l)] + c2 * q2_.b[sz(j - l)];
        }
      }
      return;
    }
    const i64 mid = lo + (hi - lo) / 2;
    solve(lo, mid);
    poll_stop();
    subtract_parts(lo, mid, mid, hi - mid, ra_.data() + mid, rb_.data() + mid);
    solve(mid, hi);
  }

  // a[0, count) -= [t^(from + j)] sum over l in [lo, mid) of t^l (kappa1_l q1 +
  // kappa2_l q2), a part, b b part.
  void subtract_parts(i64 lo, i64 mid, i64 from, i64 count, u32* a, u32* b) {
    const i64 len = mid - lo, reach = from + count - lo;
    part_.resize(sz(count));
    const struct {
      const std::vector<u32>& kappa;
      const std::vector<u32>& q;
      u32* out;
    } terms[] = {{k1_, q1_.a, a}, {k2_, q2_.a, a}, {k1_, q1_.b, b}, {k2_, q2_.b, b}};
    for (const auto& x : terms) {
      multiply_window(x.kappa.data() + lo, len, x.q.data(), reach, from - lo, count, part_.data(),
                      k_);
      for (i64 j = 0; j < count; ++j) x.out[j] -= part_[sz(j)];
    }
  }

 private:
  const quad_element &q1_, &q2_;
  std::vector<u32>&ra_, &rb_;
  std::vector<u32> k1_, k2_, part_;
  const series_kernels& k_;
};

}  // namespace

std::uint32_t periodic_odd_glued_count(const periodic_box& b, const series_kernels& k) {
  const std::int64_t r = b.period, m = (r - 1) / 2, w = b.width, n = w - 1;
  assert(r >= 1 && r % 2 == 1 && w >= 1 && b.above >= 1 && b.start_width == 1);
  const std::int64_t precision = n / 2 + 3;
  const kernel_factor f = factor_kernel(r, precision + 1, k);
  quadratic_algebra alg(f.e1.data(), f.e2.data(), precision, k);
  odd_kernels kernels(alg, f, r);
  poll_stop();
  // 1 / u = (e1 - u) / e2: with e1 = t r1 and e2 = t r2 (r2 a unit), the part
  // of y = alpha + beta u with alpha(0) = 0 over u is (alpha r1 / r2 + beta) -
  // (alpha / t) / r2 u.
  std::vector<u32> r1(sz(precision)), r2(sz(precision)), inv_r2(sz(precision)),
      r1_over_r2(sz(precision));
  for (i64 j = 0; j < precision; ++j) {
    r1[sz(j)] = f.e1[sz(j + 1)];
    r2[sz(j)] = f.e2[sz(j + 1)];
  }
  inverse_series(r2.data(), precision, inv_r2.data(), k);
  alg.product(r1.data(), inv_r2.data(), r1_over_r2.data());
  std::vector<u32> work(sz(precision)), shifted(sz(precision));
  // x = (x - x(0)) / u, x(0) = x.a[0].
  const auto over_u = [&](quad_element& x) {
    x.a[0] = 0;
    alg.product(x.a.data(), r1_over_r2.data(), work.data());
    for (i64 j = 0; j + 1 < precision; ++j) shifted[sz(j)] = x.a[sz(j + 1)];
    shifted[sz(precision - 1)] = 0;
    for (i64 j = 0; j < precision; ++j) x.a[sz(j)] = work[sz(j)] + x.b[sz(j)];
    alg.product(shifted.data(), inv_r2.data(), x.b.data());
    for (u32& v : x.b) v = 0u - v;
  };
  // One block: x = (G x - x(0)) / u.
  const auto block = [&](quad_element& x, const quad_element& g) {
    const u32 at0 = x.a[0];
    alg.multiply(x, g, x);
    x.a[0] -= at0;
    over_u(x);
  };
  // The changed blocks' kernels, each made once.
  std::vector<std::pair<block_kernel, quad_element>> made;
  const auto kernel_of = [&](std::int64_t odd, std::int64_t rows) -> const quad_element& {
    for (const auto& x : made)
      if (x.first.rows == rows && x.first.odd == odd) return x.second;
    made.push_back({{rows, odd}, kernels.power(odd, rows)});
    return made.back().second;
  };
  // 1 / Phi = t / u^2 = ((t r1^2 - r2) - r1 u) / r2^2, for the pairs' factors.
  quad_element phi_inverse = alg.constant(0, 0);
  {
    std::vector<u32> sq(sz(precision)), inv_sq(sz(precision));
    alg.product(r1.data(), r1.data(), sq.data());
    for (i64 j = precision - 1; j >= 0; --j) sq[sz(j)] = (j > 0 ? sq[sz(j - 1)] : 0u) - r2[sz(j)];
    alg.product(inv_r2.data(), inv_r2.data(), inv_sq.data());
    alg.product(sq.data(), inv_sq.data(), phi_inverse.a.data());
    alg.product(r1.data(), inv_sq.data(), phi_inverse.b.data());
    for (u32& v : phi_inverse.b) v = 0u - v;
  }
  // q2 = u / Phi = t / u = (t r1 - u) / r2, the same for every pair.
  quad_element q2 = alg.constant(0, 0);
  for (i64 j = 1; j < precision; ++j) q2.a[sz(j)] = r1_over_r2[sz(j - 1)];
  for (i64 j = 0; j < precision; ++j) q2.b[sz(j)] = 0u - inv_r2[sz(j)];
  // Block 1 starts at an odd row when odd_first = m + 1; a block of odd length
  // flips the next one's start. The periodic blocks' kernels by that parity.
  const quad_element periodic[2] = {kernels.power(m, r), kernels.power(m + 1, r)};
  std::vector<std::int64_t> parity_after(b.defects.size());  // of the block past each
  std::int64_t parity = b.odd_first - m, from = 1;
  for (std::size_t j = 0; j < b.defects.size(); ++j) {
    const block_defect& d = b.defects[j];
    parity ^= (d.block - from) & 1;  // the periodic blocks from .. d.block - 1
    parity ^= d.rows & 1;
    parity_after[j] = parity;
    from = d.block + 1;
  }
  // g = (E - 1) / u, then down the blocks.
  quad_element x = kernels.power(b.odd_above, b.above);
  x.a[0] -= 1;
  over_u(x);
  std::int64_t top = n;  // the highest block not yet taken
  std::vector<u32> ra, rb;
  for (std::size_t j = b.defects.size() + 1; j-- > 0;) {
    const std::int64_t below = j == 0 ? 0 : b.defects[j - 1].block;
    // The periodic blocks below + 1 .. top, the parity of below + 1's start.
    const std::int64_t p0 = j == 0 ? b.odd_first - m : parity_after[j - 1];
    std::int64_t count = top - below;
    const auto parity_of = [&](std::int64_t block) { return (p0 + (block - below - 1)) & 1; };
    if (count % 2 == 1) {
      block(x, periodic[parity_of(top)]);
      --top;
      --count;
    }
    if (count > 0) {
      // Pairs (higher a, lower b): x = (x - sum over l of t^l (kappa1_l q1 +
      // kappa2_l q2)) / t^pairs, q1 = 1 / G_a = G_b / Phi.
      const std::int64_t pairs = count / 2;
      quad_element q1;
      alg.multiply(periodic[parity_of(top - 1)], phi_inverse, q1);
      ra.assign(x.a.begin(), x.a.begin() + std::min(pairs, precision));
      rb.assign(x.b.begin(), x.b.begin() + std::min(pairs, precision));
      const std::int64_t solved = static_cast<std::int64_t>(ra.size());
      ra.resize(sz(solved));
      pair_kappas kappas(q1, q2, ra, rb, k);
      kappas.solve(0, solved);
      quad_element next = alg.constant(0, 0);
      const std::int64_t kept = precision - std::min(pairs, precision);
      for (i64 i = 0; i < kept; ++i) {
        next.a[sz(i)] = x.a[sz(pairs + i)];
        next.b[sz(i)] = x.b[sz(pairs + i)];
      }
      if (kept > 0 && solved > 0)
        kappas.subtract_parts(0, solved, pairs, kept, next.a.data(), next.b.data());
      x = std::move(next);
      top -= count;
    }
    if (j > 0) {
      const block_defect& d = b.defects[j - 1];
      block(x, kernel_of(d.odd, d.rows));
      top = d.block - 1;
    }
    poll_stop();
  }
  return x.a[0];
}

std::uint32_t periodic_count(const periodic_box& b, const series_kernels& k) {
  return b.period % 2 == 0 ? periodic_even_count(b) : periodic_odd_count(b, k);
}

}  // namespace pathcount
