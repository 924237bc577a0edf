// Columns by runs: the columns that first become admissible in row y, (R(y-1),
// R(y)] clipped to the box, all start at row y. The first column of a run is
// stepped into; the rest of the run are columns of the same height, stepped
// several at a time by the kernels' column pass.
#include "support/column_count.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "model/parity.h"

namespace pathcount::testing {
namespace {

// One column of the count, in place, modulo 2^32: for rows t in [low, h),
//   new[t] = new[t-1] + old[t] + (row t-1 odd ? old[t-1] : 0),  new[low-1] = 0,
// where old[low-1] is the previous column's value there (0 when low == 0) and
// row t is odd when t + first_odd is odd. Rows below low are left as they were.
// Preconditions: 0 <= low <= h.
void column_step(std::uint32_t* column, std::int64_t low, std::int64_t h, bool first_odd) {
  const std::uint32_t old_below = low > 0 ? column[low - 1] : 0u;
  // Row low - 1 decides the diagonal into row low.
  const bool first_diagonal = is_odd(low - 1 + (first_odd ? 1 : 0));
  column_step_from(column + low, 0, h - low, 0, old_below, first_diagonal);
}

// `count` column steps over rows [low, h) whose point below (row low - 1) is
// zero, several columns at a time where the kernels allow.
void column_steps(std::uint32_t* column, std::int64_t low, std::int64_t h, bool first_odd,
                  std::int64_t count, const kernel_set& kernels) {
  assert(low == 0 || column[low - 1] == 0);
  if (h - low >= kernels.tuning.min_step_width) {
    const bool first_diagonal = is_odd(low - 1 + (first_odd ? 1 : 0));
    kernels.column_pass(column + low, h - low, count, first_diagonal);
    return;
  }
  for (; count > 0; --count) column_step(column, low, h, first_odd);
}

}  // namespace

std::uint32_t count_columns(const staircase& box, const std::vector<column_run>& runs,
                            const kernel_set& kernels) {
  const std::int64_t h = box.height();
  const bool first_odd = is_odd(box.s2);
  // Column s1 is admissible all the way up: one path to each of its points.
  std::vector<std::uint32_t> column(static_cast<std::size_t>(h), 1u);
  std::int64_t x = 0;    // the column the buffer holds, less s1
  std::int64_t low = 0;  // its lowest admissible row, less s2
  for (const column_run& run : runs) {
    if (run.last <= x) continue;  // the first run may be column 0 alone
    // Columns x + 1 .. run.last start at row t. Step into the first of them,
    // then clear the rows that no longer belong to any column, and step the
    // rest of the run, all of the same height.
    const std::int64_t t = run.low;
    column_step(column.data(), t, h, first_odd);
    std::fill(column.begin() + low, column.begin() + t, 0u);
    low = t;
    column_steps(column.data(), low, h, first_odd, run.last - (x + 1), kernels);
    x = run.last;
  }
  return column.back();
}

}  // namespace pathcount::testing
