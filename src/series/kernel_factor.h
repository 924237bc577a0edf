// The quadratic factor of the odd-period kernel. For odd R, with m = (R - 1) / 2,
//   psi(u) = (1 + u)^m (1 - u)^-R  and  Phi(u) = (1 + u) psi(u)^2 = gamma(u)^R,
// gamma = (1 + u) / (1 - u)^2, the kernel u^2 - t Phi(u) has two small roots,
// and its monic factor through them, q = u^2 - e1 u + e2, has e1 and e2 in
// t Z[[t]] (integral: nothing is divided by two). They are the fixed point of
//   e1 = t [u] (Phi mod q),  e2 = -t [1] (Phi mod q),
// found here by Newton's iteration, the precision doubled a step.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/series_kernels.h"
#include "series/quadratic_algebra.h"

namespace pathcount {

struct kernel_factor {
  std::vector<std::uint32_t> e1, e2;  // n terms each, e1[0] = e2[0] = 0
  // gamma^m and 1 / (1 - u) modulo q, n terms: Newton's last step makes them
  // on the way to Phi = gamma^(2m + 1) and moves them with q (left empty by
  // the fixed point).
  quad_element gamma_half, one_minus_u_inverse;
};

// e1 and e2 modulo t^n, and gamma^m and 1 / (1 - u) modulo q to n terms.
// O(M(n) log period): in the last step, where the products are transforms,
// each squaring of the powering takes 14 transforms (per prime) of the length
// 2^k >= max(2h - 1, n), h = ceil(n / 2), while n is at most about 0.8 2^k,
// and 20 past that. Preconditions: period odd, >= 1; n >= 1.
kernel_factor factor_kernel(std::int64_t period, std::int64_t n, const series_kernels& k);

// The factor of the turned kernel: a box whose rows each open N columns more
// (a wide box of slope N), counted a column at a time, steps its state over
// the rows with M = [[1, 2u], [1, 1 + u]] / (1 - u) on its parts (even rows,
// odd rows; u the square of the row variable) and loses one row a block of N
// columns. Two blocks are Q = M^(2N), and the kernel det(u - t Q(u)) = u^2 - t
// (tr Q u - t det Q) has two small roots. q = u^2 - e1 u + e2 through them,
// with e1 and e2 in t Z[[t]], is the fixed point of e1 = t [u] (Phi mod q), e2
// = -t [1] (Phi mod q), Phi = tr Q u - t det Q, found by Newton's iteration as
// above (det Q = (1 - u)^-2N). Only e1 and e2 are set. O(M(n) log N log n).
// Preconditions: columns >= 1, n >= 1.
kernel_factor factor_wide_kernel(std::int64_t columns, std::int64_t n, const series_kernels& k);

// Q mod q, Q the quotient of that Phi by q, to n terms: then the kernel is q (1
// - t Q), so 1 - t Q is its cofactor modulo q (the derivative in e2 of Phi mod q
// is -Q mod q). Preconditions: f from factor_wide_kernel with at least n terms.
quad_element wide_kernel_quotient(std::int64_t columns, const kernel_factor& f, std::int64_t n,
                                  const series_kernels& k);

// The products on split transforms that factor_kernel's long steps take, for
// tests. e1 and e2 hold h terms (0 past them, as during a step), x and y are
// elements of p = h + pt terms with their derivatives in e2 of pt terms
// (slope), 1 <= pt <= h. split_square gives x^2 and 2 x x' - x_b^2;
// split_product x y and x' y + x y' - x_b y_b, by y's transforms made for
// this product alone or (by_base) by a base made ready for several.
struct element_and_slope {
  quad_element value, slope;
};
element_and_slope split_square(const std::vector<std::uint32_t>& e1,
                               const std::vector<std::uint32_t>& e2, std::int64_t h,
                               std::int64_t pt, const element_and_slope& x,
                               const series_kernels& k);
element_and_slope split_product(const std::vector<std::uint32_t>& e1,
                                const std::vector<std::uint32_t>& e2, std::int64_t h,
                                std::int64_t pt, const element_and_slope& x,
                                const element_and_slope& y, bool by_base, const series_kernels& k);

// The same by the fixed-point iteration alone (one term a round, n rounds of
// powering): the simpler way, for tests.
kernel_factor factor_kernel_by_fixed_point(std::int64_t period, std::int64_t n,
                                           const series_kernels& k);

}  // namespace pathcount
