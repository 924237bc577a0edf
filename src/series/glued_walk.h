// Periodic stretches glued at changed blocks and to a start off the corner,
// for an even period: where binary32 rounding moves a few corners of a
// staircase that otherwise opens a column every R rows, or the start is inside
// the region.
//
// In the slack walk of series/periodic_walk.h, every block has the kernel
// phi = (1 + u)^(R/2) (1 - u)^-R but a few, block d with its own G_d = (1 + u)^o
// (1 - u)^-R'. Run backwards from the top, the walk through a stretch of n
// blocks is the free one less its first passages; with F = t phi(F) (the first
// passage, the reversion of g = u / phi) the end weights E turn into c = E(F) -
// 1 and the count-to-go below the stretch into X(u) = H(g(u)), H = sum over
// k >= 1 of c_(n + k) t^k (the free part cancels against E(F(g)) = E). Since
// g(F(t)) = t, a changed block d below turns H into the next stretch's c with
// one product, c' = G_d(F) H / F - H[1] (only the terms past 0 of any c are
// read). At the bottom the start's row pairs with X: for a start on a corner
// the count is H[1]; for one w0 points from the boundary the first run leaves
// N(t) = [u^(w0 - 1 - t)] (1 + u)^o (1 - u)^-rows, and the count is sum_k H[k]
// <N, [u^(t + 1)] g^k>, one power projection of g (series/project_powers.h).
// F comes by Newton's steps and every G_d(F) and E(F) by a few powers:
// O(M(W) (log(R H) + K) + M(w0) log w0) for K changed blocks. Stretches of
// blocks whose kernels repeat with a period of their own go at once
// (series/repeating_blocks.h); odd periods take the odd form's chain
// (series/odd_glued_walk.h). A period of b columns (R = 2h / b rows a column,
// b odd: slopes like 7 / 1000) has phi = v^(h / b), v = (1 + u) / (1 - u)^2, and
// no block of its own: all are changed or in stretches whose kernels multiply
// to phi's power.
#pragma once

#include <cstdint>

#include "kernels/series_kernels.h"
#include "series/periodic_walk.h"

namespace pathcount {

// The count of a periodic box with changed blocks or a wider first run, even
// period. Preconditions: b.period even and >= 2; 1 <= b.start_width <=
// b.width, b.start_rows >= 1, 0 <= b.start_odd < b.start_rows; the changed
// blocks increasing within [b.start_width, b.width), rows >= 1, 0 <= odd <=
// rows; b.above >= 1; b.period_columns odd, and where it is more than one
// every block changed or in a stretch.
std::uint32_t periodic_glued_count(const periodic_box& b, const series_kernels& k);

// F with F = t (1 + F)^(R/2) (1 - F)^-R, mod t^n (F[0] = 0): the reversion of
// u (1 - u)^R (1 + u)^-(R/2), by Newton's steps. Preconditions: R even >= 2,
// n >= 1, out holds n values.
void first_passage_series(std::int64_t period, std::int64_t n, std::uint32_t* out,
                          const series_kernels& k);

}  // namespace pathcount
