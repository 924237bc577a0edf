// Newton's step from precision h to p = min(2h, n). With e known modulo t^h,
// F(e) = (e1 - t Phi_b, e2 + t Phi_a) is 0 modulo t^h; its Jacobian is
// I - t D, where D comes from z = Q mod q, Q the quotient of Phi by q: moving
// e2 alone moves Phi mod q by -z, and moving e1 by u z. z is carried along the
// powering as the derivative in e2 (every element x with x' = dx/de2, the
// product rule plus the -x_b y_b that u^2 = e1 u - e2 adds), to precision
// p - h, which the correction -J^-1 F needs, since F is t^h times a series.
// The same derivative moves gamma^m from the old q to the new one: the change
// dq = de2 - u de1 is t^h times a series, so x' dq is exact to t^2h.
//
// Short steps take the algebras of series/quadratic_algebra.h (value at p,
// derivative at p - h). Once the products are transforms, a step runs on split
// transforms (split_algebra below), where the derivative's products reuse the
// value's transforms and the first coefficients of its values come from the
// step before; gamma and 1 / (1 - u) come in closed form from e1 and e2, and
// 1 / q(1) and 1 / det J are carried from one step to the next.
#include "series/kernel_factor.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <initializer_list>
#include <memory>
#include <optional>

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
//
// With x1 transformed at t^h, the two windows are one sum, whose products
// reach h + p - 1 terms and wrap onto its first c = h + p - 1 - 2^k
// coefficients; where the step before made those (c at most its h, below about
// p = 0.8 2^k), a sum takes one inverse transform, and a square its right
// factors whole (x0 + 2 t^h x1), three fewer transforms again.
//
// The first coefficients of every value a split step makes, in the order it
// makes them: a step's powering repeats the one before it, call for call, and
// a value's first h coefficients depend on e modulo t^h alone, so those the
// step before made (with e to h terms) are this step's too.
struct prefix_tape {
  std::vector<std::vector<u32>> rows;
};

class split_algebra {
 public:
  split_algebra(const std::vector<u32>& e1, const std::vector<u32>& e2, i64 h, i64 pt,
                const series_kernels& k)
      : h_(h),
        pt_(pt),
        p_(h + pt),
        log_(ceil_log2(std::max(2 * h - 1, h + pt))),
        k_(&k),
        e1_row_(e1.begin(), e1.begin() + h),
        e2_row_(e2.begin(), e2.begin() + h) {
    assert(pt >= 1 && pt <= h);
    std::vector<u32> minus_e2(sz(h));
    for (i64 j = 0; j < h; ++j) minus_e2[sz(j)] = 0u - e2[sz(j)];
    e1_.assign(e1.data(), h, 0, log_, side::left, k);
    minus_e2_.assign(minus_e2.data(), h, 0, log_, side::left, k);
    row_.resize(sz(p_));
    whole_.resize(sz(p_));
    twice_.resize(sz(pt_));
    cross_.resize(sz(pt_));
    high_.resize(sz(pt_));
  }

  i64 precision() const { return p_; }
  i64 slope_precision() const { return pt_; }

  // The first coefficients of the values the step before made (previous, or
  // null), and where to keep those of this step's for the next (record, the
  // first `terms` of each, or null).
  void use_tapes(const prefix_tape* previous, prefix_tape* record, i64 terms) {
    previous_ = previous;
    record_ = record;
    record_terms_ = terms;
    call_ = 0;
  }

  // A base of the powering: its parts g_a, -e2 g_b, g_b, g_a + e1 g_b (value,
  // low and high) and those of its derivative, transformed once; dm also holds
  // -g_b, for the -x_b g_b that the derivative of x g adds to x_b (-e2 g'_b).
  struct factor {
    spectrum a0, a1, m0, m1, b0, b1, c0, c1;  // value parts
    spectrum da, dm, db, dc;                  // the derivative's
  };

  void make_factor(const dual& g, factor& f) {
    const i64 h = h_, pt = pt_, p = p_;
    f.b0.assign(g.v.b.data(), h, 0, log_, side::right, *k_);
    f.b1.assign(g.v.b.data() + h, pt, h, log_, side::right, *k_);
    f.a0.assign(g.v.a.data(), h, 0, log_, side::right, *k_);
    f.a1.assign(g.v.a.data() + h, pt, h, log_, side::right, *k_);
    std::vector<u32> m(sz(p)), c(sz(p));
    low_and_high({&minus_e2_, &f.b0}, {&minus_e2_, &f.b1}, m.data());
    low_and_high({&e1_, &f.b0}, {&e1_, &f.b1}, c.data());
    for (i64 j = 0; j < p; ++j) c[sz(j)] += g.v.a[sz(j)];
    f.m0.assign(m.data(), h, 0, log_, side::right, *k_);
    f.m1.assign(m.data() + h, pt, h, log_, side::right, *k_);
    f.c0.assign(c.data(), h, 0, log_, side::right, *k_);
    f.c1.assign(c.data() + h, pt, h, log_, side::right, *k_);
    f.db.assign(g.d.b.data(), pt, 0, log_, side::right, *k_);
    f.da.assign(g.d.a.data(), pt, 0, log_, side::right, *k_);
    std::vector<u32> dm(sz(pt)), dc(sz(pt));
    window({&minus_e2_, &f.db}, pt, dm.data());
    window({&e1_, &f.db}, pt, dc.data());
    for (i64 j = 0; j < pt; ++j) {
      dc[sz(j)] += g.d.a[sz(j)];
      dm[sz(j)] -= g.v.b[sz(j)];
    }
    f.dm.assign(dm.data(), pt, 0, log_, side::right, *k_);
    f.dc.assign(dc.data(), pt, 0, log_, side::right, *k_);
  }

