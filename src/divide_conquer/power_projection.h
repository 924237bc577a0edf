// The power projection: one linear functional w applied to the whole family
// N_[r, r+t) (1 - z)^(m-1-t), 0 <= t < m, where N_y = 1 + z on odd rows y and 1
// on even ones and N_[a, b) is their product over a <= y < b. It gives the right
// edge of a free rectangle from its bottom row (divide_conquer/free_rectangle.h).
//
// N_[r, r+t) = (1 + z)^e, and (1 + z)^e = sum_i c_i (1 - z)^i with at most 32
// terms modulo 2^32 (1 + z = 2 - (1 - z)), so every value is a 32-term sum of
// g(s) = <w, (1 - z)^s>, s < m. Those come from a tree: a node of m values needs
// the first m values of w, its left half the same w, its right half w correlated
// with (1 - z)^m1, one middle product of length m: O(M(m) log m) in all.
#pragma once

#include <cstdint>

#include "divide_conquer/binomial_spectra.h"
#include "kernels/series_kernels.h"
#include "kernels/tuning.h"

namespace pathcount {

// Nodes of at most this many values are worked out directly (O(m^2)); the
// tuned leaf of kernels/tuning.h, which divide and conquer passes as well.
inline constexpr std::int64_t power_projection_leaf = tuning::series_tree_leaf;

// out[t] = sum_i w[i] [z^i] N_[r, r+t) (1 - z)^(m-1-t) mod 2^32 for 0 <= t < m,
// where r is odd when `first_odd` (only its parity matters). Preconditions:
// m >= 0, w holds m values, out m (out may be w: w is read before out is
// written); leaf >= 1. `spectra` keeps the nodes' spectra of (1 - z)^m1 across
// calls (null: kept for this call alone).
void power_projection(const std::uint32_t* w, std::int64_t m, bool first_odd, std::uint32_t* out,
                      const series_kernels& k, std::int64_t leaf = power_projection_leaf,
                      binomial_spectra* spectra = nullptr);

// The same added into out (out[t] += ...), with w as the tree's work space: w
// is overwritten. Preconditions: those of power_projection, out and w apart.
void add_power_projection(std::uint32_t* w, std::int64_t m, bool first_odd, std::uint32_t* out,
                          const series_kernels& k, std::int64_t leaf = power_projection_leaf,
                          binomial_spectra* spectra = nullptr);

// g[s] = sum_i w[i] [z^i] (1 - z)^s mod 2^32 for 0 <= s < m: the tree alone,
// worked out in g (g may be w). Preconditions: those of power_projection.
void binomial_projection(const std::uint32_t* w, std::int64_t m, std::uint32_t* g,
                         const series_kernels& k, std::int64_t leaf = power_projection_leaf,
                         binomial_spectra* spectra = nullptr);

}  // namespace pathcount
