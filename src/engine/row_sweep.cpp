// Row-by-row count. Rows only widen going up (see staircase.h), so a buffer as
// wide as the target row, zero-filled once, holds every row with zeros past its
// end. With vector kernels, rows go through the buffer a pass of several at a
// time; the rows left over, and rows too narrow to gain, take one step each.
#include "engine/row_sweep.h"

#include <algorithm>
#include <vector>

#include "model/parity.h"

namespace pathcount {
namespace {

// Below these widths the scalar loop is as fast or faster (measured with bench/).
constexpr std::int64_t min_step_width = 16;
constexpr std::int64_t min_pass_width = 12;

}  // namespace

std::vector<std::uint32_t> start_row(const staircase& box, const kernel_set* k) {
  // A pass reads and writes up to pass_rows points past the widest row.
  std::vector<std::uint32_t> row(
      static_cast<std::size_t>(box.full_width() + (k ? k->pass_rows : 0)), 0u);
  // The start row: one path to each point, all along first-coordinate steps.
  std::fill_n(row.begin(), box.width(box.s2), 1u);
  return row;
}

void advance_rows(std::uint32_t* row, const std::vector<row_run>& runs, std::int64_t from,
                  std::int64_t to, const kernel_set* k) {
  if (from >= to) return;
  if (runs.back().width < min_pass_width) k = nullptr;  // every row is narrow
  std::int64_t y = from + 1;
  row_widths width(runs, y);
  if (k) {
    std::int64_t widths[max_pass_rows];
    // Full passes, then the shorter ones for the rows they leave.
    const row_pass passes[] = {
        {k->pass_rows, k->pass}, k->shorter[0], k->shorter[1], k->shorter[2]};
    for (const row_pass& p : passes) {
      if (p.rows == 0) break;
      while (to - y + 1 >= p.rows) {
        for (int r = 0; r < p.rows; ++r) widths[r] = width(y + r);
        if (widths[0] >= min_pass_width && widths[p.rows - 1] - widths[0] <= max_spread) {
          p.run(row, widths, is_odd(y - 1));
          y += p.rows;
          continue;
        }
        // Step the narrow rows of this window one at a time (all of them when the
        // widths spread too far for one pass).
        const bool spread = widths[p.rows - 1] - widths[0] > max_spread;
        for (int r = 0; r < p.rows && (spread || widths[r] < min_pass_width); ++r) {
          (widths[r] >= min_step_width ? k->step : row_step)(row, widths[r], is_odd(y - 1));
          ++y;
        }
      }
    }
  }
  for (; y <= to; ++y) {
    const std::int64_t w = width(y);
    (k && w >= min_step_width ? k->step : row_step)(row, w, is_odd(y - 1));
  }
}

std::uint32_t sweep_rows(const staircase& box, const std::vector<row_run>& runs,
                         const kernel_set* k) {
  const std::int64_t full = box.full_width();
  std::vector<std::uint32_t> row = start_row(box, k);
  advance_rows(row.data(), runs, box.s2, box.e2, k);
  return row[static_cast<std::size_t>(full - 1)];
}

}  // namespace pathcount