  // 1 / (1 - u) = (1 - e1 + u) / q(1) and gamma = (1 + u) / (1 - u)^2 = (n_a +
  // n_b u) / q(1)^2, with n_a = 1 - 2 e1 - 3 e2 + e1 (e1 + e2) and n_b = 3 - e1 -
  // e2 (1 + u times the conjugate of (1 - u)^2 = (1 - e2) + (e1 - 2) u, whose
  // norm is q(1)^2), q(1) = 1 - e1 + e2. Their derivatives in e2 follow from
  // the same formulas: -lambda / q(1), and ((e1 - 3) - u) / q(1)^2 - 2 gamma / q(1).
  // lambda only where it is asked for (not null): the last step's.
  // q1_inverse: 1 / q(1) to h terms for these e (carried from the step before)
  // or empty.
  void lambda_and_gamma(dual* lambda, dual& gamma, const std::vector<u32>& q1_inverse) {
    const i64 h = h_, pt = pt_, p = p_;
    const std::vector<u32>& e1 = e1_row_;
    const std::vector<u32>& e2 = e2_row_;
    std::vector<u32> q1(sz(p), 0u), iq1(sz(p));
    std::vector<u32>& iq2 = iq2_;
    iq2.resize(sz(p));
    std::vector<u32> s(sz(h)), na(sz(p)), nb(sz(h)), one_minus_e1(sz(h));
    for (i64 j = 0; j < h; ++j) {
      const u32 one = j == 0 ? 1u : 0u;
      q1[sz(j)] = one - e1[sz(j)] + e2[sz(j)];
      s[sz(j)] = e1[sz(j)] + e2[sz(j)];
      nb[sz(j)] = 3u * one - s[sz(j)];
      one_minus_e1[sz(j)] = one - e1[sz(j)];
    }
    // 1 / q(1) cut to h terms, g, is kept as both factors (a0l_, w_[6]).
    if (i64(q1_inverse.size()) == h) {
      // Newton's step on these transforms: q(1) g = 1 + t^h E modulo t^p, and
      // 1 / q(1) = g - t^h g E. Since g has h terms, -E is the window from t^h
      // of e1 g - e2 g.
      std::copy(q1_inverse.begin(), q1_inverse.end(), iq1.begin());
      a0l_.assign(iq1.data(), h, 0, log_, side::left, *k_);
      w_[6].assign(iq1.data(), h, 0, log_, side::right, *k_);
      window_from({&e1_, &w_[6], &minus_e2_, &w_[6]}, h, pt, cross_.data());
      w_[7].assign(cross_.data(), pt, 0, log_, side::right, *k_);
      window({&a0l_, &w_[7]}, pt, iq1.data() + h);
    } else {
      inverse_series(q1.data(), p, iq1.data(), *k_);
      a0l_.assign(iq1.data(), h, 0, log_, side::left, *k_);
      w_[6].assign(iq1.data(), h, 0, log_, side::right, *k_);
    }
    // q(1)^-2 = g^2 + 2 t^h g (1 / q(1))_high.
    for (i64 j = 0; j < pt; ++j) twice_[sz(j)] = 2u * iq1[sz(h + j)];
    w_[7].assign(twice_.data(), pt, h, log_, side::right, *k_);
    low_and_high({&a0l_, &w_[6]}, {&a0l_, &w_[7]}, iq2.data());
    iq1_ = iq1;
    // e1 (e1 + e2) is a product of low parts alone.
    w_[0].assign(s.data(), h, 0, log_, side::right, *k_);
    window({&e1_, &w_[0]}, p, na.data());
    for (i64 j = 0; j < h; ++j) na[sz(j)] += (j == 0 ? 1u : 0u) - 2u * e1[sz(j)] - 3u * e2[sz(j)];
    w_[0].assign(iq2.data(), h, 0, log_, side::right, *k_);
    w_[1].assign(iq2.data() + h, pt, h, log_, side::right, *k_);
    w_[2].assign(na.data(), h, 0, log_, side::left, *k_);
    w_[3].assign(na.data() + h, pt, h, log_, side::left, *k_);
    w_[4].assign(nb.data(), h, 0, log_, side::left, *k_);
    gamma.v.a.resize(sz(p));
    gamma.v.b.resize(sz(p));
    low_and_high({&w_[2], &w_[0]}, {&w_[2], &w_[1], &w_[3], &w_[0]}, gamma.v.a.data());
    low_and_high({&w_[4], &w_[0]}, {&w_[4], &w_[1]}, gamma.v.b.data());
    // The derivatives, with q(1)^-1 and q(1)^-2 cut to h terms (w_[6], w_[0]).
    std::vector<u32> m(sz(pt));
    gamma.d.a.resize(sz(pt));
    gamma.d.b.resize(sz(pt));
    for (i64 j = 0; j < pt; ++j) m[sz(j)] = 0u - 2u * gamma.v.a[sz(j)];
    w_[1].assign(m.data(), pt, 0, log_, side::left, *k_);
    window({&e1_, &w_[0], &w_[1], &w_[6]}, pt, gamma.d.a.data());
    for (i64 j = 0; j < pt; ++j) {
      gamma.d.a[sz(j)] -= 3u * iq2[sz(j)];
      m[sz(j)] = 0u - 2u * gamma.v.b[sz(j)];
    }
    w_[1].assign(m.data(), pt, 0, log_, side::left, *k_);
    window({&w_[1], &w_[6]}, pt, gamma.d.b.data());
    for (i64 j = 0; j < pt; ++j) gamma.d.b[sz(j)] -= iq2[sz(j)];
    if (lambda == nullptr) return;
    w_[2].assign(one_minus_e1.data(), h, 0, log_, side::left, *k_);
    w_[5].assign(iq1.data() + h, pt, h, log_, side::right, *k_);
    lambda->v.a.resize(sz(p));
    low_and_high({&w_[2], &w_[6]}, {&w_[2], &w_[5]}, lambda->v.a.data(), false);
    lambda->d.a.resize(sz(pt));
    lambda->d.b.resize(sz(pt));
    for (i64 j = 0; j < pt; ++j) {
      m[sz(j)] = 0u - lambda->v.a[sz(j)];
      lambda->d.b[sz(j)] = 0u - iq2[sz(j)];
    }
    w_[1].assign(m.data(), pt, 0, log_, side::left, *k_);
    window({&w_[1], &w_[6]}, pt, lambda->d.a.data());
    lambda->v.b = std::move(iq1);
  }

