// Products in the algebra as products of series: (x0 + x1 u)(y0 + y1 u) =
// x0 y0 - e2 x1 y1 + (x0 y1 + x1 y0 + e1 x1 y1) u, the middle term by
// Karatsuba, (x0 + x1)(y0 + y1) - x0 y0 - x1 y1: three products and two by the
// fixed e1 and e2, whose transforms are made once.
#include "series/quadratic_algebra.h"

#include <cassert>

#include "series/series_inverse.h"
#include "series/short_names.h"

namespace pathcount {

quadratic_algebra::quadratic_algebra(const u32* e1, const u32* e2, i64 n, const series_kernels& k)
    : n_(n),
      k_(&k),
      e1_(e1, e1 + n),
      e2_(e2, e2 + n),
      by_e1_(e1, n, n, k),
      by_e2_(e2, n, n, k),
      t0_(sz(n)),
      t1_(sz(n)),
      t2_(sz(n)),
      t3_(sz(n)) {
  assert(n >= 1);
}

quad_element quadratic_algebra::constant(u32 c0, u32 c1) const {
  quad_element x{std::vector<u32>(sz(n_)), std::vector<u32>(sz(n_))};
  x.a[0] = c0;
  x.b[0] = c1;
  return x;
}

quad_element quadratic_algebra::one_minus_u_inverse() const {
  // (1 - u)(1 - e1 + u) = 1 - e1 + u - u + e1 u - u^2 = 1 - e1 + e2.
  std::vector<u32> q1(sz(n_));
  for (i64 j = 0; j < n_; ++j) q1[sz(j)] = (j == 0 ? 1u : 0u) - e1_[sz(j)] + e2_[sz(j)];
  quad_element x{std::vector<u32>(sz(n_)), std::vector<u32>(sz(n_))};
  inverse_series(q1.data(), n_, x.b.data(), *k_);
  for (i64 j = 0; j < n_; ++j) q1[sz(j)] = (j == 0 ? 1u : 0u) - e1_[sz(j)];
  product(q1.data(), x.b.data(), x.a.data());
  return x;
}

void quadratic_algebra::product(const u32* x, const u32* y, u32* out) const {
  multiply_truncated(x, y, n_, out, *k_);
}

void quadratic_algebra::multiply(const quad_element& x, const quad_element& y, quad_element& out) {
  assert(sz(n_) == x.a.size() && sz(n_) == x.b.size() && sz(n_) == y.a.size() &&
         sz(n_) == y.b.size());
  product(x.a.data(), y.a.data(), t0_.data());  // x0 y0
  product(x.b.data(), y.b.data(), t1_.data());  // x1 y1
  for (i64 j = 0; j < n_; ++j) {
    t2_[sz(j)] = x.a[sz(j)] + x.b[sz(j)];
    t3_[sz(j)] = y.a[sz(j)] + y.b[sz(j)];
  }
  product(t2_.data(), t3_.data(), t2_.data());  // (x0 + x1)(y0 + y1)
  out.a.resize(sz(n_));
  out.b.resize(sz(n_));
  by_e1_.multiply_truncated(t1_.data(), n_, t3_.data());
  for (i64 j = 0; j < n_; ++j) out.b[sz(j)] = t2_[sz(j)] - t0_[sz(j)] - t1_[sz(j)] + t3_[sz(j)];
  by_e2_.multiply_truncated(t1_.data(), n_, t3_.data());
  for (i64 j = 0; j < n_; ++j) out.a[sz(j)] = t0_[sz(j)] - t3_[sz(j)];
}

void quadratic_algebra::times_u(quad_element& x) {
  by_e2_.multiply_truncated(x.b.data(), n_, t0_.data());
  by_e1_.multiply_truncated(x.b.data(), n_, t1_.data());
  for (i64 j = 0; j < n_; ++j) {
    const u32 a = x.a[sz(j)];
    x.a[sz(j)] = 0u - t0_[sz(j)];
    x.b[sz(j)] = a + t1_[sz(j)];
  }
}

quad_element quadratic_algebra::power(const quad_element& x, std::uint64_t e) {
  quad_element r = constant(1, 0);
  if (e == 0) return r;
  int top = 63;
  while (((e >> top) & 1u) == 0) --top;
  r = x;
  for (int bit = top - 1; bit >= 0; --bit) {
    square(r, r);
    if ((e >> bit) & 1u) multiply(r, x, r);
  }
  return r;
}

}  // namespace pathcount
