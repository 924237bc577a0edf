// The composition tree, the transpose of the power projection
// (series/power_projection.h): sources s_t entering at rows r + t, each carried
// to the top as s_t N_[r+t, r+m-1) (1 - z)^t, summed. It gives a free
// rectangle's top row from its left edge, over the common denominator
// (1 - z)^-m (engine/divide_conquer.h).
//
// H = (1 + z)^e H_left + (1 - z)^m1 H_right, e the odd rows the left half's
// sources still cross; the degree stays below m, so a node is two products of
// length m and the tree O(M(m) log m).
#pragma once

#include <cstdint>

#include "kernels/series_kernels.h"

namespace pathcount {

// Nodes of at most this many rows are worked out directly (O(m^2)).
inline constexpr std::int64_t composition_leaf = 48;

// h[0, m) = sum over 0 <= t < m of s[t] N_[r+t, r+m-1) (1 - z)^t mod 2^32, with
// N_y = 1 + z on odd rows, 1 on even ones, r odd when `first_odd`.
// Preconditions: m >= 0, s and h hold m values (they may not overlap); leaf >= 1.
void composition(const std::uint32_t* s, std::int64_t m, bool first_odd, std::uint32_t* h,
                 const series_kernels& k, std::int64_t leaf = composition_leaf);

}  // namespace pathcount