  // 1 / q(1) to p terms for e corrected by (d1, d2) from t^h on: q(1) moves by
  // t^h (d1 - d2), so its inverse by -t^h (d1 - d2) / q(1)^2 (the square of the
  // move is past t^p).
  std::vector<u32> corrected_q1_inverse(const std::vector<u32>& d1, const std::vector<u32>& d2) {
    const i64 pt = pt_;
    std::vector<u32> d(sz(pt)), moved(sz(pt));
    for (i64 j = 0; j < pt; ++j) d[sz(j)] = d1[sz(j)] - d2[sz(j)];
    multiply_truncated(iq2_.data(), d.data(), pt, moved.data(), *k_);
    std::vector<u32> r = iq1_;
    for (i64 j = 0; j < pt; ++j) r[sz(h_ + j)] -= moved[sz(j)];
    return r;
  }

  // Newton's correction (d1, d2) = J^-1 F modulo t^pt, J = [[1 - t (z0 + e1
  // z1), t z1], [-t e2 z1, 1 - t z0]]: (adj J) F / det J, det J a unit.
  // det_inverse: 1 / det J from the step before (det J modulo t^pt depends on e
  // modulo t^(pt - 1) alone, which that step had), extended here to pt terms.
  void correction(const std::vector<u32>& z0, const std::vector<u32>& z1,
                  const std::vector<u32>& f1, const std::vector<u32>& f2, std::vector<u32>& d1,
                  std::vector<u32>& d2, std::vector<u32>& det_inverse) {
    const i64 pt = pt_;
    std::vector<u32> e1z1(sz(pt)), me2z1(sz(pt)), j11(sz(pt)), j12(sz(pt)), mj21(sz(pt)),
        j22(sz(pt)), det(sz(pt)), idet(sz(pt)), mf2(sz(pt));
    w_[0].assign(z1.data(), pt, 0, log_, side::right, *k_);
    window({&e1_, &w_[0]}, pt, e1z1.data());
    window({&minus_e2_, &w_[0]}, pt, me2z1.data());
    for (i64 j = 0; j < pt; ++j) {
      const bool first = j == 0;
      j11[sz(j)] = first ? 1u : 0u - z0[sz(j - 1)] - e1z1[sz(j - 1)];
      j12[sz(j)] = first ? 0u : z1[sz(j - 1)];
      mj21[sz(j)] = first ? 0u : 0u - me2z1[sz(j - 1)];  // -j21 = t e2 z1
      j22[sz(j)] = first ? 1u : 0u - z0[sz(j - 1)];
      mf2[sz(j)] = 0u - f2[sz(j)];
    }
    w_[0].assign(j11.data(), pt, 0, log_, side::left, *k_);
    w_[1].assign(j12.data(), pt, 0, log_, side::left, *k_);
    w_[2].assign(j22.data(), pt, 0, log_, side::right, *k_);
    w_[3].assign(mj21.data(), pt, 0, log_, side::right, *k_);
    window({&w_[0], &w_[2], &w_[1], &w_[3]}, pt, det.data());
    const i64 known = std::min<i64>(i64(det_inverse.size()), pt);
    if (known >= 1) {
      std::copy(det_inverse.begin(), det_inverse.begin() + known, idet.begin());
      extend_inverse_series(det.data(), pt, idet.data(), known, *k_);
    } else {
      inverse_series(det.data(), pt, idet.data(), *k_);
    }
    det_inverse = idet;
    // adj J F = (j22 f1 - j12 f2, j11 f2 - j21 f1).
    w_[4].assign(f1.data(), pt, 0, log_, side::left, *k_);
    w_[5].assign(f2.data(), pt, 0, log_, side::right, *k_);
    a0l_.assign(mf2.data(), pt, 0, log_, side::right, *k_);
    d1.resize(sz(pt));
    d2.resize(sz(pt));
    window({&w_[4], &w_[2], &w_[1], &a0l_}, pt, d1.data());
    window({&w_[0], &w_[5], &w_[4], &w_[3]}, pt, d2.data());
    w_[0].assign(idet.data(), pt, 0, log_, side::right, *k_);
    w_[1].assign(d1.data(), pt, 0, log_, side::left, *k_);
    w_[2].assign(d2.data(), pt, 0, log_, side::left, *k_);
    window({&w_[1], &w_[0]}, pt, d1.data());
    window({&w_[2], &w_[0]}, pt, d2.data());
  }

