// Newton's step from precision h to p = min(2h, n). With e known modulo t^h,
// F(e) = (e1 - t Phi_b, e2 + t Phi_a) is 0 modulo t^h; its Jacobian is
// I - t D, where D comes from z = Q mod q, Q the quotient of Phi by q: moving
// e2 alone moves Phi mod q by -z, and moving e1 by u z. z is carried along the
// powering as the derivative in e2 (every element x with x' = dx/de2, the
// product rule plus the -x_b y_b that u^2 = e1 u - e2 adds), to precision
// p - h, which the correction -J^-1 F needs, since F is t^h times a series.
// The same derivative moves gamma^m from the old q to the new one: the change
// dq = de2 - u de1 is t^h times a series, so x' dq is exact to t^2h.
#include "series/kernel_factor.h"

#include <algorithm>
#include <cassert>
#include <initializer_list>
#include <memory>

#include "control/stop.h"
#include "series/product.h"
#include "series/series_inverse.h"
#include "series/short_names.h"

namespace pathcount {

namespace {

using side = spectrum::side;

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

class dual_algebra;

// A base of the powering, ready for many products: its value in the value's
// algebra, its value and derivative cut to pt in the derivative's.
struct dual_factor {
  dual x;
  std::unique_ptr<quad_factor> v, vt, d;
  std::unique_ptr<fixed_factor> vt_b;  // x_b cut to pt, for the -x_b y_b term
  dual_factor(dual_algebra& alg, const dual& x);
};

class dual_algebra {
 public:
  dual_algebra(const std::vector<u32>& e1, const std::vector<u32>& e2, i64 p, i64 pt,
               const series_kernels& k)
      : pt_(pt), k_(&k), value_(e1.data(), e2.data(), p, k), slope_(e1.data(), e2.data(), pt, k) {}

  quadratic_algebra& value() { return value_; }
  quadratic_algebra& slope() { return slope_; }
  i64 slope_precision() const { return pt_; }

  // x^2; the derivative 2 x x' - x_b^2 (in the part without u).
  dual square(const dual& x) {
    const quad_element xt = truncated(x.v, pt_);
    dual r;
    value_.square(x.v, r.v);
    slope_.multiply(xt, x.d, r.d);
    add_to(r.d.a, r.d.a);
    add_to(r.d.b, r.d.b);
    // x_b^2 modulo t^p, from the square itself.
    const std::vector<u32>& bb = value_.last_b_product();
    for (i64 j = 0; j < pt_; ++j) r.d.a[sz(j)] -= bb[sz(j)];
    return r;
  }

  // x g; the derivative x' g + x g' - x_b g_b.
  dual multiply(const dual& x, const dual_factor& g) {
    const quad_element xt = truncated(x.v, pt_);
    dual r;
    value_.multiply(x.v, *g.v, r.v);
    quad_element t;
    slope_.multiply(x.d, *g.vt, r.d);
    slope_.multiply(xt, *g.d, t);
    add_to(r.d.a, t.a);
    add_to(r.d.b, t.b);
    std::vector<u32> bb(sz(pt_));
    g.vt_b->multiply_truncated(xt.b.data(), pt_, bb.data());
    for (i64 j = 0; j < pt_; ++j) r.d.a[sz(j)] -= bb[sz(j)];
    return r;
  }

  // x (1 + u) = x + x u (the derivative of x u adds -x_b to the part without u).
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

