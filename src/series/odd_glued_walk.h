// An odd period glued at changed runs and through stretches of runs that
// repeat: the odd closed form's walk (series/periodic_walk.h) as a chain in its
// algebra (Z/2^32)[[t]][u] / q, q the kernel's quadratic factor
// (series/kernel_factor.h).
//
// With X mod q = a + b u the count-to-go below a block, the block with kernel
// G takes X to (G X - a[0]) / u, 1 / u = (e1 - u) / e2 (e2 = t times a unit:
// nothing is divided by two). Over L blocks whose kernels multiply to Phi^(L/2)
// (a pair of the period's blocks, or a period of a stretch that averages R
// rows), since Phi = u^2 / t mod q, X becomes
//   (X - sum over i of kappa_i u^(i-1) / (G_1 ... G_i)) / t^(L/2),
// the kappas the values lost at height 0; u^(2j) / t^j = Phi^j leaves two of
// them a power of t, kappa1 = a[l] and kappa2 = b[l] + g a[l] (g from the
// factors' first terms), less the earlier kappas' parts: an online product
// with L fixed factors, O(L M(W) log W) a stretch. The count is a[0] at the
// bottom.
#pragma once

#include <cstdint>

#include "kernels/series_kernels.h"
#include "series/periodic_walk.h"

namespace pathcount {

// The count of a periodic box of odd period with changed blocks and stretches
// (the stretches' periods even), the start on a corner. Preconditions:
// b.period odd; b.start_width == 1; the changed blocks and the stretches as
// periodic_box says, within [1, b.width); b.above >= 1.
std::uint32_t periodic_odd_glued_count(const periodic_box& b, const series_kernels& k);

}  // namespace pathcount