  // x = x^2, and x' = 2 x x' - x_b^2 (the derivative, in the part without u).
  void square(dual& x) {
    const i64 h = h_, pt = pt_;
    u32* a = x.v.a.data();
    u32* b = x.v.b.data();
    a0l_.assign(a, h, 0, log_, side::left, *k_);
    b0l_.assign(b, h, 0, log_, side::left, *k_);
    u32* bb = row_.data();
    if (wraps_are_known(3)) {
      // The right factors whole: a0 + 2 t^h a1 and b0 + 2 t^h b1 (x0 times
      // them is x^2's part, the high ones doubled), and x_b^2 of p terms, so
      // that each sum takes one spectrum a factor (their products reach as
      // far as the high parts' do).
      for (const int part : {0, 1}) {
        const u32* v = part == 0 ? a : b;
        std::copy(v, v + h, whole_.data());
        for (i64 j = 0; j < pt; ++j) whole_[sz(h + j)] = 2u * v[h + j];
        w_[2 * part].assign(whole_.data(), p_, 0, log_, side::right, *k_);
      }
      whole_window({&b0l_, &w_[2]}, bb);
      w_[4].assign(bb, p_, 0, log_, side::right, *k_);
      whole_window({&a0l_, &w_[0], &minus_e2_, &w_[4]}, a);
      whole_window({&a0l_, &w_[2], &b0l_, &w_[0], &e1_, &w_[4]}, b);
    } else {
      square_by_parts(a, b);
    }
    // The derivative: x x' from x0 (x cut to h >= pt terms) and x'.
    w_[0].assign(x.d.a.data(), pt, 0, log_, side::right, *k_);
    w_[1].assign(x.d.b.data(), pt, 0, log_, side::right, *k_);
    window({&b0l_, &w_[1]}, pt, twice_.data());
    w_[2].assign(twice_.data(), pt, 0, log_, side::right, *k_);
    window({&a0l_, &w_[0], &minus_e2_, &w_[2]}, pt, x.d.a.data());
    window({&a0l_, &w_[1], &b0l_, &w_[0], &e1_, &w_[2]}, pt, x.d.b.data());
    for (i64 j = 0; j < pt; ++j) {
      x.d.a[sz(j)] = 2u * x.d.a[sz(j)] - bb[j];
      x.d.b[sz(j)] *= 2u;
    }
  }

  // x^2's value by low and high parts (a0l_ and b0l_ made): bb = x_b^2 to row_.
  void square_by_parts(u32* a, u32* b) {
    const i64 h = h_, pt = pt_;
    w_[0].assign(a, h, 0, log_, side::right, *k_);  // a0
    w_[2].assign(b, h, 0, log_, side::right, *k_);  // b0
    // The high parts enter only doubled (2 a0 a1, 2 b0 a1, 2 b0 b1, 2 a0 b1).
    for (i64 j = 0; j < pt; ++j) {
      twice_[sz(j)] = 2u * a[h + j];
      cross_[sz(j)] = 2u * b[h + j];
    }
    w_[1].assign(twice_.data(), pt, h, log_, side::right, *k_);  // 2 a1
    w_[3].assign(cross_.data(), pt, h, log_, side::right, *k_);  // 2 b1
    // bb = x_b^2 mod t^p, made again for its products by e1 and -e2.
    u32* bb = row_.data();
    low_and_high({&b0l_, &w_[2]}, {&b0l_, &w_[3]}, bb);
    w_[4].assign(bb, h, 0, log_, side::right, *k_);
    w_[5].assign(bb + h, pt, h, log_, side::right, *k_);
    low_and_high({&a0l_, &w_[0], &minus_e2_, &w_[4]}, {&a0l_, &w_[1], &minus_e2_, &w_[5]}, a);
    low_and_high({&a0l_, &w_[2], &b0l_, &w_[0], &e1_, &w_[4]},
                 {&a0l_, &w_[3], &b0l_, &w_[1], &e1_, &w_[5]}, b);
  }

  // x = x g, and x' = x' g + x g' - x_b g_b.
  void multiply(dual& x, const factor& g) {
    const i64 h = h_, pt = pt_;
    u32* a = x.v.a.data();
    u32* b = x.v.b.data();
    a0l_.assign(a, h, 0, log_, side::left, *k_);
    b0l_.assign(b, h, 0, log_, side::left, *k_);
    w_[0].assign(a + h, pt, h, log_, side::left, *k_);  // a1
    w_[1].assign(b + h, pt, h, log_, side::left, *k_);  // b1
    low_and_high({&a0l_, &g.a0, &b0l_, &g.m0},
                 {&a0l_, &g.a1, &w_[0], &g.a0, &b0l_, &g.m1, &w_[1], &g.m0}, a);
    low_and_high({&a0l_, &g.b0, &b0l_, &g.c0},
                 {&a0l_, &g.b1, &w_[0], &g.b0, &b0l_, &g.c1, &w_[1], &g.c0}, b);
    w_[0].assign(x.d.a.data(), pt, 0, log_, side::left, *k_);
    w_[1].assign(x.d.b.data(), pt, 0, log_, side::left, *k_);
    window({&w_[0], &g.a0, &w_[1], &g.m0, &a0l_, &g.da, &b0l_, &g.dm}, pt, x.d.a.data());
    window({&w_[0], &g.b0, &w_[1], &g.c0, &a0l_, &g.db, &b0l_, &g.dc}, pt, x.d.b.data());
  }

