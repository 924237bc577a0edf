// A stretch of blocks whose kernels repeat, in the glued walk's terms
// (series/glued_walk.h): there a block with kernel G = phi D drops the state's
// term 0, divides by t and multiplies by D(F). Over n such blocks, D_1 the
// first (the highest), the state becomes
//   c' = D_1 ... D_n (c - sum over l < n of kappa_l t^l Q_l) / t^n,
// Q_l = 1 / (D_1 ... D_l), where kappa_l is the term l of c less the earlier
// kappas' parts: the terms below t^n cancel. Where the kernels repeat with
// period L and D_1 ... D_L = 1, Q_l depends on l mod L alone, and the kappas
// are an online product with L fixed factors: halves, the lower one's part in
// the upper one by L products, so that n blocks cost O(L M(n) log n) and not n
// products of the state's length.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/series_kernels.h"

namespace pathcount {

// out = c' mod t^out_terms for n blocks of period L = q.size(): q[rho] =
// Q_rho (q[0] = 1), each of n + out_terms terms, and `last` = D_1 ... D_(n mod
// L) = 1 / Q_(n mod L) of out_terms terms (null when n mod L = 0). c holds n +
// out_terms terms. Preconditions: n >= 0, out_terms >= 0, q not empty, every
// q[rho][0] = 1; out holds out_terms values and is apart from c.
void step_repeating_blocks(const std::uint32_t* c, std::int64_t n,
                           const std::vector<const std::uint32_t*>& q, const std::uint32_t* last,
                           std::int64_t out_terms, std::uint32_t* out, const series_kernels& k);

}  // namespace pathcount
