#include "series/wide_walk.h"

#include <array>
#include <cassert>
#include <vector>

#include "control/stop.h"
#include "series/kernel_factor.h"
#include "series/quadratic_algebra.h"
#include "series/series_inverse.h"
#include "series/short_names.h"

namespace pathcount {

namespace {

using vec = std::array<quad_element, 2>;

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

// t x, the last term dropped.
quad_element times_t(const quad_element& x) {
  quad_element r{std::vector<u32>(x.a.size(), 0u), std::vector<u32>(x.b.size(), 0u)};
  for (std::size_t j = 1; j < x.a.size(); ++j) {
    r.a[j] = x.a[j - 1];
    r.b[j] = x.b[j - 1];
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
  // Q = lambda^2N (a X + b): its columns are Q (1, 0) and Q (0, 1).
  const vec q1 = apply(alg, phase, two, vec{one, alg.constant(0, 0)}, lambda_2n);
  const vec q2 = apply(alg, phase, two, vec{alg.constant(0, 0), one}, lambda_2n);
  const std::array<quad_element, 4> q_matrix{q1[0], q2[0], q1[1], q2[1]};
  poll_stop();
  // The rows of adj(u - t Q): (u - t Q22, t Q12) and (t Q21, u - t Q11).
  const std::array<vec, 2> rows{vec{difference(u, times_t(q_matrix[3])), times_t(q_matrix[1])},
                                vec{times_t(q_matrix[2]), difference(u, times_t(q_matrix[0]))}};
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

}  // namespace pathcount