 private:
  friend struct dual_factor;
  i64 pt_;
  const series_kernels* k_;
  quadratic_algebra value_, slope_;
};

dual_factor::dual_factor(dual_algebra& alg, const dual& x_) : x(x_) {
  const quad_element xt = truncated(x.v, alg.pt_);
  v = std::make_unique<quad_factor>(alg.value_, x.v);
  vt = std::make_unique<quad_factor>(alg.slope_, xt);
  d = std::make_unique<quad_factor>(alg.slope_, x.d);
  vt_b = std::make_unique<fixed_factor>(xt.b.data(), alg.pt_, alg.pt_, *alg.k_);
}

// 1 / (1 - u) with its derivative: it is (1 - e1 + u) / q(1), q(1) = 1 - e1 +
// e2, so its derivative is -1/(1 - u) / q(1).
dual one_minus_u_inverse(dual_algebra& alg) {
  const i64 pt = alg.slope_precision();
  dual l;
  l.v = alg.value().one_minus_u_inverse();
  const quad_element lt = truncated(l.v, pt);
  l.d = lt;
  // 1 / q(1) is the u part of 1 / (1 - u).
  alg.slope().product(lt.a.data(), lt.b.data(), l.d.a.data());
  alg.slope().product(lt.b.data(), lt.b.data(), l.d.b.data());
  for (i64 j = 0; j < pt; ++j) {
    l.d.a[sz(j)] = 0u - l.d.a[sz(j)];
    l.d.b[sz(j)] = 0u - l.d.b[sz(j)];
  }
  return l;
}

// 1 / (1 - u), gamma^m and gamma^(2m + 1) = Phi with their derivatives, gamma
// = (1 + u) / (1 - u)^2, by binary powering.
struct powers {
  dual lambda, half, phi;
};
powers powers_of_gamma(dual_algebra& alg, i64 period) {
  dual lambda = one_minus_u_inverse(alg);
  const dual gamma = alg.times_one_plus_u(alg.square(lambda));
  const dual_factor base(alg, gamma);
  const auto m = static_cast<std::uint64_t>(period / 2);
  if (m == 0) {
    const i64 pt = alg.slope_precision();
    dual one{alg.value().constant(1, 0),
             {std::vector<u32>(sz(pt), 0u), std::vector<u32>(sz(pt), 0u)}};
    return {std::move(lambda), one, gamma};
  }
  int top = 63;
  while (((m >> top) & 1u) == 0) --top;
  dual r = gamma;
  for (int bit = top - 1; bit >= 0; --bit) {
    r = alg.square(r);
    if ((m >> bit) & 1u) r = alg.multiply(r, base);
  }
  dual phi = alg.multiply(alg.square(r), base);
  return {std::move(lambda), std::move(r), std::move(phi)};
}

// ---- The same powering on split transforms --------------------------------
//
// Where the transform pays, an element x at precision p = h + pt (pt <= h) is
// taken as x0 + t^h x1, x0 of h terms and x1 of pt, each transformed at the
// length 2^k >= 2h - 1 that holds x0 y0 whole. Then
//   x y mod t^p = x0 y0 + t^h (x0 y1 + x1 y0 mod t^pt),
// two windows of the same transforms, half as long as those of x y itself:
// the products cost what they would at full length, but the transforms of x0
// are those of x cut to pt terms that the derivative's products need (free,
// where the algebras above make them again at their own length). e1 and e2
// are 0 from t^h on during the step, so only their low parts are products.
class split_algebra {
 public:
  split_algebra(const std::vector<u32>& e1, const std::vector<u32>& e2, i64 h, i64 pt,
                const series_kernels& k)
      : h_(h), pt_(pt), p_(h + pt), log_(ceil_log2(std::max(2 * h - 1, h + pt))), k_(&k) {
    assert(pt >= 1 && pt <= h);
    std::vector<u32> minus_e2(sz(h));
    for (i64 j = 0; j < h; ++j) minus_e2[sz(j)] = 0u - e2[sz(j)];
    e1_.assign(e1.data(), h, 0, log_, side::left, k);
    minus_e2_.assign(minus_e2.data(), h, 0, log_, side::left, k);
    row_.resize(sz(p_));
    cross_.resize(sz(pt_));
  }

  i64 precision() const { return p_; }
  i64 slope_precision() const { return pt_; }

