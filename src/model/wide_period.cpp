#include "model/wide_period.h"

#include "model/region.h"

namespace pathcount {

std::optional<wide_shape> find_wide_period(const staircase& box) {
  const std::int64_t blocks = std::int64_t{box.e2} - box.s2;
  if (blocks < 1 || blocks > max_wide_blocks) return std::nullopt;
  const std::int64_t first = row_right_end(box.q, box.s2);
  if (first < box.s1) return std::nullopt;
  const auto end_of = [&](std::int64_t k) {
    return row_right_end(box.q, static_cast<std::int32_t>(box.s2 + k));
  };
  // N: the mean of the first two steps (one where the box has one row more).
  const std::int64_t columns = blocks >= 2 ? (end_of(2) - first) / 2 : end_of(1) - first;
  if (columns < 2) return std::nullopt;
  wide_shape shape{columns, blocks, first - box.s1, static_cast<int>(box.s2 & 1)};
  // The stretch's offsets by parity, -1 until one of its corners has it.
  std::int64_t seen[2] = {0, -1};
  // A stretch's parity that no corner showed takes the other's offset.
  const auto close_stretch = [&] {
    shape.even.back() = seen[0] < 0 ? seen[1] : seen[0];
    shape.odd.back() = seen[1] < 0 ? seen[0] : seen[1];
  };
  std::int64_t before = first, below = first;
  for (std::int64_t k = 1; k <= blocks; ++k) {
    const std::int64_t end = end_of(k);
    // A row's right end is exact, so steps and offsets are the staircase's.
    const std::int64_t offset = end - first - columns * k;
    if (end - before < 2 || offset < 0 || offset >= columns) return std::nullopt;
    std::int64_t& mine = seen[k & 1];
    if (mine < 0) {
      mine = offset;
    } else if (mine != offset) {
      if (shape.ends.size() + 1 >= max_wide_stretches) return std::nullopt;
      close_stretch();
      shape.ends.push_back(k - 1);
      shape.even.push_back(0);
      shape.odd.push_back(0);
      seen[0] = seen[1] = -1;
      seen[k & 1] = offset;
    }
    below = before;
    before = end;
  }
  close_stretch();
  // The target right of the row below's end and at most at its own.
  if (box.e1 > before || box.e1 <= below) return std::nullopt;
  return shape;
}

}  // namespace pathcount
