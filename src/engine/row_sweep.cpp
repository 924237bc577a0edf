// Row-by-row count. Rows only widen going up (see staircase.h), so a buffer as
// wide as the target row, zero-filled once, holds every row with zeros past its
// end; the rows go through it a pass of the kernel set's rows at a time
// (engine/stepping.h).
#include "engine/row_sweep.h"

#include <algorithm>
#include <vector>

#include "engine/stepping.h"

namespace pathcount {

std::vector<std::uint32_t> start_row(const staircase& box, const kernel_set& k) {
  // A pass reads and writes up to pass_rows points past the widest row.
  std::vector<std::uint32_t> row(static_cast<std::size_t>(box.full_width() + k.pass_rows), 0u);
  // The start row: one path to each point, all along first-coordinate steps.
  std::fill_n(row.begin(), box.width(box.s2), 1u);
  return row;
}

void advance_rows(std::uint32_t* row, const std::vector<row_run>& runs, std::int64_t from,
                  std::int64_t to, const kernel_set& k) {
  if (from >= to) return;
  row_widths width(runs, from + 1);
  step_rows(row, from, to, width, k, box_rows);
}

std::uint32_t sweep_rows(const staircase& box, const std::vector<row_run>& runs,
                         const kernel_set& k) {
  const std::int64_t full = box.full_width();
  std::vector<std::uint32_t> row = start_row(box, k);
  advance_rows(row.data(), runs, box.s2, box.e2, k);
  return row[static_cast<std::size_t>(full - 1)];
}

std::uint32_t sweep_rows(const staircase& box, const kernel_set& k) {
  const std::int64_t full = box.full_width();
  std::vector<std::uint32_t> row = start_row(box, k);
  step_rows(
      row.data(), box.s2, box.e2,
      [&box](std::int64_t y) { return box.width(static_cast<std::int32_t>(y)); }, k, box_rows);
  return row[static_cast<std::size_t>(full - 1)];
}

}  // namespace pathcount
