#include "series/wide_walk.h"

#include <array>
#include <cassert>
#include <map>
#include <vector>

#include "control/stop.h"
#include "series/kernel_factor.h"
#include "series/product.h"
#include "series/quadratic_algebra.h"
#include "series/series_inverse.h"
#include "series/short_names.h"

namespace pathcount {

namespace {

using vec = std::array<quad_element, 2>;
using row = std::vector<u32>;

// t x, the last term dropped.
row times_t(const row& x) {
  row r(x.size(), 0u);
  for (std::size_t j = 1; j < x.size(); ++j) r[j] = x[j - 1];
  return r;
}
quad_element times_t(const quad_element& x) {
  return {times_t(x.a), times_t(x.b)};
}

quad_element sum(const quad_element& x, const quad_element& y) {
  quad_element r = x;
  for (std::size_t j = 0; j < r.a.size(); ++j) {
    r.a[j] += y.a[j];
    r.b[j] += y.b[j];
  }
  return r;
}

quad_element difference(const quad_element& x, const quad_element& y) {
  quad_element r = x;
  for (std::size_t j = 0; j < r.a.size(); ++j) {
    r.a[j] -= y.a[j];
    r.b[j] -= y.b[j];
  }
  return r;
}

// c x + d x u for integers c, d.
quad_element combination(quadratic_algebra& alg, const quad_element& x, u32 c, u32 d) {
  quad_element r = x;
  alg.times_u(r);
  for (std::size_t j = 0; j < r.a.size(); ++j) {
    r.a[j] = d * r.a[j] + c * x.a[j];
    r.b[j] = d * r.b[j] + c * x.b[j];
  }
  return r;
}

quad_element product(quadratic_algebra& alg, const quad_element& x, const quad_element& y) {
  quad_element r;
  alg.multiply(x, y, r);
  return r;
}

// The column step without its 1 / (1 - u): X = [[1, 2u], [1, 1 + u]] (phase
// 0) or [[1 + u, u], [2, 1]] (phase 1), both of trace 2 + u and determinant 1
// - u, so that X^2 = (2 + u) X - (1 - u) and every power is a X + b.
struct pair {
  quad_element a, b;
};

pair square(quadratic_algebra& alg, const pair& x) {
  quad_element aa, bb;
  alg.square(x.a, aa);
  alg.square(x.b, bb);
  const quad_element ab = product(alg, x.a, x.b);
  return {sum(combination(alg, aa, 2, 1), combination(alg, ab, 2, 0)),
          sum(bb, combination(alg, aa, ~0u, 1))};
}

pair times_x(quadratic_algebra& alg, const pair& x) {
  return {sum(combination(alg, x.a, 2, 1), x.b), combination(alg, x.a, ~0u, 1)};
}

pair product(quadratic_algebra& alg, const pair& x, const pair& y) {
  const quad_element aa = product(alg, x.a, y.a), bb = product(alg, x.b, y.b),
                     cross = sum(product(alg, x.a, y.b), product(alg, x.b, y.a));
  return {sum(combination(alg, aa, 2, 1), cross), sum(bb, combination(alg, aa, ~0u, 1))};
}

// X^e, e >= 0.
pair power(quadratic_algebra& alg, std::int64_t e) {
  pair x{alg.constant(0, 0), alg.constant(1, 0)};  // X^0
  if (e == 0) return x;
  int top = 62;
  while (((e >> top) & 1) == 0) --top;
  x = times_x(alg, x);
  for (int bit = top - 1; bit >= 0; --bit) {
    x = square(alg, x);
    if (((e >> bit) & 1) != 0) x = times_x(alg, x);
    poll_stop();
  }
  return x;
}

// X v.
vec apply(quadratic_algebra& alg, int phase, const vec& v) {
  if (phase == 0)
    return {sum(v[0], combination(alg, v[1], 0, 2)), sum(v[0], combination(alg, v[1], 1, 1))};
  return {sum(combination(alg, v[0], 1, 1), combination(alg, v[1], 0, 1)),
          sum(combination(alg, v[0], 2, 0), v[1])};
}

// (a X + b) v, times s.
vec apply(quadratic_algebra& alg, int phase, const pair& x, const vec& v, const quad_element& s) {
  const vec xv = apply(alg, phase, v);
  vec r;
  for (std::size_t i = 0; i < 2; ++i)
    r[i] = product(alg, s, sum(product(alg, x.a, xv[i]), product(alg, x.b, v[i])));
  return r;
}

// The rows of adj(u - t Q), Q = lambda^2N (a X_p + b) for `two` = X^2N:
// (u - t Q22, t Q12) and (t Q21, u - t Q11).
std::array<vec, 2> adjugate_rows(quadratic_algebra& alg, int phase, const pair& two,
                                 const quad_element& lambda_2n) {
  const quad_element zero = alg.constant(0, 0), one = alg.constant(1, 0), u = alg.constant(0, 1);
  const vec c1 = apply(alg, phase, two, vec{one, zero}, lambda_2n);  // Q's columns
  const vec c2 = apply(alg, phase, two, vec{zero, one}, lambda_2n);
  return {vec{difference(u, times_t(c2[1])), times_t(c2[0])},
          vec{times_t(c1[1]), difference(u, times_t(c1[0]))}};
}

}  // namespace

std::uint32_t wide_periodic_count(std::int64_t columns, std::int64_t blocks, std::int64_t lead,
                                  int phase, const series_kernels& k) {
  assert(columns >= 1 && blocks >= 0 && lead >= 0 && (phase == 0 || phase == 1));
  if (blocks == 0) return 1;  // east steps alone
  // A and B to t^(blocks / 2): the division by t^2 takes two terms.
  const i64 n = blocks / 2 + 4;
  const kernel_factor f = factor_wide_kernel(columns, n, k);
  quadratic_algebra alg(f.e1.data(), f.e2.data(), n, k);
  const quad_element lambda = alg.one_minus_u_inverse();
  // M = lambda X: M^k = lambda^k (a_k X + b_k).
  const pair below = power(alg, columns - 1), block = times_x(alg, below);
  const pair two = square(alg, block), before = product(alg, below, block);
  const quad_element lambda_n = alg.power(lambda, static_cast<std::uint64_t>(columns));
  quad_element lambda_2n;
  alg.square(lambda_n, lambda_2n);
  const quad_element one = alg.constant(1, 0), u = alg.constant(0, 1);
  // U_e = M^(2N-1) (1, 1) / (1 - u), U_o = M^(N-1) (u, 1) / (1 - u).
  const vec ue = apply(alg, phase, before, vec{one, one}, lambda_2n);
  const vec uo = apply(alg, phase, below, vec{u, one}, lambda_n);
  // u Y_0, Y_0 = M^lead (1, 1) / (1 - u) (the start's column of ones, stepped
  // to the first corner's column).
  const quad_element lambda_lead = alg.power(lambda, static_cast<std::uint64_t>(lead) + 1);
  vec start = apply(alg, phase, power(alg, lead), vec{one, one}, lambda_lead);
  for (quad_element& x : start) alg.times_u(x);
  const std::array<vec, 2> rows = adjugate_rows(alg, phase, two, lambda_2n);
  poll_stop();
  // Each row's parts with u: e0 = a ea + b eb.
  std::array<std::vector<u32>, 2> ea, eb, e0;
  for (std::size_t r = 0; r < 2; ++r) {
    const auto dot = [&](const vec& v) {
      return sum(product(alg, rows[r][0], v[0]), product(alg, rows[r][1], v[1]));
    };
    ea[r] = times_t(dot(ue)).b;
    eb[r] = times_t(dot(uo)).b;
    e0[r] = dot(start).b;
  }
  const auto series_product = [&](const std::vector<u32>& x, const std::vector<u32>& y) {
    std::vector<u32> out(sz(n));
    alg.product(x.data(), y.data(), out.data());
    return out;
  };
  const auto cross = [&](const std::vector<u32>& x1, const std::vector<u32>& y2,
                         const std::vector<u32>& y1, const std::vector<u32>& x2) {
    std::vector<u32> r = series_product(x1, y2);
    const std::vector<u32> s = series_product(y1, x2);
    for (i64 j = 0; j < n; ++j) r[sz(j)] -= s[sz(j)];
    return r;
  };
  const std::vector<u32> det = cross(ea[0], eb[1], eb[0], ea[1]);
  const std::vector<u32> num_a = cross(e0[0], eb[1], eb[0], e0[1]);
  const std::vector<u32> num_b = cross(ea[0], e0[1], e0[0], ea[1]);
  assert(det[0] == 0 && det[1] == 0 && det[2] % 2 == 1);
  assert(num_a[0] == 0 && num_a[1] == 0 && num_b[0] == 0 && num_b[1] == 0);
  const i64 m2 = n - 2;
  std::vector<u32> unit(det.begin() + 2, det.end()), inverse(sz(m2));
  inverse_series(unit.data(), m2, inverse.data(), k);
  const std::vector<u32>& num = blocks % 2 == 0 ? num_a : num_b;
  const i64 at = blocks / 2;
  // [t^at] of (num / t^2) / unit.
  u32 count = 0;
  for (i64 j = 0; j <= at; ++j) count += num[sz(j + 2)] * inverse[sz(at - j)];
  return count;
}

namespace {

// The stretches' machinery: the algebra of q with 1 / (1 - t z), z = Q mod q
// (the kernel's cofactor modulo q is 1 - t z), and the diagonals of Q's powers.
class wide_diagonals {
 public:
  wide_diagonals(std::int64_t columns, std::int64_t n, const series_kernels& k)
      : columns_(columns),
        n_(n),
        k_(k),
        f_(factor_wide_kernel(columns, n, k)),
        alg_(f_.e1.data(), f_.e2.data(), n, k),
        lambda_(alg_.one_minus_u_inverse()) {
    const quad_element z = wide_kernel_quotient(columns, f_, n, k);
    quad_element h = times_t(z);  // 1 - t z
    for (i64 j = 0; j < n; ++j) {
      h.a[sz(j)] = (j == 0 ? 1u : 0u) - h.a[sz(j)];
      h.b[sz(j)] = 0u - h.b[sz(j)];
    }
    cofactor_inverse_ = alg_.inverse(h);
    // e2 = t^2 epsilon, epsilon a unit.
    row eps(sz(n), 0u);
    for (i64 j = 0; j + 2 < n; ++j) eps[sz(j)] = f_.e2[sz(j + 2)];
    epsilon_ = eps;
    epsilon_inverse_.resize(sz(n));
    inverse_series(eps.data(), n, epsilon_inverse_.data(), k);
    for (int p = 0; p < 2; ++p)
      adj_[sz(p)] = adjugate_rows(alg_, p, pair_power(2 * columns), lambda_power(2 * columns));
  }

