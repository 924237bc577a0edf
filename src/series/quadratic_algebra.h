// The rank-2 algebra (Z/2^32)[[t]][u] / (u^2 - e1 u + e2), every series taken
// modulo t^n: an element is a + b u, a and b series in t of n terms, and a
// product folds u^2 back as e1 u - e2. The periodic closed form for odd periods
// (series/periodic_walk.h) powers kernels in it; series/kernel_factor.h finds
// its e1 and e2.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/series_kernels.h"
#include "series/product.h"

namespace pathcount {

struct quad_element {
  std::vector<std::uint32_t> a, b;  // a + b u, n terms each
};

class quadratic_algebra {
 public:
  // e1 and e2 hold at least n terms (the first n are read). Preconditions: n >= 1.
  quadratic_algebra(const std::uint32_t* e1, const std::uint32_t* e2, std::int64_t n,
                    const series_kernels& k);

  std::int64_t precision() const { return n_; }
  const series_kernels& kernels() const { return *k_; }

  // c0 + c1 u for integers c0, c1.
  quad_element constant(std::uint32_t c0, std::uint32_t c1) const;
  // 1 / (1 - u) = (1 - e1 + u) / q(1), q(1) = 1 - e1 + e2 a unit.
  quad_element one_minus_u_inverse() const;

  // out = x y (out may be x or y). Preconditions: the elements have n terms.
  void multiply(const quad_element& x, const quad_element& y, quad_element& out);
  void square(const quad_element& x, quad_element& out) { multiply(x, x, out); }
  // x^e by binary powering (x^0 = 1).
  quad_element power(const quad_element& x, std::uint64_t e);
  // x u: the A part of it is -e2 b, the B part a + e1 b.
  void times_u(quad_element& x);

 private:
  void product(const std::uint32_t* x, const std::uint32_t* y, std::uint32_t* out) const;
  std::int64_t n_;
  const series_kernels* k_;
  std::vector<std::uint32_t> e1_, e2_;
  fixed_factor by_e1_, by_e2_;
  std::vector<std::uint32_t> t0_, t1_, t2_, t3_;  // work rows
};

}  // namespace pathcount