  // A base of the powering: its parts g_a, -e2 g_b, g_b, g_a + e1 g_b (value,
  // low and high) and those of its derivative, transformed once.
  struct factor {
    spectrum a0, a1, m0, m1, b0, b1, c0, c1;  // value parts
    spectrum da, dm, db, dc, minus_b;         // the derivative's, and -g_b
  };

  void make_factor(const dual& g, factor& f) {
    const i64 h = h_, pt = pt_, p = p_;
    f.b0.assign(g.v.b.data(), h, 0, log_, side::right, *k_);
    f.b1.assign(g.v.b.data() + h, pt, 0, log_, side::right, *k_);
    f.a0.assign(g.v.a.data(), h, 0, log_, side::right, *k_);
    f.a1.assign(g.v.a.data() + h, pt, 0, log_, side::right, *k_);
    std::vector<u32> m(sz(p)), c(sz(p));
    low_and_high({&minus_e2_, &f.b0}, {&minus_e2_, &f.b1}, m.data());
    low_and_high({&e1_, &f.b0}, {&e1_, &f.b1}, c.data());
    for (i64 j = 0; j < p; ++j) c[sz(j)] += g.v.a[sz(j)];
    f.m0.assign(m.data(), h, 0, log_, side::right, *k_);
    f.m1.assign(m.data() + h, pt, 0, log_, side::right, *k_);
    f.c0.assign(c.data(), h, 0, log_, side::right, *k_);
    f.c1.assign(c.data() + h, pt, 0, log_, side::right, *k_);
    f.db.assign(g.d.b.data(), pt, 0, log_, side::right, *k_);
    f.da.assign(g.d.a.data(), pt, 0, log_, side::right, *k_);
    std::vector<u32> dm(sz(pt)), dc(sz(pt)), nb(sz(pt));
    window({&minus_e2_, &f.db}, pt, dm.data());
    window({&e1_, &f.db}, pt, dc.data());
    for (i64 j = 0; j < pt; ++j) {
      dc[sz(j)] += g.d.a[sz(j)];
      nb[sz(j)] = 0u - g.v.b[sz(j)];
    }
    f.dm.assign(dm.data(), pt, 0, log_, side::right, *k_);
    f.dc.assign(dc.data(), pt, 0, log_, side::right, *k_);
    f.minus_b.assign(nb.data(), pt, 0, log_, side::right, *k_);
  }

  // x^2 and 2 x x' - x_b^2 (the derivative, in the part without u).
  dual square(const dual& x) {
    const i64 h = h_, pt = pt_, p = p_;
    const u32* a = x.v.a.data();
    const u32* b = x.v.b.data();
    a0l_.assign(a, h, 0, log_, side::left, *k_);
    b0l_.assign(b, h, 0, log_, side::left, *k_);
    w_[0].assign(a, h, 0, log_, side::right, *k_);       // a0
    w_[1].assign(a + h, pt, 0, log_, side::right, *k_);  // a1
    w_[2].assign(b, h, 0, log_, side::right, *k_);       // b0
    w_[3].assign(b + h, pt, 0, log_, side::right, *k_);  // b1
    // bb = x_b^2 mod t^p, made again for its products by e1 and -e2.
    std::vector<u32> bb(sz(p));
    low_and_high({&b0l_, &w_[2]}, {&b0l_, &w_[3], &b0l_, &w_[3]}, bb.data());
    w_[4].assign(bb.data(), h, 0, log_, side::right, *k_);
    w_[5].assign(bb.data() + h, pt, 0, log_, side::right, *k_);
    dual r;
    r.v.a.resize(sz(p));
    r.v.b.resize(sz(p));
    low_and_high({&a0l_, &w_[0], &minus_e2_, &w_[4]},
                 {&a0l_, &w_[1], &a0l_, &w_[1], &minus_e2_, &w_[5]}, r.v.a.data());
    low_and_high({&a0l_, &w_[2], &a0l_, &w_[2], &e1_, &w_[4]},
                 {&a0l_, &w_[3], &a0l_, &w_[3], &b0l_, &w_[1], &b0l_, &w_[1], &e1_, &w_[5]},
                 r.v.b.data());
    // The derivative: x x' from x0 (x cut to h >= pt terms) and x'.
    w_[0].assign(x.d.a.data(), pt, 0, log_, side::right, *k_);
    w_[1].assign(x.d.b.data(), pt, 0, log_, side::right, *k_);
    std::vector<u32> bd(sz(pt));
    window({&b0l_, &w_[1]}, pt, bd.data());
    w_[2].assign(bd.data(), pt, 0, log_, side::right, *k_);
    r.d.a.resize(sz(pt));
    r.d.b.resize(sz(pt));
    window({&a0l_, &w_[0], &minus_e2_, &w_[2]}, pt, r.d.a.data());
    window({&a0l_, &w_[1], &b0l_, &w_[0], &e1_, &w_[2]}, pt, r.d.b.data());
    for (i64 j = 0; j < pt; ++j) {
      r.d.a[sz(j)] = 2u * r.d.a[sz(j)] - bb[sz(j)];
      r.d.b[sz(j)] *= 2u;
    }
    return r;
  }