  // x = x y, and x' = x' y + x y' - x_b y_b, y made ready for this product
  // alone (cheaper than a factor where a base is multiplied in once).
  void multiply(dual& x, const dual& y) {
    const i64 h = h_, pt = pt_;
    u32* a = x.v.a.data();
    u32* b = x.v.b.data();
    spectrum& a1 = w_[0];
    spectrum& b1 = w_[1];
    spectrum& c0 = w_[2];
    spectrum& c1 = w_[3];
    spectrum& d0 = w_[4];
    spectrum& d1 = w_[5];
    spectrum& bb0 = w_[6];
    spectrum& bb1 = w_[7];
    a0l_.assign(a, h, 0, log_, side::left, *k_);
    b0l_.assign(b, h, 0, log_, side::left, *k_);
    a1.assign(a + h, pt, h, log_, side::left, *k_);
    b1.assign(b + h, pt, h, log_, side::left, *k_);
    c0.assign(y.v.a.data(), h, 0, log_, side::right, *k_);
    c1.assign(y.v.a.data() + h, pt, h, log_, side::right, *k_);
    d0.assign(y.v.b.data(), h, 0, log_, side::right, *k_);
    d1.assign(y.v.b.data() + h, pt, h, log_, side::right, *k_);
    // bb = x_b y_b mod t^p, made again for its products by e1 and -e2.
    u32* bb = row_.data();
    low_and_high({&b0l_, &d0}, {&b0l_, &d1, &b1, &d0}, bb);
    bb0.assign(bb, h, 0, log_, side::right, *k_);
    bb1.assign(bb + h, pt, h, log_, side::right, *k_);
    low_and_high({&a0l_, &c0, &minus_e2_, &bb0}, {&a0l_, &c1, &a1, &c0, &minus_e2_, &bb1}, a);
    low_and_high({&a0l_, &d0, &b0l_, &c0, &e1_, &bb0},
                 {&a0l_, &d1, &a1, &d0, &b0l_, &c1, &b1, &c0, &e1_, &bb1}, b);
    // The derivative, modulo t^pt: x and y cut to h terms, x' and y'.
    spectrum& xa = w_[0];
    spectrum& xb = w_[1];
    spectrum& ya = w_[3];
    spectrum& yb = w_[5];
    spectrum& bd = w_[6];
    xa.assign(x.d.a.data(), pt, 0, log_, side::left, *k_);
    xb.assign(x.d.b.data(), pt, 0, log_, side::left, *k_);
    ya.assign(y.d.a.data(), pt, 0, log_, side::right, *k_);
    yb.assign(y.d.b.data(), pt, 0, log_, side::right, *k_);
    window({&xb, &d0, &b0l_, &yb}, pt, twice_.data());  // x'_b y_b + x_b y'_b
    bd.assign(twice_.data(), pt, 0, log_, side::right, *k_);
    window({&xa, &c0, &a0l_, &ya, &minus_e2_, &bd}, pt, x.d.a.data());
    window({&xa, &d0, &xb, &c0, &a0l_, &yb, &b0l_, &ya, &e1_, &bd}, pt, x.d.b.data());
    for (i64 j = 0; j < pt; ++j) x.d.a[sz(j)] -= bb[j];
  }

  // x moved with q by t^h (d1, d2): x.v += t^h x.d dq, dq = -d2 + d1 u of pt
  // terms (the algebra's product modulo t^pt, with e modulo t^h, which the
  // correction leaves). prepare_move transforms dq once for every x.
  void prepare_move(const quad_element& dq) {
    w_[6].assign(dq.a.data(), pt_, 0, log_, side::right, *k_);
    w_[7].assign(dq.b.data(), pt_, 0, log_, side::right, *k_);
  }
  void move(dual& x) {
    const i64 h = h_, pt = pt_;
    w_[0].assign(x.d.a.data(), pt, 0, log_, side::left, *k_);
    w_[1].assign(x.d.b.data(), pt, 0, log_, side::left, *k_);
    window({&w_[1], &w_[7]}, pt, twice_.data());
    w_[2].assign(twice_.data(), pt, 0, log_, side::right, *k_);
    window({&w_[0], &w_[6], &minus_e2_, &w_[2]}, pt, cross_.data());
    window({&w_[0], &w_[7], &w_[1], &w_[6], &e1_, &w_[2]}, pt, high_.data());
    for (i64 j = 0; j < pt; ++j) {
      x.v.a[sz(h + j)] += cross_[sz(j)];
      x.v.b[sz(h + j)] += high_[sz(j)];
    }
  }

 private:
  using list = std::initializer_list<const spectrum*>;

  // out[0, count) = the sum of the listed pairs' products (from t^first).
  void window(list pairs, i64 count, u32* out) { window_from(pairs, 0, count, out); }
  void window_from(list pairs, i64 first, i64 count, u32* out) {
    window_of_sum(pairs.begin(), static_cast<int>(pairs.size() / 2), first, count, out, *k_);
  }
  // out[0, p) = low + t^h high: `low` the products of low parts (whole, 2h - 1
  // terms, of which p are kept), `high` those with one high part, transformed
  // at t^h (their first pt terms are kept). Both in one inverse transform where
  // it can be: the high products run to 2h + pt - 1 terms and wrap onto the
  // first c = h + p - 1 - 2^k coefficients only, which the step before made
  // (its e agreed with this one's to more terms than c). `taped`: the call is
  // one that every step makes in the same order (see prefix_tape).
  void low_and_high(list low, list high, u32* out, bool taped = true) {
    const spectrum* pairs[2 * max_pairs];
    std::size_t n = 0;
    i64 reach = 0;
    for (const list& l : {low, high}) {
      for (const spectrum* const* q = l.begin(); q != l.end(); q += 2) {
        assert(n + 2 <= 2 * max_pairs);
        pairs[n++] = q[0];
        pairs[n++] = q[1];
        reach = std::max(reach, q[0]->terms() + q[1]->terms() - 1);
      }
    }
    const i64 c = std::max<i64>(0, reach - (i64{1} << log_));
    const std::vector<u32>* known = nullptr;
    if (taped) {
      if (c > 0 && previous_ != nullptr && call_ < previous_->rows.size() &&
          i64(previous_->rows[call_].size()) >= c)
        known = &previous_->rows[call_];
      ++call_;
    }
    if (c == 0 || known != nullptr) {
      window_of_sum(pairs, static_cast<int>(n / 2), c, p_ - c, out + c, *k_);
      if (c > 0) std::copy(known->begin(), known->begin() + c, out);
    } else {
      window(low, p_, out);
      window_from(high, h_, pt_, high_.data());
      for (i64 j = 0; j < pt_; ++j) out[h_ + j] += high_[sz(j)];
    }
    if (taped && record_ != nullptr)
      record_->rows.emplace_back(out, out + std::min(record_terms_, p_));
  }

