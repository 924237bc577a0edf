// Whether a wide box is one periodic stretch of its turned orientation: every
// row from the start's to the target's opening exactly N >= 2 columns more
// than the one below it, the start anywhere in its row, and the target at the
// bottom of its column (right of the row below's end: every such point has
// the corner's count). Such a box is counted by series/wide_walk.h.
#pragma once

#include <cstdint>
#include <optional>

#include "model/staircase.h"

namespace pathcount {

struct wide_shape {
  std::int64_t columns, blocks;  // N, K
  std::int64_t lead;             // columns from the start to its row's right end
  int phase;                     // the start row's parity
};

// The most rows the test reads (past it the closed form would not pay).
inline constexpr std::int64_t max_wide_blocks = std::int64_t{1} << 22;

// Preconditions: the start and the target are admissible.
std::optional<wide_shape> find_wide_period(const staircase& box);

}  // namespace pathcount