  i64 precision() const { return n_; }
  const series_kernels& kernels() const { return k_; }

  // sum over f of t^f [u^(f + off)] (Q^f M^r (1, 1) / (1 - u)), its part
  // `comp` (0: even rows, 1: odd), for the step of phase p. By the residues
  // at q's roots: with F = (adj(u - t Q) X)_comp and w = F / (1 - t z) mod q
  // = alpha + beta u, off 0 is beta; off 1 adds the pole at u = 0: (F(0)
  // epsilon - alpha) / e2.
  row diagonal(int p, std::int64_t r, int comp, int off) {
    assert(r >= 0);
    // X = lambda^(r+1) (a X_p + b) (1, 1), X_p (1, 1) = (1 + 2u, 2 + u) (phase
    // 0) or (1 + 2u, 3) (phase 1): no product but the adjugate's and the
    // kept lambda^(r+1) / (1 - t z).
    const pair& x = pair_power(r);
    const quad_element y0 = sum(combination(alg_, x.a, 1, 2), x.b);
    const quad_element y1 =
        sum(p == 0 ? combination(alg_, x.a, 2, 1) : combination(alg_, x.a, 3, 0), x.b);
    const std::array<quad_element, 2>& row_of = adj_[sz(p)][sz(comp)];
    const quad_element f = sum(product(alg_, row_of[0], y0), product(alg_, row_of[1], y1));
    const quad_element w = product(alg_, f, scaled(r));
    if (off == 0) return w.b;
    // F(0) = t f0: at u = 0, M is [[1, 0], [c, 1]] (c = 1 + p), Q is [[1, 0],
    // [2 N c, 1]] and M^r (1, 1) is (1, r c + 1).
    const u32 c = static_cast<u32>(1 + p);
    const u32 f0 =
        comp == 0 ? ~0u : c * (2 * static_cast<u32>(columns_) - static_cast<u32>(r)) - 1u;
    row num(sz(n_));
    for (i64 j = 0; j < n_; ++j) num[sz(j)] = (j >= 1 ? f0 * epsilon_[sz(j - 1)] : 0u) - w.a[sz(j)];
    assert(num[0] == 0 && num[1] == 0);
    row shifted(sz(n_), 0u), out(sz(n_));
    for (i64 j = 0; j + 2 < n_; ++j) shifted[sz(j)] = num[sz(j + 2)];
    multiply_truncated(shifted.data(), epsilon_inverse_.data(), n_, out.data(), k_);
    return out;
  }