  static constexpr std::size_t max_pairs = 8;

  // Whether the next `calls` sums may reach h + p - 1 terms: their wrap is
  // nothing, or the step before made the coefficients it falls on.
  bool wraps_are_known(std::size_t calls) const {
    const i64 c = h_ + p_ - 1 - (i64{1} << log_);
    if (c <= 0) return true;
    if (previous_ == nullptr || call_ + calls > previous_->rows.size()) return false;
    for (std::size_t j = call_; j < call_ + calls; ++j)
      if (i64(previous_->rows[j].size()) < c) return false;
    return true;
  }
  // out[0, p) = the sum of the listed pairs' products, reaching at most h + p
  // - 1 terms, its wrapped coefficients from the step before (a taped call;
  // wraps_are_known said so).
  void whole_window(list pairs, u32* out) {
    i64 reach = 0;
    for (const spectrum* const* q = pairs.begin(); q != pairs.end(); q += 2)
      reach = std::max(reach, q[0]->terms() + q[1]->terms() - 1);
    assert(reach <= h_ + p_ - 1);
    const i64 c = std::max<i64>(0, reach - (i64{1} << log_));
    window_from(pairs, c, p_ - c, out + c);
    if (c > 0) {
      const std::vector<u32>& known = previous_->rows[call_];
      std::copy(known.begin(), known.begin() + c, out);
    }
    ++call_;
    if (record_ != nullptr) record_->rows.emplace_back(out, out + std::min(record_terms_, p_));
  }

  i64 h_, pt_, p_;
  int log_;
  const series_kernels* k_;
  const prefix_tape* previous_ = nullptr;  // the step before's, or null
  prefix_tape* record_ = nullptr;          // this step's, for the next, or null
  i64 record_terms_ = 0;
  std::size_t call_ = 0;
  spectrum e1_, minus_e2_;  // e1 and -e2 mod t^h (the rest is 0), left
  spectrum a0l_, b0l_;      // x cut to h terms, left
  spectrum w_[8];           // work
  std::vector<u32> e1_row_, e2_row_;
  std::vector<u32> iq1_, iq2_;                           // 1 / q(1) and its square, p terms
  std::vector<u32> row_, whole_, twice_, cross_, high_;  // work rows (p, p, pt, pt, pt terms)
};

// powers_of_gamma on split transforms: lambda and gamma as before, then the
// powers.
powers powers_of_gamma_split(split_algebra& alg, i64 period, bool last,
                             const std::vector<u32>& q1_inverse) {
  dual lambda, gamma;
  alg.lambda_and_gamma(last ? &lambda : nullptr, gamma, q1_inverse);
  const auto m = static_cast<std::uint64_t>(period / 2);
  if (m == 0) {
    const i64 p = alg.precision(), pt = alg.slope_precision();
    dual one{quad_element{std::vector<u32>(sz(p), 0u), std::vector<u32>(sz(p), 0u)},
             {std::vector<u32>(sz(pt), 0u), std::vector<u32>(sz(pt), 0u)}};
    one.v.a[0] = 1u;
    return {std::move(lambda), std::move(one), std::move(gamma)};
  }
  int top = 63;
  while (((m >> top) & 1u) == 0) --top;
  dual r = gamma;
  dual phi;
  if ((m & (m - 1)) == 0) {
    // m a power of two: gamma is multiplied in once, for Phi alone.
    for (int bit = top - 1; bit >= 0; --bit) alg.square(r);
    phi = r;
    alg.square(phi);
    alg.multiply(phi, gamma);
  } else {
    split_algebra::factor base;
    alg.make_factor(gamma, base);
    for (int bit = top - 1; bit >= 0; --bit) {
      alg.square(r);
      if ((m >> bit) & 1u) alg.multiply(r, base);
    }
    phi = r;
    alg.square(phi);
    alg.multiply(phi, base);
  }
  return {std::move(lambda), std::move(r), std::move(phi)};
}

std::vector<u32> times_t(std::vector<u32> x) {
  std::rotate(x.rbegin(), x.rbegin() + 1, x.rend());
  x[0] = 0u;
  return x;
}

