// Newton's step from precision h to p = min(2h, n). With e known modulo t^h,
// F(e) = (e1 - t Phi_B, e2 + t Phi_A) is 0 modulo t^h; its Jacobian is
// I - t D, where D comes from z = Q mod q, Q the quotient of Phi by q: moving
// e2 alone moves Phi mod q by -z, and moving e1 by u z. z is carried along the
// powering as the derivative in e2 (every element x with x' = dx/de2, the
// product rule plus the -x_B y_B that u^2 = e1 u - e2 adds), to precision
// p - h, which the correction -J^-1 F needs, since F is t^h times a series.
#include "series/kernel_factor.h"

#include <algorithm>
#include <cassert>

#include "control/stop.h"
#include "series/product.h"
#include "series/quadratic_algebra.h"
#include "series/series_inverse.h"
#include "series/short_names.h"

namespace pathcount {

namespace {

quad_element truncated(const quad_element& x, i64 n) {
  return {std::vector<u32>(x.a.begin(), x.a.begin() + n),
          std::vector<u32>(x.b.begin(), x.b.begin() + n)};
}

void add_to(std::vector<u32>& x, const std::vector<u32>& y) {
  for (std::size_t j = 0; j < x.size(); ++j) x[j] += y[j];
}

// An element at precision p and its derivative in e2 at precision pt <= p.
struct dual {
  quad_element v, d;
};

class dual_algebra {
 public:
  dual_algebra(const std::vector<u32>& e1, const std::vector<u32>& e2, i64 p, i64 pt,
               const series_kernels& k)
      : p_(p),
        pt_(pt),
        k_(&k),
        value_(e1.data(), e2.data(), p, k),
        slope_(e1.data(), e2.data(), pt, k) {}

  quadratic_algebra& value() { return value_; }
  quadratic_algebra& slope() { return slope_; }

  // x y; the derivative x' y + x y' - x_B y_B (in the part without u).
  dual multiply(const dual& x, const dual& y) {
    const quad_element xt = truncated(x.v, pt_), yt = truncated(y.v, pt_);
    dual r;
    value_.multiply(x.v, y.v, r.v);
    quad_element t;
    slope_.multiply(x.d, yt, r.d);
    slope_.multiply(xt, y.d, t);
    add_to(r.d.a, t.a);
    add_to(r.d.b, t.b);
    std::vector<u32> bb(sz(pt_));
    multiply_truncated(xt.b.data(), yt.b.data(), pt_, bb.data(), *k_);
    for (i64 j = 0; j < pt_; ++j) r.d.a[sz(j)] -= bb[sz(j)];
    return r;
  }

  // x (1 + u) = x + x u (the derivative of u x adds -x_B to the part without u).
  dual times_one_plus_u(const dual& x) {
    dual r = x;
    value_.times_u(r.v);
    slope_.times_u(r.d);
    add_to(r.v.a, x.v.a);
    add_to(r.v.b, x.v.b);
    add_to(r.d.a, x.d.a);
    add_to(r.d.b, x.d.b);
    for (i64 j = 0; j < pt_; ++j) r.d.a[sz(j)] -= x.v.b[sz(j)];
    return r;
  }

  dual power(const dual& x, std::uint64_t e) {
    assert(e >= 1);
    int top = 63;
    while (((e >> top) & 1u) == 0) --top;
    dual r = x;
    for (int bit = top - 1; bit >= 0; --bit) {
      r = multiply(r, r);
      if ((e >> bit) & 1u) r = multiply(r, x);
    }
    return r;
  }

