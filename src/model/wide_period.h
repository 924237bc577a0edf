// Whether a wide box is periodic in its turned orientation: every row from the
// start's to the target's opening N >= 2 columns more than the one below it,
// or (where binary32 moves a corner, at a binade's edge) a few more, fewer than
// N in all; the start anywhere in its row, and the target at the bottom of its
// column (right of the row below's end: every such point has the corner's
// count). Such a box is counted by series/wide_walk.h.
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
  // Where binary32 moves the corners (a binade's edge): the stretch before
  // ends at corner ends[s] (counted from the start's row), and the corners
  // past it lie offsets[s] columns further right than N a row says.
  std::vector<std::int64_t> ends = {}, offsets = {};
};

// The most stretches the test keeps (more: none).
inline constexpr std::size_t max_wide_stretches = 64;

// The most rows the test reads (past it the closed form would not pay).
inline constexpr std::int64_t max_wide_blocks = std::int64_t{1} << 22;

// Preconditions: the start and the target are admissible.
std::optional<wide_shape> find_wide_period(const staircase& box);

}  // namespace pathcount
