// Runs of rows by gallop and bisection: cheap for short runs, logarithmic for
// long ones. Columns follow: the columns that first become admissible in a run's
// first row, (previous width, width] less one, all start at that row.
#include "model/runs.h"

#include <cassert>

namespace pathcount {

std::int64_t last_row_of_width(const staircase& box, std::int64_t y, std::int64_t w) {
  const auto fits = [&](std::int64_t r) { return box.width(static_cast<std::int32_t>(r)) <= w; };
  std::int64_t lo = y, step = 1;
  while (lo + step <= box.e2 && fits(lo + step)) {
    lo += step;
    step *= 2;
  }
  std::int64_t hi = lo + step <= box.e2 ? lo + step - 1 : box.e2;  // everything above hi fails
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo + 1) / 2;
    if (fits(mid)) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

std::vector<row_run> row_runs(const staircase& box) {
  assert(box.start_admissible() && box.target_admissible());
  std::vector<row_run> runs;
  for_each_row_run(box, [&](const row_run& r) {
    runs.push_back(r);
    return true;
  });
  return runs;
}

std::vector<column_run> column_runs(const std::vector<row_run>& rows) {
  std::vector<column_run> runs;
  runs.reserve(rows.size());
  const std::int64_t s2 = rows.front().first;
  std::int64_t x = 0;  // the first column not yet in a run
  for (const row_run& r : rows) {
    if (r.width <= x) continue;
    runs.push_back({x, r.width - 1, r.first - s2});
    x = r.width;
  }
  return runs;
}

}  // namespace pathcount
