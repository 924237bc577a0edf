// Products in the algebra: (x_a + x_b u)(y_a + y_b u) = x_a y_a - e2 x_b y_b +
// (x_a y_b + x_b y_a + e1 x_b y_b) u. Where the transform pays, the parts'
// transforms are made once each and every sum of products comes out of one
// inverse transform (series/product.h, window_of_sum): x_b y_b first, cut to n
// terms and transformed again, then the two parts with e1 and -e2's kept
// transforms, eight transforms a product. Shorter series take products of series,
// the middle term by Karatsuba: (x_a + x_b)(y_a + y_b) - x_a y_a - x_b y_b.
#include "series/quadratic_algebra.h"

#include <cassert>
#include <memory>

#include "series/series_inverse.h"
#include "series/short_names.h"

namespace pathcount {

namespace {

using side = spectrum::side;

}  // namespace

// The length 2^log_ is chosen so that a product of two n-term series never wraps: n = 5 gives 2n -
// 1 = 9 terms, so log_ = 4 and length 16. spectra_ is decided once here for the size n, and the
// products below branch on it, so the spectra and the work rows share one precision.
quadratic_algebra::quadratic_algebra(const u32* e1, const u32* e2, i64 n, const series_kernels& k)
    : n_(n),
      k_(&k),
      e1_(e1, e1 + n),
      minus_e2_row_(sz(n)),
      spectra_(transform_pays(n, n, 0, n, k)),
      log_(ceil_log2(2 * n - 1)),
      bb_row_(sz(n)),
      t0_(sz(n)),
      t1_(sz(n)),
      t2_(sz(n)),
      t3_(sz(n)) {
  assert(n >= 1);
  // Kept negated because window_of_sum only adds its pairs: the minus sign of -e2 x_b y_b has to
  // sit in a factor. 0u - e2[j] wraps, so 3 becomes 2^32 - 3.
  for (i64 j = 0; j < n; ++j) minus_e2_row_[sz(j)] = 0u - e2[j];
  if (spectra_) {
    // A left factor, since its partner bb_ is always made as a right one. e1's spectrum waits for
    // e1_left(), as multiply_a never needs it.
    minus_e2_.assign(minus_e2_row_.data(), n, 0, log_, side::left, k);
  }
}

// A spectrum starts with log length -1, which marks it here as not yet made. Call this only when
// spectra_ is set.
const spectrum& quadratic_algebra::e1_left() {
  if (e1_left_.log_length() < 0) e1_left_.assign(e1_.data(), n_, 0, log_, side::left, *k_);
  return e1_left_;
}

// Overwrites bb_ but leaves bb_row_ alone. In the branch without spectra x is read again after e1x
// is written, so e1x must not be x when both results are asked for.
void quadratic_algebra::times_e(const u32* x, u32* e1x, u32* minus_e2x) {
  if (!spectra_) {
    if (e1x != nullptr) product(e1_.data(), x, e1x);
    if (minus_e2x != nullptr) product(minus_e2_row_.data(), x, minus_e2x);
    return;
  }
  bb_.assign(x, n_, 0, log_, side::right, *k_);
  if (e1x != nullptr) {
    const spectrum* p[2] = {&e1_left(), &bb_};
    window_of_sum(p, 1, 0, n_, e1x, *k_);
  }
  if (minus_e2x != nullptr) {
    const spectrum* p[2] = {&minus_e2_, &bb_};
    window_of_sum(p, 1, 0, n_, minus_e2x, *k_);
  }
}

quad_element quadratic_algebra::constant(u32 c0, u32 c1) const {
  quad_element x{std::vector<u32>(sz(n_)), std::vector<u32>(sz(n_))};
  x.a[0] = c0;
  x.b[0] = c1;
  return x;
}

quad_element quadratic_algebra::one_minus_u_inverse() {
  // (1 - u)(1 - e1 + u) = 1 - e1 + u - u + e1 u - u^2 = 1 - e1 + e2.
  std::vector<u32> q1(sz(n_));
  // Subtracting the negated row adds e2, which gives q(1) = 1 - e1 + e2.
  for (i64 j = 0; j < n_; ++j) q1[sz(j)] = (j == 0 ? 1u : 0u) - e1_[sz(j)] - minus_e2_row_[sz(j)];
  quad_element x{std::vector<u32>(sz(n_)), std::vector<u32>(sz(n_))};
  inverse_series(q1.data(), n_, x.b.data(), *k_);
  // x.b already holds 1 / q(1), so q1 is free to be refilled with 1 - e1, the numerator of the a
  // part.
  for (i64 j = 0; j < n_; ++j) q1[sz(j)] = (j == 0 ? 1u : 0u) - e1_[sz(j)];
  product(q1.data(), x.b.data(), x.a.data());
  return x;
}

// The norm is x times its conjugate, a series without u, so one series inverse is enough. With e1
// = 3, e2 = 1 and x = 1 + u the norm is 1 + 3 + 1 = 5 and the inverse (4 - u) / 5: (1 + u)(4 - u)
// = 4 + 3u - u^2 = 5.
quad_element quadratic_algebra::inverse(const quad_element& x) {
  std::vector<u32> norm(sz(n_)), ab(sz(n_)), bb(sz(n_)), inv(sz(n_));
  product(x.a.data(), x.a.data(), norm.data());
  product(x.a.data(), x.b.data(), ab.data());
  product(x.b.data(), x.b.data(), bb.data());
  product(e1_.data(), ab.data(), ab.data());
  product(minus_e2_row_.data(), bb.data(), bb.data());
  // bb holds -e2 x_b^2 by now, so taking it away adds the norm's e2 term.
  for (i64 j = 0; j < n_; ++j) norm[sz(j)] += ab[sz(j)] - bb[sz(j)];
  inverse_series(norm.data(), n_, inv.data(), *k_);
  quad_element r{std::vector<u32>(sz(n_)), std::vector<u32>(sz(n_))};
  // ab is reused for the numerator's a part, x_a + e1 x_b.
  product(e1_.data(), x.b.data(), ab.data());
  for (i64 j = 0; j < n_; ++j) ab[sz(j)] += x.a[sz(j)];
  product(ab.data(), inv.data(), r.a.data());
  product(x.b.data(), inv.data(), r.b.data());
  for (u32& v : r.b) v = 0u - v;
  return r;
}

void quadratic_algebra::product(const u32* x, const u32* y, u32* out) const {
  multiply_truncated(x, y, n_, out, *k_);
}

void quadratic_algebra::multiply_by_products(const quad_element& x, const quad_element& y,
                                             quad_element& out) {
  product(x.a.data(), y.a.data(), t0_.data());  // x_a y_a
  product(x.b.data(), y.b.data(), bb_row_.data());
  for (i64 j = 0; j < n_; ++j) {
    t2_[sz(j)] = x.a[sz(j)] + x.b[sz(j)];
    t3_[sz(j)] = y.a[sz(j)] + y.b[sz(j)];
  }
  // The last read of x and y; out is written only after this, which lets it be either of them.
  product(t2_.data(), t3_.data(), t2_.data());  // (x_a + x_b)(y_a + y_b)
  out.a.resize(sz(n_));
  out.b.resize(sz(n_));
  // t3_ has served as a factor and now takes e1 x_b y_b, while t1_ takes -e2 x_b y_b.
  times_e(bb_row_.data(), t3_.data(), t1_.data());
  for (i64 j = 0; j < n_; ++j) {
    // For x = 2 + 3u and y = 5 + 7u: 5 * 12 - 10 - 21 = 29 = 2 * 7 + 3 * 5, and then the e1 term
    // is added.
    out.b[sz(j)] = t2_[sz(j)] - t0_[sz(j)] - bb_row_[sz(j)] + t3_[sz(j)];
    out.a[sz(j)] = t0_[sz(j)] + t1_[sz(j)];
  }
}

void quadratic_algebra::assign_factors(const quad_element& x, const quad_element& y) {
  xa_.assign(x.a.data(), n_, 0, log_, side::left, *k_);
  xb_.assign(x.b.data(), n_, 0, log_, side::left, *k_);
  ya_.assign(y.a.data(), n_, 0, log_, side::right, *k_);
  yb_.assign(y.b.data(), n_, 0, log_, side::right, *k_);
  const spectrum* bb[2] = {&xb_, &yb_};
  window_of_sum(bb, 1, 0, n_, bb_row_.data(), *k_);
  // The cut to n terms must come before the product with e1 or -e2. For n = 4 the length is 8: the
  // uncut x_b y_b has 7 terms and would give 10 with a 4-term factor, which wraps, while the cut
  // one gives 7.
  bb_.assign(bb_row_.data(), n_, 0, log_, side::right, *k_);
}

void quadratic_algebra::multiply(const quad_element& x, const quad_element& y, quad_element& out) {
  assert(sz(n_) == x.a.size() && sz(n_) == x.b.size() && sz(n_) == y.a.size() &&
         sz(n_) == y.b.size());
  if (!spectra_) {
    multiply_by_products(x, y, out);
    return;
  }
  // Takes all it needs from x and y into the work spectra, so out may be resized and overwritten
  // afterwards even if it is one of them.
  assign_factors(x, y);
  out.a.resize(sz(n_));
  out.b.resize(sz(n_));
  const spectrum* a[4] = {&xa_, &ya_, &minus_e2_, &bb_};
  window_of_sum(a, 2, 0, n_, out.a.data(), *k_);
  const spectrum* b[6] = {&xa_, &yb_, &xb_, &ya_, &e1_left(), &bb_};
  window_of_sum(b, 3, 0, n_, out.b.data(), *k_);
}

void quadratic_algebra::multiply_a(const quad_element& x, const quad_element& y,
                                   std::vector<u32>& out) {
  assert(sz(n_) == x.a.size() && sz(n_) == x.b.size() && sz(n_) == y.a.size() &&
         sz(n_) == y.b.size());
  if (!spectra_) {
    product(x.a.data(), y.a.data(), t0_.data());
    product(x.b.data(), y.b.data(), bb_row_.data());
    times_e(bb_row_.data(), nullptr, t1_.data());
    out.resize(sz(n_));
    for (i64 j = 0; j < n_; ++j) out[sz(j)] = t0_[sz(j)] + t1_[sz(j)];
    return;
  }
  assign_factors(x, y);
  out.resize(sz(n_));
  const spectrum* a[4] = {&xa_, &ya_, &minus_e2_, &bb_};
  window_of_sum(a, 2, 0, n_, out.data(), *k_);
}

void quadratic_algebra::square(const quad_element& x, quad_element& out) {
  multiply(x, x, out);
}

quad_factor::quad_factor(quadratic_algebra& alg, const quad_element& g) : g_(g) {
  const i64 n = alg.n_;
  assert(sz(n) == g.a.size() && sz(n) == g.b.size());
  for (std::vector<u32>& p : parts_) p.resize(sz(n));
  parts_[0] = g.a;
  parts_[2] = g.b;
  // From x_b u (g_a + g_b u) = x_b (-e2 g_b) + x_b (g_a + e1 g_b) u: part 3 gets e1 g_b here and
  // g_a in the loop below. The algebra's e1 and e2 are thus folded in, so the factor fits only
  // products in that algebra.
  alg.times_e(g.b.data(), parts_[3].data(), parts_[1].data());
  for (i64 j = 0; j < n; ++j) parts_[3][sz(j)] += g.a[sz(j)];
  if (alg.spectra_) {
    for (int i = 0; i < 4; ++i)
      spectra_[i].assign(parts_[i].data(), n, 0, alg.log_, spectrum::side::right, *alg.k_);
  }
}

void quadratic_algebra::multiply(const quad_element& x, const quad_factor& g, quad_element& out) {
  assert(sz(n_) == x.a.size() && sz(n_) == x.b.size());
  if (!spectra_) {
    // All four products go to work rows before out is touched, so out may be x. bb_row_ is not
    // written, which leaves last_b_product() as it was.
    product(x.a.data(), g.parts_[0].data(), t0_.data());
    product(x.b.data(), g.parts_[1].data(), t1_.data());
    product(x.a.data(), g.parts_[2].data(), t2_.data());
    product(x.b.data(), g.parts_[3].data(), t3_.data());
    out.a.resize(sz(n_));
    out.b.resize(sz(n_));
    for (i64 j = 0; j < n_; ++j) {
      out.a[sz(j)] = t0_[sz(j)] + t1_[sz(j)];
      out.b[sz(j)] = t2_[sz(j)] + t3_[sz(j)];
    }
    return;
  }
  xa_.assign(x.a.data(), n_, 0, log_, side::left, *k_);
  xb_.assign(x.b.data(), n_, 0, log_, side::left, *k_);
  out.a.resize(sz(n_));
  out.b.resize(sz(n_));
  const spectrum* a[4] = {&xa_, &g.spectra_[0], &xb_, &g.spectra_[1]};
  window_of_sum(a, 2, 0, n_, out.a.data(), *k_);
  const spectrum* b[4] = {&xa_, &g.spectra_[2], &xb_, &g.spectra_[3]};
  window_of_sum(b, 2, 0, n_, out.b.data(), *k_);
}

void quadratic_algebra::times_u(quad_element& x) {
  times_e(x.b.data(), t1_.data(), t0_.data());
  for (i64 j = 0; j < n_; ++j) {
    // The b part goes first because it needs the old x.a, which the next line replaces.
    x.b[sz(j)] = x.a[sz(j)] + t1_[sz(j)];
    x.a[sz(j)] = t0_[sz(j)];
  }
}

quad_element quadratic_algebra::power(const quad_element& x, std::uint64_t e) {
  if (e == 0) return constant(1, 0);
  int top = 63;
  while (((e >> top) & 1u) == 0) --top;
  // The base's transforms are made once, if it is multiplied in at all.
  std::unique_ptr<quad_factor> base;
  // e & (e - 1) clears the lowest set bit; zero means a power of two, which takes squarings alone
  // and never reads base.
  if ((e & (e - 1)) != 0) base = std::make_unique<quad_factor>(*this, x);
  quad_element r = x;
  // The top bit is covered by r = x. For e = 13, binary 1101, r runs through x, x^2, x^3, x^6,
  // x^12, x^13.
  for (int bit = top - 1; bit >= 0; --bit) {
    square(r, r);
    if ((e >> bit) & 1u) multiply(r, *base, r);
  }
  return r;
}

}  // namespace pathcount
