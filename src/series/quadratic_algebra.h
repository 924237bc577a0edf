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

class quadratic_algebra;

// An element that many products share (a base being powered), made ready
// once: with it folded as x g = x_a g_a + x_b (-e2 g_b) + (x_a g_b + x_b (g_a +
// e1 g_b)) u, a product is four products of series with fixed right factors,
// two transforms in and two out when the transform pays.
class quad_factor {
 public:
  // Preconditions: g has the algebra's n terms; the algebra outlives this.
  quad_factor(quadratic_algebra& alg, const quad_element& g);
  const quad_element& element() const { return g_; }

 private:
  friend class quadratic_algebra;
  quad_element g_;
  std::vector<std::uint32_t> parts_[4];  // g_a, -e2 g_b, g_b, g_a + e1 g_b
  spectrum spectra_[4];                  // their transforms, as right factors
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
  // 1 / (1 - u) = (1 - e1 + u) / q(1), q(1) = 1 - e1 + e2. Precondition: e1[0] +
  // e2[0] even, so that q(1) is a unit.
  quad_element one_minus_u_inverse();
  // 1 / x = (x_a + e1 x_b - x_b u) / (x_a^2 + e1 x_a x_b + e2 x_b^2), the
  // denominator x's norm. Precondition: the norm's term 0 is odd.
  quad_element inverse(const quad_element& x);

  // out = x y (out may be x or y). Preconditions: the elements have n terms.
  void multiply(const quad_element& x, const quad_element& y, quad_element& out);
  void multiply(const quad_element& x, const quad_factor& g, quad_element& out);
  void square(const quad_element& x, quad_element& out);
  // The part without u of x y alone, x_a y_a - e2 x_b y_b (out may be x.a or
  // y.a): two of the three sums, and e1 not transformed.
  void multiply_a(const quad_element& x, const quad_element& y, std::vector<std::uint32_t>& out);
  // x_b y_b of the last general product or square (not of a product by a
  // quad_factor), n terms: the derivative of a square needs it.
  const std::vector<std::uint32_t>& last_b_product() const { return bb_row_; }
  // x^e by binary powering (x^0 = 1).
  quad_element power(const quad_element& x, std::uint64_t e);
  // x u: the a part of it is -e2 b, the b part a + e1 b.
  void times_u(quad_element& x);

  // out = x y mod t^n for series of n terms (out may be x or y).
  void product(const std::uint32_t* x, const std::uint32_t* y, std::uint32_t* out) const;

 private:
  friend class quad_factor;
  // e1 x and -e2 x (either out may be null), from e1's and -e2's kept
  // transforms and one of x when the transform pays.
  void times_e(const std::uint32_t* x, std::uint32_t* e1x, std::uint32_t* minus_e2x);
  // The product's parts from x_a y_a, x_b y_b and (x_a + x_b)(y_a + y_b), by
  // products of series alone (short series, where the transform does not pay).
  void multiply_by_products(const quad_element& x, const quad_element& y, quad_element& out);
  // The spectra of x and y, and of x_b y_b, for a product on the kept spectra.
  void assign_factors(const quad_element& x, const quad_element& y);

  std::int64_t n_;
  const series_kernels* k_;
  std::vector<std::uint32_t> e1_, minus_e2_row_;
  bool spectra_;  // products in the transform's domain, with spectra kept
  int log_;       // their length: 2n - 1 terms fit
  // e1's transform, made when first needed.
  const spectrum& e1_left();

  spectrum minus_e2_, e1_left_;
  spectrum xa_, xb_, ya_, yb_, bb_;                        // work spectra
  std::vector<std::uint32_t> bb_row_, t0_, t1_, t2_, t3_;  // work rows
};

}  // namespace pathcount
