// The power-projection tree: one linear functional w applied to the whole
// family N_[r, r+t) (1 - z)^(m-1-t), 0 <= t < m, where N_y = 1 + z on odd rows y
// and 1 on even ones and N_[a, b) is their product over a <= y < b. It gives the
// right edge of a free rectangle from its bottom row (engine/divide_conquer.h).
//
// A node of m rows needs only the first m values of w: its left half sees w
// correlated with (1 - z)^m2, its right half w correlated with (1 + z)^e, e the
// odd rows of the left half, so each node costs two middle products of length m
// and the tree O(M(m) log m).
#pragma once

#include <cstdint>

#include "kernels/series_kernels.h"

namespace pathcount {

// Nodes of at most this many rows are worked out directly (O(m^2)).
inline constexpr std::int64_t power_projection_leaf = 48;

// out[t] = sum_i w[i] [z^i] N_[r, r+t) (1 - z)^(m-1-t) mod 2^32 for 0 <= t < m,
// where r is odd when `first_odd` (only its parity matters). Preconditions:
// m >= 0, w holds m values, out m; leaf >= 1.
void power_projection(const std::uint32_t* w, std::int64_t m, bool first_odd, std::uint32_t* out,
                      const series_kernels& k, std::int64_t leaf = power_projection_leaf);

}  // namespace pathcount
