// The composition, the transpose of the power projection
// (divide_conquer/power_projection.h): sources s_t entering at rows r + t, each carried
// to the top as s_t N_[r+t, r+m-1) (1 - z)^t, summed. It gives a free
// rectangle's top row from its left edge, over the common denominator
// (1 - z)^-m (divide_conquer/free_rectangle.h).
//
// N_[r+t, r+m-1) = (1 + z)^e = sum_i c_i (1 - z)^i with at most 32 terms, so the
// sum is sum_u sigma_u (1 - z)^u with sigma a 32-term sum per source; that
// comes from a tree, H = H_left + (1 - z)^m1 H_right, one product of length m a
// node: O(M(m) log m) in all.
#pragma once

#include <cstdint>

#include "divide_conquer/binomial_spectra.h"
#include "kernels/series_kernels.h"
#include "kernels/tuning.h"

namespace pathcount {

// Nodes of at most this many values are worked out directly (O(m^2)); the
// tuned leaf of kernels/tuning.h, which divide and conquer passes as well.
inline constexpr std::int64_t composition_leaf = tuning::series_tree_leaf;

// h[0, m) = sum over 0 <= t < m of s[t] N_[r+t, r+m-1) (1 - z)^t mod 2^32, with
// N_y = 1 + z on odd rows, 1 on even ones, r odd when `first_odd`.
// Preconditions: m >= 0, s and h hold m values (they may not overlap); leaf >= 1.
// `spectra` keeps the nodes' spectra of (1 - z)^m1 across calls (null: kept for
// this call alone).
void composition(const std::uint32_t* s, std::int64_t m, bool first_odd, std::uint32_t* h,
                 const series_kernels& k, std::int64_t leaf = composition_leaf,
                 binomial_spectra* spectra = nullptr);

// h[0, m) = sum over u < m of sigma[u] (1 - z)^u mod 2^32: the tree alone,
// worked out in h (h may be sigma). Preconditions: those of composition, but
// for the overlap.
void binomial_composition(const std::uint32_t* sigma, std::int64_t m, std::uint32_t* h,
                          const series_kernels& k, std::int64_t leaf = composition_leaf,
                          binomial_spectra* spectra = nullptr);

}  // namespace pathcount