// Newton's correction (d1, d2) = J^-1 F modulo t^pt by products of series
// (the short steps; split_algebra::correction on split transforms).
void newton_correction(const std::vector<u32>& e1, const std::vector<u32>& e2,
                       const std::vector<u32>& z0, const std::vector<u32>& z1,
                       const std::vector<u32>& f1, const std::vector<u32>& f2, std::vector<u32>& d1,
                       std::vector<u32>& d2, const series_kernels& k) {
  const i64 pt = static_cast<i64>(z0.size());
  const auto product = [&](const u32* x, const u32* y, u32* out) {
    multiply_truncated(x, y, pt, out, k);
  };
  std::vector<u32> w(sz(pt));
  std::vector<u32> j11(sz(pt)), j12 = times_t(z1), j21(sz(pt)), j22(sz(pt));
  product(e1.data(), z1.data(), w.data());
  for (i64 j = 0; j < pt; ++j) w[sz(j)] += z0[sz(j)];
  w = times_t(w);
  for (i64 j = 0; j < pt; ++j) j11[sz(j)] = (j == 0 ? 1u : 0u) - w[sz(j)];
  product(e2.data(), z1.data(), w.data());
  w = times_t(w);
  for (i64 j = 0; j < pt; ++j) j21[sz(j)] = 0u - w[sz(j)];
  const std::vector<u32> tz0 = times_t(z0);
  for (i64 j = 0; j < pt; ++j) j22[sz(j)] = (j == 0 ? 1u : 0u) - tz0[sz(j)];
  // det = j11 j22 - j12 j21, a unit; delta = J^-1 F = (adj J) F / det.
  std::vector<u32> det(sz(pt)), idet(sz(pt));
  d1.resize(sz(pt));
  d2.resize(sz(pt));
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
  // 1 / q(1) and 1 / det J, carried from one split step to the next.
  std::vector<u32> q1_inverse, det_inverse;
  // The first coefficients of the split steps' values, for the step after.
  prefix_tape previous, current;
  for (std::size_t step = 1; step < ladder.size(); ++step) {
    poll_stop();
    const i64 h = ladder[step - 1], p = ladder[step], pt = p - h;
    f.e1.resize(sz(p), 0u);
    f.e2.resize(sz(p), 0u);
    // Split transforms where the value's products would be transforms at all.
    std::optional<split_algebra> split;
    if (transform_pays(p, p, 0, p, k)) {
      split.emplace(f.e1, f.e2, h, pt, k);
      // The next step's sums wrap onto as many first coefficients as its
      // h + p - 1 terms pass its length; kept if this step's e (h terms)
      // fixes them.
      i64 keep = 0;
      if (step + 1 < ladder.size()) {
        const i64 next_p = ladder[step + 1];
        const i64 length = i64{1} << ceil_log2(std::max(2 * p - 1, next_p));
        keep = std::max<i64>(0, p + next_p - 1 - length);
        if (keep > h) keep = 0;
      }
      split->use_tapes(previous.rows.empty() ? nullptr : &previous, keep > 0 ? &current : nullptr,
                       keep);
    }
    powers pw =
        split ? powers_of_gamma_split(*split, period, step + 1 == ladder.size(), q1_inverse) : [&] {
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
    std::vector<u32> z0(sz(pt)), z1(sz(pt)), d1, d2;
    for (i64 j = 0; j < pt; ++j) {
      z0[sz(j)] = 0u - phi.d.a[sz(j)];
      z1[sz(j)] = 0u - phi.d.b[sz(j)];
    }
    if (split) {
      split->correction(z0, z1, f1, f2, d1, d2, det_inverse);
    } else {
      newton_correction(f.e1, f.e2, z0, z1, f1, f2, d1, d2, k);
    }
    for (i64 j = 0; j < pt; ++j) {
      f.e1[sz(h + j)] -= d1[sz(j)];
      f.e2[sz(h + j)] -= d2[sz(j)];
    }
    if (split && step + 1 < ladder.size()) q1_inverse = split->corrected_q1_inverse(d1, d2);
    std::swap(previous.rows, current.rows);
    current.rows.clear();
    if (step + 1 == ladder.size()) {
      // gamma^m and 1 / (1 - u) move by x' dq, dq = -d2 + d1 u, from t^h on.
      quad_element dq{std::vector<u32>(sz(pt)), d1};
      for (i64 j = 0; j < pt; ++j) dq.a[sz(j)] = 0u - d2[sz(j)];
      std::optional<quadratic_algebra> s;
      if (split) {
        split->prepare_move(dq);
      } else {
        s.emplace(f.e1.data(), f.e2.data(), pt, k);
      }
      const auto moved = [&](dual& x) {
        if (split) {
          split->move(x);
          return std::move(x.v);
        }
        quad_element change;
        s->multiply(x.d, dq, change);
        for (i64 j = 0; j < pt; ++j) {
          x.v.a[sz(h + j)] += change.a[sz(j)];
          x.v.b[sz(h + j)] += change.b[sz(j)];
        }
        return std::move(x.v);
      };
      // gamma^0 = 1 whatever q is: nothing to move.
      f.gamma_half = period == 1 ? std::move(pw.half.v) : moved(pw.half);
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

namespace {

// x y with its derivative, x and y any dual elements: x' y + x y' - x_b y_b.
dual dual_product(dual_algebra& alg, const dual& x, const dual& y) {
  const i64 pt = alg.slope_precision();
  dual r;
  alg.value().multiply(x.v, y.v, r.v);
  const std::vector<u32>& bb = alg.value().last_b_product();
  quad_element t;
  alg.slope().multiply(x.d, truncated(y.v, pt), r.d);
  alg.slope().multiply(truncated(x.v, pt), y.d, t);
  add_to(r.d.a, t.a);
  add_to(r.d.b, t.b);
  for (i64 j = 0; j < pt; ++j) r.d.a[sz(j)] -= bb[sz(j)];
  return r;
}

// c x + d (x u) for integers c, d.
dual dual_combination(dual_algebra& alg, const dual& x, u32 c, u32 d) {
  dual r = alg.times_one_plus_u(x);  // x + x u
  const auto fold = [&](std::vector<u32>& out, const std::vector<u32>& with) {
    for (std::size_t j = 0; j < out.size(); ++j) out[j] = d * out[j] + (c - d) * with[j];
  };
  fold(r.v.a, x.v.a);
  fold(r.v.b, x.v.b);
  fold(r.d.a, x.d.a);
  fold(r.d.b, x.d.b);
  return r;
}

dual dual_sum(const dual& x, const dual& y) {
  dual r = x;
  add_to(r.v.a, y.v.a);
  add_to(r.v.b, y.v.b);
  add_to(r.d.a, y.d.a);
  add_to(r.d.b, y.d.b);
  return r;
}

// a X + b with X^2 = (2 + u) X - (1 - u): the powers of the column step without
// its 1 / (1 - u), [[1, 2u], [1, 1 + u]], whose trace is 2 + u and determinant 1
// - u, in three products a squaring.
struct dual_pair {
  dual a, b;
};

dual_pair pair_square(dual_algebra& alg, const dual_pair& x) {
  const dual aa = alg.square(x.a), ab = dual_product(alg, x.a, x.b), bb = alg.square(x.b);
  return {dual_sum(dual_combination(alg, aa, 2, 1), dual_combination(alg, ab, 2, 0)),
          dual_sum(bb, dual_combination(alg, aa, ~0u, 1))};
}

// X (a X + b) = ((2 + u) a + b) X - (1 - u) a.
dual_pair pair_times_x(dual_algebra& alg, const dual_pair& x) {
  return {dual_sum(dual_combination(alg, x.a, 2, 1), x.b), dual_combination(alg, x.a, ~0u, 1)};
}

// Phi = tr(M^2N) u - t det(M^2N) with its derivative in e2, in alg: M = lambda X,
// lambda = 1 / (1 - u), so M^2N = lambda^2N X^2N, X^2N = a X + b, and Phi =
// lambda^2N (tr(X^2N) u - t), tr(X^2N) = (2 + u) a + 2 b.
dual wide_phi(dual_algebra& alg, i64 columns) {
  const i64 pt = alg.slope_precision();
  const dual lambda = one_minus_u_inverse(alg);
  const dual zero{alg.value().constant(0, 0),
                  {std::vector<u32>(sz(pt), 0u), std::vector<u32>(sz(pt), 0u)}};
  dual one = zero;
  one.v.a[0] = 1;
  const auto e = static_cast<std::uint64_t>(2 * columns);
  int top = 63;
  while (((e >> top) & 1u) == 0) --top;
  dual_pair x{one, zero};  // X
  dual power = lambda;     // lambda^2N
  for (int bit = top - 1; bit >= 0; --bit) {
    x = pair_square(alg, x);
    power = alg.square(power);
    if (((e >> bit) & 1u) != 0) {
      x = pair_times_x(alg, x);
      power = dual_product(alg, power, lambda);
    }
    poll_stop();
  }
  dual inner =
      dual_combination(alg, dual_sum(dual_combination(alg, x.a, 2, 1), dual_sum(x.b, x.b)), 0, 1);
  if (alg.value().precision() > 1) inner.v.a[1] -= 1;  // - t
  return dual_product(alg, power, inner);
}

}  // namespace

kernel_factor factor_wide_kernel(i64 columns, i64 n, const series_kernels& k) {
  assert(columns >= 1 && n >= 1);
  kernel_factor f{std::vector<u32>(1, 0u), std::vector<u32>(1, 0u), {}, {}};
  std::vector<i64> ladder{n};
  while (ladder.back() > 1) ladder.push_back((ladder.back() + 1) / 2);
  std::reverse(ladder.begin(), ladder.end());
  for (std::size_t step = 1; step < ladder.size(); ++step) {
    poll_stop();
    const i64 h = ladder[step - 1], p = ladder[step], pt = p - h;
    f.e1.resize(sz(p), 0u);
    f.e2.resize(sz(p), 0u);
    dual_algebra alg(f.e1, f.e2, p, pt, k);
    const dual phi = wide_phi(alg, columns);
    std::vector<u32> f1(sz(pt)), f2(sz(pt)), z0(sz(pt)), z1(sz(pt)), d1, d2;
    for (i64 j = 0; j < pt; ++j) {
      f1[sz(j)] = f.e1[sz(h + j)] - phi.v.b[sz(h + j - 1)];
      f2[sz(j)] = f.e2[sz(h + j)] + phi.v.a[sz(h + j - 1)];
      z0[sz(j)] = 0u - phi.d.a[sz(j)];
      z1[sz(j)] = 0u - phi.d.b[sz(j)];
    }
    newton_correction(f.e1, f.e2, z0, z1, f1, f2, d1, d2, k);
    for (i64 j = 0; j < pt; ++j) {
      f.e1[sz(h + j)] -= d1[sz(j)];
      f.e2[sz(h + j)] -= d2[sz(j)];
    }
  }
  return f;
}

quad_element wide_kernel_quotient(i64 columns, const kernel_factor& f, i64 n,
                                  const series_kernels& k) {
  assert(columns >= 1 && n >= 1 && static_cast<i64>(f.e1.size()) >= n);
  const std::vector<u32> e1(f.e1.begin(), f.e1.begin() + n), e2(f.e2.begin(), f.e2.begin() + n);
  dual_algebra alg(e1, e2, n, n, k);
  const dual phi = wide_phi(alg, columns);
  quad_element z = phi.d;
  for (i64 j = 0; j < n; ++j) {
    z.a[sz(j)] = 0u - z.a[sz(j)];
    z.b[sz(j)] = 0u - z.b[sz(j)];
  }
  return z;
}

element_and_slope split_square(const std::vector<u32>& e1, const std::vector<u32>& e2, i64 h,
                               i64 pt, const element_and_slope& x, const series_kernels& k) {
  split_algebra alg(e1, e2, h, pt, k);
  dual r{x.value, x.slope};
  alg.square(r);
  return {std::move(r.v), std::move(r.d)};
}

element_and_slope split_product(const std::vector<u32>& e1, const std::vector<u32>& e2, i64 h,
                                i64 pt, const element_and_slope& x, const element_and_slope& y,
                                bool by_base, const series_kernels& k) {
  split_algebra alg(e1, e2, h, pt, k);
  dual r{x.value, x.slope};
  const dual g{y.value, y.slope};
  if (by_base) {
    split_algebra::factor base;
    alg.make_factor(g, base);
    alg.multiply(r, base);
  } else {
    alg.multiply(r, g);
  }
  return {std::move(r.v), std::move(r.d)};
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
