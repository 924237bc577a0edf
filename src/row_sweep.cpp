// Row-by-row count. Rows only widen going up (see staircase.h), so a buffer as
// wide as the target row, zero-filled once, holds every row with zeros past its end.
#include "row_sweep.h"

#include <vector>

namespace pathcount {

void row_step(std::uint32_t* row, std::int64_t width, bool diagonal) {
  std::uint32_t left = 0;      // new[i-1]
  std::uint32_t old_left = 0;  // old[i-1]
  const std::uint32_t d = diagonal ? 1u : 0u;
  for (std::int64_t i = 0; i < width; ++i) {
    const std::uint32_t old = row[i];
    left = left + old + d * old_left;
    old_left = old;
    row[i] = left;
  }
}

std::uint32_t sweep_rows(const staircase& box, bool /*vector*/) {
  std::vector<std::uint32_t> row(static_cast<std::size_t>(box.full_width()), 0u);
  // The start row: one path to each point, all along first-coordinate steps.
  const std::int64_t first = box.width(box.s2);
  for (std::int64_t i = 0; i < first; ++i) row[static_cast<std::size_t>(i)] = 1;
  for (std::int64_t y = std::int64_t{box.s2} + 1; y <= box.e2; ++y) {
    row_step(row.data(), box.width(static_cast<std::int32_t>(y)), ((y - 1) & 1) != 0);
  }
  return row.back();
}

}  // namespace pathcount
