// Whether a wide box is periodic in its turned orientation: every row from the
// start's to the target's opening N >= 2 columns more than the one below it
// (N the first two rows' mean), but where binary32 moves corners: each corner
// within [0, N) columns right of where N a row puts it, by the parity of its
// row within a stretch; the start anywhere in its row, and the target at the
// bottom of its column (right of the row below's end: every such point has
// the corner's count). Such a box is counted by series/wide_walk.h.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "model/staircase.h"

namespace pathcount {

struct wide_shape {
  std::int64_t columns, blocks;  // N, K
  std::int64_t lead;             // columns from the start to its row's right end
  int phase;                     // the start row's parity
  // Where binary32 moves the corners (a binade's edge): stretch s ends at
  // corner ends[s] (counted from the start's row; the last at K), and its
  // even and odd corners lie even[s] and odd[s] columns further right than N
  // a row says (past 2^26 columns a bound's last bit, and so its rounding,
  // can follow the row's parity). even[0] is 0.
  std::vector<std::int64_t> ends = {}, even = {0}, odd = {0};
};

// The most stretches the test keeps (more: none).
inline constexpr std::size_t max_wide_stretches = 64;

// The most rows the test reads (past it the closed form would not pay).
inline constexpr std::int64_t max_wide_blocks = std::int64_t{1} << 22;

// Preconditions: the start and the target are admissible.
std::optional<wide_shape> find_wide_period(const staircase& box);

}  // namespace pathcount