  // x g; the derivative x' g + x g' - x_b g_b.
  dual multiply(const dual& x, const factor& g) {
    const i64 h = h_, pt = pt_, p = p_;
    const u32* a = x.v.a.data();
    const u32* b = x.v.b.data();
    a0l_.assign(a, h, 0, log_, side::left, *k_);
    b0l_.assign(b, h, 0, log_, side::left, *k_);
    w_[0].assign(a + h, pt, 0, log_, side::left, *k_);  // a1
    w_[1].assign(b + h, pt, 0, log_, side::left, *k_);  // b1
    dual r;
    r.v.a.resize(sz(p));
    r.v.b.resize(sz(p));
    low_and_high({&a0l_, &g.a0, &b0l_, &g.m0},
                 {&a0l_, &g.a1, &w_[0], &g.a0, &b0l_, &g.m1, &w_[1], &g.m0}, r.v.a.data());
    low_and_high({&a0l_, &g.b0, &b0l_, &g.c0},
                 {&a0l_, &g.b1, &w_[0], &g.b0, &b0l_, &g.c1, &w_[1], &g.c0}, r.v.b.data());
    w_[0].assign(x.d.a.data(), pt, 0, log_, side::left, *k_);
    w_[1].assign(x.d.b.data(), pt, 0, log_, side::left, *k_);
    r.d.a.resize(sz(pt));
    r.d.b.resize(sz(pt));
    window({&w_[0], &g.a0, &w_[1], &g.m0, &a0l_, &g.da, &b0l_, &g.dm, &b0l_, &g.minus_b}, pt,
           r.d.a.data());
    window({&w_[0], &g.b0, &w_[1], &g.c0, &a0l_, &g.db, &b0l_, &g.dc}, pt, r.d.b.data());
    return r;
  }

 private:
  using list = std::initializer_list<const spectrum*>;

  // out[0, count) = the sum of the listed pairs' products.
  void window(list pairs, i64 count, u32* out) {
    window_of_sum(pairs.begin(), static_cast<int>(pairs.size() / 2), 0, count, out, *k_);
  }
  // out[0, p) = low + t^h high: `low` the products of low parts (whole, 2h - 1
  // terms, of which p are kept), `high` those with one high part (pt terms).
  void low_and_high(list low, list high, u32* out) {
    window(low, p_, out);
    window(high, pt_, cross_.data());
    for (i64 j = 0; j < pt_; ++j) out[sz(h_ + j)] += cross_[sz(j)];
  }

