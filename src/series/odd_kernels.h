// Kernels (1 + u)^a (1 - u)^-b of an odd period R modulo its factor q
// (series/kernel_factor.h), for the odd closed form (series/periodic_walk.h) and
// its chain through changed runs (series/odd_glued_walk.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "series/kernel_factor.h"
#include "series/quadratic_algebra.h"

namespace pathcount {

// (1 + u)^a (1 - u)^-b modulo q, from gamma, gamma^m and 1 / (1 - u) (Newton's,
// see series/kernel_factor.h) and Phi = gamma^R = (e1 u - e2) / t; gamma made
// when first needed.
class odd_kernels {
 public:
  odd_kernels(quadratic_algebra& alg, const kernel_factor& f, std::int64_t period)
      : alg_(alg),
        r_(period),
        half_{truncated(f.gamma_half.a), truncated(f.gamma_half.b)},
        lambda_{truncated(f.one_minus_u_inverse.a), truncated(f.one_minus_u_inverse.b)} {
    phi_ = alg.constant(0, 0);
    for (std::int64_t j = 0; j < alg.precision(); ++j) {
      phi_.a[static_cast<std::size_t>(j)] = 0u - f.e2[static_cast<std::size_t>(j + 1)];
      phi_.b[static_cast<std::size_t>(j)] = f.e1[static_cast<std::size_t>(j + 1)];
    }
  }

  // a_only: only the part without u is read (the last product makes it alone).
  quad_element power(std::int64_t a, std::int64_t b, bool a_only = false) {
    const std::int64_t m = r_ / 2, j = a % r_;
    // gamma^a = Phi^(a / R) gamma^j.
    quad_element x = j == 0       ? alg_.power(phi_, exponent(a / r_))
                     : j == m     ? half_
                     : j == m + 1 ? half_
                                  : alg_.power(gamma(), exponent(j));
    if (j == m + 1 && j != 0) alg_.multiply(x, gamma(), x);
    if (j != 0 && a >= r_) alg_.multiply(x, alg_.power(phi_, exponent(a / r_)), x);
    const std::int64_t d = 2 * a - b;
    if (d == 0) return x;
    const quad_element y = d > 0 ? alg_.power(alg_.constant(1, ~0u), exponent(d))
                                 : alg_.power(one_minus_u_inverse(), exponent(-d));
    // gamma^a is 1 when a = 0: the kernel is the power of 1 - u alone.
    if (a == 0) return y;
    if (a_only) {
      alg_.multiply_a(x, y, x.a);
    } else {
      alg_.multiply(x, y, x);
    }
    return x;
  }

  // Phi = gamma^R = (e1 u - e2) / t modulo q.
  const quad_element& phi() const { return phi_; }

 private:
  static std::uint64_t exponent(std::int64_t e) { return static_cast<std::uint64_t>(e); }
  std::vector<std::uint32_t> truncated(const std::vector<std::uint32_t>& x) const {
    return {x.begin(), x.begin() + alg_.precision()};
  }
  const quad_element& one_minus_u_inverse() {
    if (lambda_.a.empty()) lambda_ = alg_.one_minus_u_inverse();
    return lambda_;
  }
  const quad_element& gamma() {
    if (gamma_.a.empty()) {
      alg_.square(one_minus_u_inverse(), gamma_);
      quad_element gu = gamma_;
      alg_.times_u(gu);
      for (std::int64_t j = 0; j < alg_.precision(); ++j) {
        gamma_.a[static_cast<std::size_t>(j)] += gu.a[static_cast<std::size_t>(j)];
        gamma_.b[static_cast<std::size_t>(j)] += gu.b[static_cast<std::size_t>(j)];
      }
    }
    return gamma_;
  }

  quadratic_algebra& alg_;
  std::int64_t r_;
  quad_element half_, lambda_, phi_, gamma_;
};

}  // namespace pathcount
