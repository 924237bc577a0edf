#include "model/wide_period.h"

#include "model/region.h"

namespace pathcount {

std::optional<wide_shape> find_wide_period(const staircase& box) {
  const std::int64_t blocks = std::int64_t{box.e2} - box.s2;
  if (blocks < 1 || blocks > max_wide_blocks) return std::nullopt;
  const std::int64_t first = row_right_end(box.q, box.s2);
  if (first < box.s1) return std::nullopt;
  const std::int64_t columns = row_right_end(box.q, box.s2 + 1) - first;
  if (columns < 2) return std::nullopt;
  // Every row one block on; a row's right end is exact, so a difference of N
  // is the staircase's.
  std::int64_t before = first;
  for (std::int64_t y = std::int64_t{box.s2} + 1; y <= box.e2; ++y) {
    const std::int64_t end = row_right_end(box.q, static_cast<std::int32_t>(y));
    if (end - before != columns) return std::nullopt;
    before = end;
  }
  // The target right of the row below's end and at most at its own.
  if (box.e1 > before || box.e1 <= before - columns) return std::nullopt;
  return wide_shape{columns, blocks, first - box.s1, static_cast<int>(box.s2 & 1)};
}

}  // namespace pathcount
