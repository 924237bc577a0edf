#include "model/wide_period.h"

#include "model/region.h"

namespace pathcount {

std::optional<wide_shape> find_wide_period(const staircase& box) {
  const std::int64_t blocks = std::int64_t{box.e2} - box.s2;
  if (blocks < 1 || blocks > max_wide_blocks) return std::nullopt;
  const std::int64_t first = row_right_end(box.q, box.s2);
  if (first < box.s1) return std::nullopt;
  // The first row's step is N; a later one may be more (a moved corner), never
  // less. A row's right end is exact, so the steps are the staircase's.
  std::int64_t before = first, below = first, columns = 0, offset = 0;
  wide_shape shape{0, blocks, first - box.s1, static_cast<int>(box.s2 & 1)};
  for (std::int64_t k = 1; k <= blocks; ++k) {
    const std::int64_t end = row_right_end(box.q, static_cast<std::int32_t>(box.s2 + k));
    const std::int64_t step = end - before;
    if (k == 1) columns = step;
    if (columns < 2 || step < columns) return std::nullopt;
    if (step > columns) {
      offset += step - columns;
      if (offset >= columns || shape.ends.size() >= max_wide_stretches) return std::nullopt;
      shape.ends.push_back(k - 1);
      shape.offsets.push_back(offset);
    }
    below = before;
    before = end;
  }
  shape.columns = columns;
  // The target right of the row below's end and at most at its own.
  if (box.e1 > before || box.e1 <= below) return std::nullopt;
  return shape;
}

}  // namespace pathcount