  i64 h_, pt_, p_;
  int log_;
  const series_kernels* k_;
  spectrum e1_, minus_e2_;  // e1 and -e2 mod t^h (the rest is 0), left
  spectrum a0l_, b0l_;      // x cut to h terms, left
  spectrum w_[6];           // work
  std::vector<u32> row_, cross_;
};

// powers_of_gamma on split transforms: lambda and gamma as before, then the
// powers.
powers powers_of_gamma_split(const std::vector<u32>& e1, const std::vector<u32>& e2, i64 h, i64 pt,
                             i64 period, const series_kernels& k) {
  dual lambda, gamma;
  {
    dual_algebra alg(e1, e2, h + pt, pt, k);
    lambda = one_minus_u_inverse(alg);
    gamma = alg.times_one_plus_u(alg.square(lambda));
  }
  const auto m = static_cast<std::uint64_t>(period / 2);
  if (m == 0) {
    dual one{quad_element{std::vector<u32>(sz(h + pt), 0u), std::vector<u32>(sz(h + pt), 0u)},
             {std::vector<u32>(sz(pt), 0u), std::vector<u32>(sz(pt), 0u)}};
    one.v.a[0] = 1u;
    return {std::move(lambda), std::move(one), std::move(gamma)};
  }
  split_algebra alg(e1, e2, h, pt, k);
  split_algebra::factor base;
  alg.make_factor(gamma, base);
  int top = 63;
  while (((m >> top) & 1u) == 0) --top;
  dual r = gamma;
  for (int bit = top - 1; bit >= 0; --bit) {
    r = alg.square(r);
    if ((m >> bit) & 1u) r = alg.multiply(r, base);
  }
  dual phi = alg.multiply(alg.square(r), base);
  return {std::move(lambda), std::move(r), std::move(phi)};
}

std::vector<u32> times_t(std::vector<u32> x) {
  std::rotate(x.rbegin(), x.rbegin() + 1, x.rend());
  x[0] = 0u;
  return x;
}

}  // namespace

kernel_factor factor_kernel(i64 period, i64 n, const series_kernels& k) {
  assert(period >= 1 && period % 2 == 1 && n >= 1);
  kernel_factor f{std::vector<u32>(1, 0u), std::vector<u32>(1, 0u), {}, {}};
  // Precisions n, ceil(n / 2), ... down to 1, so that the last step's
  // products are no longer than they must be.
  std::vector<i64> ladder{n};
  while (ladder.back() > 1) ladder.push_back((ladder.back() + 1) / 2);
  std::reverse(ladder.begin(), ladder.end());
  for (std::size_t step = 1; step < ladder.size(); ++step) {
    poll_stop();
    const i64 h = ladder[step - 1], p = ladder[step], pt = p - h;
    f.e1.resize(sz(p), 0u);
    f.e2.resize(sz(p), 0u);
    // Split transforms where the value's products would be transforms at all.
    powers pw =
        transform_pays(p, p, 0, p, k) ? powers_of_gamma_split(f.e1, f.e2, h, pt, period, k) : [&] {
          dual_algebra alg(f.e1, f.e2, p, pt, k);
          return powers_of_gamma(alg, period);
        }();
    const dual& phi = pw.phi;
    // F = (e1 - t Phi_b, e2 + t Phi_a) from t^h on: f1 and f2, pt terms.
    std::vector<u32> f1(sz(pt)), f2(sz(pt));
    for (i64 j = 0; j < pt; ++j) {
      f1[sz(j)] = f.e1[sz(h + j)] - phi.v.b[sz(h + j - 1)];
      f2[sz(j)] = f.e2[sz(h + j)] + phi.v.a[sz(h + j - 1)];
    }
    // z = -Phi'. J = [[1 - t (z0 + e1 z1), t z1], [-t e2 z1, 1 - t z0]].
    const auto product = [&](const u32* x, const u32* y, u32* out) {
      multiply_truncated(x, y, pt, out, k);
    };
    std::vector<u32> z0(sz(pt)), z1(sz(pt)), w(sz(pt));
    for (i64 j = 0; j < pt; ++j) {
      z0[sz(j)] = 0u - phi.d.a[sz(j)];
      z1[sz(j)] = 0u - phi.d.b[sz(j)];
    }
    std::vector<u32> j11(sz(pt)), j12 = times_t(z1), j21(sz(pt)), j22(sz(pt));
    product(f.e1.data(), z1.data(), w.data());
    for (i64 j = 0; j < pt; ++j) w[sz(j)] += z0[sz(j)];
    w = times_t(w);
    for (i64 j = 0; j < pt; ++j) j11[sz(j)] = (j == 0 ? 1u : 0u) - w[sz(j)];
    product(f.e2.data(), z1.data(), w.data());
    w = times_t(w);
    for (i64 j = 0; j < pt; ++j) j21[sz(j)] = 0u - w[sz(j)];
    const std::vector<u32> tz0 = times_t(z0);
    for (i64 j = 0; j < pt; ++j) j22[sz(j)] = (j == 0 ? 1u : 0u) - tz0[sz(j)];
    // det = j11 j22 - j12 j21, a unit; delta = J^-1 F = (adj J) F / det.
    std::vector<u32> det(sz(pt)), idet(sz(pt)), d1(sz(pt)), d2(sz(pt));
    product(j11.data(), j22.data(), det.data());
    product(j12.data(), j21.data(), w.data());
    for (i64 j = 0; j < pt; ++j) det[sz(j)] -= w[sz(j)];
    inverse_series(det.data(), pt, idet.data(), k);
    // adj J F = (j22 f1 - j12 f2, j11 f2 - j21 f1).
    product(j22.data(), f1.data(), d1.data());
    product(j12.data(), f2.data(), w.data());
    for (i64 j = 0; j < pt; ++j) d1[sz(j)] -= w[sz(j)];
    product(j11.data(), f2.data(), d2.data());
    product(j21.data(), f1.data(), w.data());
    for (i64 j = 0; j < pt; ++j) d2[sz(j)] -= w[sz(j)];
    product(d1.data(), idet.data(), d1.data());
    product(d2.data(), idet.data(), d2.data());
    for (i64 j = 0; j < pt; ++j) {
      f.e1[sz(h + j)] -= d1[sz(j)];
      f.e2[sz(h + j)] -= d2[sz(j)];
    }
    if (step + 1 == ladder.size()) {
      // gamma^m and 1 / (1 - u) move by x' dq, dq = -d2 + d1 u, from t^h on.
      quad_element dq{std::vector<u32>(sz(pt)), d1};
      for (i64 j = 0; j < pt; ++j) dq.a[sz(j)] = 0u - d2[sz(j)];
      quadratic_algebra s(f.e1.data(), f.e2.data(), pt, k);
      const auto moved = [&](dual& x) {
        quad_element change;
        s.multiply(x.d, dq, change);
        for (i64 j = 0; j < pt; ++j) {
          x.v.a[sz(h + j)] += change.a[sz(j)];
          x.v.b[sz(h + j)] += change.b[sz(j)];
        }
        return std::move(x.v);
      };
      f.gamma_half = moved(pw.half);
      f.one_minus_u_inverse = moved(pw.lambda);
    }
  }
  if (n == 1) {
    quadratic_algebra alg(f.e1.data(), f.e2.data(), 1, k);
    quad_element gamma = alg.one_minus_u_inverse();
    alg.square(gamma, gamma);
    alg.multiply(gamma, alg.constant(1, 1), gamma);
    f.gamma_half = alg.power(gamma, static_cast<std::uint64_t>(period / 2));
    f.one_minus_u_inverse = alg.one_minus_u_inverse();
  }
  return f;
}

kernel_factor factor_kernel_by_fixed_point(i64 period, i64 n, const series_kernels& k) {
  assert(period >= 1 && period % 2 == 1 && n >= 1);
  kernel_factor f{std::vector<u32>(sz(n), 0u), std::vector<u32>(sz(n), 0u), {}, {}};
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
