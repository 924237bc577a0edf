// The periodic closed form of a wide box: a staircase whose rows each open N
// columns more, counted from a point `lead` columns left of its row's right end
// (0: a corner, the lowest point of its column) to the corner K rows up; every
// point of that row right of the row below it has the same count (it is
// entered from its left alone, or from the corner below by a diagonal and from
// the column there).
//
// A column at a time, the state over the rows (its even and odd rows as series
// in u, the square of the row variable) steps by M = [[1, 2u], [1, 1 + u]] / (1
// - u) (the diagonal leaves odd rows; phase 1, a start on an odd row, swaps
// the parities: [[1 + u, u], [2, 1]] / (1 - u)), and each block of N columns
// loses its lowest row: c_k, the paths to corner k, leave, with the column of
// ones above it after the block's first column. Two blocks at a time, the
// states Y_i (shifted down by u^i) satisfy
//   (u - t Q) Y = u Y_0 - t (A U_e + B U_o),  Q = M^2N,
// A and B the corners' counts at even and odd k, U_e = M^(2N-1) (1, 1) / (1 -
// u), U_o = M^(N-1) (u, 1) / (1 - u), Y_0 = (1, 1) / (1 - u) (from a start
// `lead` columns in, M^lead of it). At the kernel's two small roots
// (series/kernel_factor.h: q) both rows of adj(u - t Q) make the right side
// vanish: modulo q their parts with u are two equations for A and B whose
// determinant is t^2 times a unit, so nothing is divided by two.
// O(M(K) log N log K).
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/series_kernels.h"

namespace pathcount {

// The paths from `lead` columns left of a corner to the corner `blocks` rows
// up, every row opening `columns` more, the start on an even (phase 0) or odd
// (phase 1) row. Preconditions: columns >= 1, blocks >= 0, lead >= 0, phase 0
// or 1.
std::uint32_t wide_periodic_count(std::int64_t columns, std::int64_t blocks, std::int64_t lead,
                                  int phase, const series_kernels& k);

// The same through stretches whose corners binary32 moves (a binade's edge):
// stretch s holds corners ends[s - 1] + 1 .. ends[s] (the last up to
// `blocks`), its even corners offsets[s].even columns right of where the first
// stretch's spacing puts them and its odd ones offsets[s].odd (past 2^26 a
// bound's last bit follows the row's parity, and with it the rounding), all
// at least 0 and below N, the first stretch's 0. By the first passages at the
// corners: c = U - H c, c_k the paths to corner k, U the free paths from the
// start, H the free ones from just past corner j (east of it, where the
// region ends) to corner k; per stretch U and each of H's entries are
// diagonals of Q's powers, sums of residues at q's roots, and (I + H)^-1 one
// inverse of a 2 x 2 matrix of series. Preconditions: columns >= 2, blocks >=
// 1, lead >= 0, ends increasing within [0, blocks), offsets.size() ==
// ends.size() + 1.
struct wide_offset {
  std::int64_t even, odd;
};
std::uint32_t wide_glued_count(std::int64_t columns, std::int64_t blocks, std::int64_t lead,
                               int phase, const std::vector<std::int64_t>& ends,
                               const std::vector<wide_offset>& offsets, const series_kernels& k);

}  // namespace pathcount
