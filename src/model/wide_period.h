// Whether a wide box is one periodic stretch of its turned orientation: the
// start at its row's right end (a corner: the lowest point of its column),
// every row to the target's opening exactly N >= 2 columns more than the one
// below it, and the target on the corner K rows up or one column left of it
// (the same count: that corner is entered from its left alone). Such a box is
// counted by series/wide_walk.h.
#pragma once

#include <cstdint>
#include <optional>

#include "model/staircase.h"

namespace pathcount {

struct wide_shape {
  std::int64_t columns, blocks;  // N, K
  int phase;                     // the start row's parity
};

// The most rows the test reads (past it the closed form would not pay).
inline constexpr std::int64_t max_wide_blocks = std::int64_t{1} << 22;

// Preconditions: the start and the target are admissible.
std::optional<wide_shape> find_wide_period(const staircase& box);

}  // namespace pathcount
