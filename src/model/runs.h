// The staircase as runs: rows of equal width come in runs, found once with a
// gallop and a bisection per run, so that no strategy asks for a row's width
// more than once. The mirror view gives the runs of columns of equal height.
//
// Rows widen going up, so there are at most min(width, height) runs of rows, and
// as many runs of columns: memory follows the shorter side of the box.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "model/staircase.h"

namespace pathcount {

// Rows first..last (box coordinates, first <= last) all hold `width` points.
struct row_run {
  std::int64_t first, last, width;
  std::int64_t rows() const { return last - first + 1; }
};

// Columns first..last (counted from s1, first <= last) all start at row `low`
// (counted from s2) and go up to the target row.
struct column_run {
  std::int64_t first, last, low;
  std::int64_t columns() const { return last - first + 1; }
};

// The last row in [y, e2] whose width is at most w (rows widen going up), by a
// gallop and a bisection. Precondition: width(y) <= w.
std::int64_t last_row_of_width(const staircase& box, std::int64_t y, std::int64_t w);

// Calls f(run) for each run of rows from s2 to e2, bottom first, keeping none of
// them; f returns false to stop early. Preconditions: the start and the target
// are admissible.
template <class F>
void for_each_row_run(const staircase& box, F&& f) {
  for (std::int64_t y = box.s2; y <= box.e2;) {
    const std::int64_t w = box.width(static_cast<std::int32_t>(y));
    const std::int64_t last = last_row_of_width(box, y, w);
    if (!f(row_run{y, last, w})) return;
    y = last + 1;
  }
}

// The runs of rows from s2 to e2, bottom first; widths strictly increase from
// run to run. Preconditions: the start and the target are admissible.
std::vector<row_run> row_runs(const staircase& box);

// The runs of columns from s1 to e1, left first; `low` strictly increases from
// run to run. Column 0 starts at row 0. Preconditions: as row_runs, and `rows`
// are the row runs of the same box.
std::vector<column_run> column_runs(const std::vector<row_run>& rows);

}  // namespace pathcount

namespace pathcount {

// The width of each row, read off the runs: for sweeps that go up the rows a
// few at a time. A lookup costs the number of runs between it and the last one.
// Precondition: each row asked for is a row of the runs.
class row_widths {
 public:
  // Starts at the run that holds row `y`.
  row_widths(const std::vector<row_run>& runs, std::int64_t y)
      : runs_(&*std::partition_point(runs.begin(), runs.end(),
                                     [y](const row_run& r) { return r.last < y; })) {}
  std::int64_t operator()(std::int64_t y) {
    while (runs_->last < y) ++runs_;
    while (runs_->first > y) --runs_;
    return runs_->width;
  }

 private:
  const row_run* runs_;
};

}  // namespace pathcount