 private:
  // X^r and lambda^r, kept: the stretches ask for N + D and 2N + D with a few
  // small D, so those past N are a product of X^N (lambda^N) and the rest.
  const pair& pair_power(std::int64_t r) {
    auto it = pairs_.find(r);
    if (it != pairs_.end()) return it->second;
    pair x;
    if (r > columns_ && r < 3 * columns_) {
      x = product(alg_, pair_power(columns_), pair_power(r - columns_));
    } else if (r == columns_ - 1 && r > 1) {
      // X^-1 = ((2 + u) - X) / (1 - u), so (a X + b) X^-1 = -lambda b X + (a +
      // lambda b (2 + u)): one product.
      const pair& up = pair_power(columns_);
      const quad_element lb = product(alg_, lambda_, up.b);
      x.a = difference(alg_.constant(0, 0), lb);
      x.b = sum(up.a, combination(alg_, lb, 2, 1));
    } else {
      x = power(alg_, r);
    }
    return pairs_.emplace(r, std::move(x)).first->second;
  }
  const quad_element& lambda_power(std::int64_t r) {
    auto it = lambdas_.find(r);
    if (it != lambdas_.end()) return it->second;
    quad_element x = r > columns_ && r < 3 * columns_
                         ? product(alg_, lambda_power(columns_), lambda_power(r - columns_))
                         : alg_.power(lambda_, static_cast<std::uint64_t>(r));
    return lambdas_.emplace(r, std::move(x)).first->second;
  }
  // lambda^(r+1) / (1 - t z), kept.
  const quad_element& scaled(std::int64_t r) {
    auto it = scaled_.find(r);
    if (it != scaled_.end()) return it->second;
    quad_element x = product(alg_, lambda_power(r + 1), cofactor_inverse_);
    return scaled_.emplace(r, std::move(x)).first->second;
  }
  std::int64_t columns_, n_;
  const series_kernels& k_;
  kernel_factor f_;
  quadratic_algebra alg_;
  quad_element lambda_, cofactor_inverse_;
  row epsilon_, epsilon_inverse_;
  std::array<std::array<vec, 2>, 2> adj_;
  std::map<std::int64_t, pair> pairs_;
  std::map<std::int64_t, quad_element> lambdas_, scaled_;
};

using series_matrix = std::array<row, 4>;  // row by row
using series_pair = std::array<row, 2>;    // the corners of even and odd k

}  // namespace

std::uint32_t wide_glued_count(std::int64_t columns, std::int64_t blocks, std::int64_t lead,
                               int phase, const std::vector<std::int64_t>& ends,
                               const std::vector<wide_offset>& offsets, const series_kernels& k) {
  assert(columns >= 2 && blocks >= 1 && lead >= 0 && (phase == 0 || phase == 1));
  assert(offsets.size() == ends.size() + 1 && offsets[0].even == 0);
  const i64 n = blocks / 2 + 8;
  wide_diagonals d(columns, n, k);
  const auto product_of = [&](const row& x, const row& y) {
    row out(sz(n));
    multiply_truncated(x.data(), y.data(), n, out.data(), k);
    return out;
  };
  // H's entry (a, b): the free paths from just past corner j (of parity b) to
  // corner k (of parity a), corner k `shift` columns further right than the
  // spacing from corner j says. Same parities: rows two apart, a row further
  // (t times the diagonal of u^(f+1)); corner k odd past an even j: a row on;
  // corner k even past an odd j: a row on, a power of t later.
  std::map<std::array<std::int64_t, 3>, row> kept;
  const auto entry = [&](int a, int b, std::int64_t shift) -> const row& {
    const std::array<std::int64_t, 3> key{a, b, shift};
    auto it = kept.find(key);
    if (it != kept.end()) return it->second;
    assert(shift > -columns && shift < columns);
    const int p = phase ^ b;
    row x = a == b ? times_t(d.diagonal(p, 2 * columns + shift - 1, 0, 1))
                   : d.diagonal(p, columns + shift - 1, 1, 0);
    if (a == 0 && b == 1) x = times_t(x);
    poll_stop();
    return kept.emplace(key, std::move(x)).first->second;
  };
  const auto of = [&](const wide_offset& o, int parity) { return parity == 0 ? o.even : o.odd; };
  // H from stretch t's corners to stretch s's.
  const auto h = [&](std::size_t s, std::size_t t) {
    series_matrix m;
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 2; ++b)
        m[sz(2 * a + b)] = entry(a, b, of(offsets[s], a) - of(offsets[t], b));
    return m;
  };
  // x = (I + H)^-1 src.
  const auto solve = [&](const series_matrix& m, const series_pair& src) {
    row a = m[0], dd = m[3];
    a[0] += 1;
    dd[0] += 1;
    const row ad = product_of(a, dd), bc = product_of(m[1], m[2]);
    row det(sz(n)), det_inverse(sz(n));
    for (i64 j = 0; j < n; ++j) det[sz(j)] = ad[sz(j)] - bc[sz(j)];
    inverse_series(det.data(), n, det_inverse.data(), k);
    const row p0 = product_of(dd, src[0]), p1 = product_of(m[1], src[1]);
    const row p2 = product_of(a, src[1]), p3 = product_of(m[2], src[0]);
    row r0(sz(n)), r1(sz(n));
    for (i64 j = 0; j < n; ++j) {
      r0[sz(j)] = p0[sz(j)] - p1[sz(j)];
      r1[sz(j)] = p2[sz(j)] - p3[sz(j)];
    }
    return series_pair{product_of(r0, det_inverse), product_of(r1, det_inverse)};
  };
  // Keeps corners lo < k <= hi.
  const auto project = [&](series_pair x, std::int64_t lo, std::int64_t hi) {
    for (int a = 0; a < 2; ++a)
      for (i64 i = 0; i < n; ++i) {
        const i64 corner = 2 * i + a;
        if (corner <= lo || corner > hi) x[sz(a)][sz(i)] = 0;
      }
    return x;
  };
  std::vector<series_pair> parts;
  for (std::size_t st = 0; st < offsets.size(); ++st) {
    const wide_offset& o = offsets[st];
    assert(o.even >= 0 && o.even < columns && o.odd >= 0 && o.odd < columns);
    series_pair src{d.diagonal(phase, o.even + lead, 0, 0),
                    d.diagonal(phase, columns + o.odd + lead, 1, 0)};
    for (std::size_t t = 0; t < st; ++t) {
      const series_matrix m = h(st, t);
      const series_pair& c = parts[t];
      const row x0 = product_of(m[0], c[0]), x1 = product_of(m[1], c[1]),
                x2 = product_of(m[2], c[0]), x3 = product_of(m[3], c[1]);
      for (i64 j = 0; j < n; ++j) {
        src[0][sz(j)] -= x0[sz(j)] + x1[sz(j)];
        src[1][sz(j)] -= x2[sz(j)] + x3[sz(j)];
      }
    }
    const std::int64_t lo = st == 0 ? -1 : ends[st - 1],
                       hi = st + 1 < offsets.size() ? ends[st] : blocks;
    parts.push_back(project(solve(h(st, st), project(src, lo, blocks)), lo, hi));
    poll_stop();
  }
  return parts.back()[sz(blocks % 2)][sz(blocks / 2)];
}

}  // namespace pathcount