 private:
  i64 p_, pt_;
  const series_kernels* k_;
  quadratic_algebra value_, slope_;
};

// gamma = (1 + u) / (1 - u)^2 with its derivative: 1 / (1 - u) has
// (1 - e1 + u) / q(1), q(1) = 1 - e1 + e2, so its derivative is -1/(1 - u) / q(1).
dual gamma_of(dual_algebra& alg, i64 pt, const series_kernels& k) {
  dual l;
  l.v = alg.value().one_minus_u_inverse();
  const quad_element lt = truncated(l.v, pt);
  l.d = lt;
  // 1 / q(1) is the u part of 1 / (1 - u).
  multiply_truncated(lt.a.data(), lt.b.data(), pt, l.d.a.data(), k);
  multiply_truncated(lt.b.data(), lt.b.data(), pt, l.d.b.data(), k);
  for (i64 j = 0; j < pt; ++j) {
    l.d.a[sz(j)] = 0u - l.d.a[sz(j)];
    l.d.b[sz(j)] = 0u - l.d.b[sz(j)];
  }
  return alg.times_one_plus_u(alg.multiply(l, l));
}

}  // namespace

kernel_factor factor_kernel(i64 period, i64 n, const series_kernels& k) {
  assert(period >= 1 && period % 2 == 1 && n >= 1);
  kernel_factor f{std::vector<u32>(1, 0u), std::vector<u32>(1, 0u)};
  for (i64 h = 1; h < n;) {
    poll_stop();
    const i64 p = std::min(2 * h, n), pt = p - h;
    f.e1.resize(sz(p), 0u);
    f.e2.resize(sz(p), 0u);
    dual_algebra alg(f.e1, f.e2, p, pt, k);
    const dual phi = alg.power(gamma_of(alg, pt, k), static_cast<std::uint64_t>(period));
    // F = (e1 - t Phi_B, e2 + t Phi_A) from t^h on: f1 and f2, pt terms.
    std::vector<u32> f1(sz(pt)), f2(sz(pt));
    for (i64 j = 0; j < pt; ++j) {
      f1[sz(j)] = f.e1[sz(h + j)] - phi.v.b[sz(h + j - 1)];
      f2[sz(j)] = f.e2[sz(h + j)] + phi.v.a[sz(h + j - 1)];
    }
    // z = -Phi'. J = [[1 - t (z0 + e1 z1), t z1], [-t e2 z1, 1 - t z0]].
    std::vector<u32> z0(sz(pt)), z1(sz(pt)), w(sz(pt));
    for (i64 j = 0; j < pt; ++j) {
      z0[sz(j)] = 0u - phi.d.a[sz(j)];
      z1[sz(j)] = 0u - phi.d.b[sz(j)];
    }
    const auto shifted = [](std::vector<u32> x) {  // t x
      std::rotate(x.rbegin(), x.rbegin() + 1, x.rend());
      x[0] = 0u;
      return x;
    };
    std::vector<u32> j11(sz(pt)), j12 = shifted(z1), j21(sz(pt)), j22(sz(pt));
    multiply_truncated(f.e1.data(), z1.data(), pt, w.data(), k);
    for (i64 j = 0; j < pt; ++j) w[sz(j)] += z0[sz(j)];
    w = shifted(w);
    for (i64 j = 0; j < pt; ++j) j11[sz(j)] = (j == 0 ? 1u : 0u) - w[sz(j)];
    multiply_truncated(f.e2.data(), z1.data(), pt, w.data(), k);
    w = shifted(w);
    for (i64 j = 0; j < pt; ++j) j21[sz(j)] = 0u - w[sz(j)];
    const std::vector<u32> tz0 = shifted(z0);
    for (i64 j = 0; j < pt; ++j) j22[sz(j)] = (j == 0 ? 1u : 0u) - tz0[sz(j)];
    // det = j11 j22 - j12 j21, a unit; delta = -J^-1 F = -(adj J) F / det.
    std::vector<u32> det(sz(pt)), idet(sz(pt)), d1(sz(pt)), d2(sz(pt));
    multiply_truncated(j11.data(), j22.data(), pt, det.data(), k);
    multiply_truncated(j12.data(), j21.data(), pt, w.data(), k);
    for (i64 j = 0; j < pt; ++j) det[sz(j)] -= w[sz(j)];
    inverse_series(det.data(), pt, idet.data(), k);
    // adj J F = (j22 f1 - j12 f2, j11 f2 - j21 f1).
    multiply_truncated(j22.data(), f1.data(), pt, d1.data(), k);
    multiply_truncated(j12.data(), f2.data(), pt, w.data(), k);
    for (i64 j = 0; j < pt; ++j) d1[sz(j)] -= w[sz(j)];
    multiply_truncated(j11.data(), f2.data(), pt, d2.data(), k);
    multiply_truncated(j21.data(), f1.data(), pt, w.data(), k);
    for (i64 j = 0; j < pt; ++j) d2[sz(j)] -= w[sz(j)];
    multiply_truncated(d1.data(), idet.data(), pt, d1.data(), k);
    multiply_truncated(d2.data(), idet.data(), pt, d2.data(), k);
    for (i64 j = 0; j < pt; ++j) {
      f.e1[sz(h + j)] -= d1[sz(j)];
      f.e2[sz(h + j)] -= d2[sz(j)];
    }
    h = p;
  }
  return f;
}

kernel_factor factor_kernel_by_fixed_point(i64 period, i64 n, const series_kernels& k) {
  assert(period >= 1 && period % 2 == 1 && n >= 1);
  kernel_factor f{std::vector<u32>(sz(n), 0u), std::vector<u32>(sz(n), 0u)};
  for (i64 round = 1; round < n; ++round) {
    quadratic_algebra alg(f.e1.data(), f.e2.data(), n, k);
    quad_element gamma = alg.one_minus_u_inverse();
    alg.square(gamma, gamma);
    alg.multiply(gamma, alg.constant(1, 1), gamma);
    const quad_element phi = alg.power(gamma, static_cast<std::uint64_t>(period));
    for (i64 j = 1; j < n; ++j) {
      f.e1[sz(j)] = phi.b[sz(j - 1)];
      f.e2[sz(j)] = 0u - phi.a[sz(j - 1)];
    }
  }
  return f;
}

}  // namespace pathcount
