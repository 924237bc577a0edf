// Rows come in runs of equal width. Inside a run nothing cuts the rows, so h
// rows with d odd ones multiply the row's series by (1 + z)^d (1 - z)^-h; the
// last run up to the target needs only the coefficient of the target.
#include "row_runs.h"

#include <vector>

#include "binomial.h"
#include "full_block.h"
#include "row_sweep.h"

namespace pathcount {

std::int64_t last_row_of_width(const staircase& box, std::int64_t y, std::int64_t w) {
  const auto fits = [&](std::int64_t r) { return box.width(static_cast<std::int32_t>(r)) <= w; };
  // Gallop up, then bisect: cheap for short runs, logarithmic for long ones.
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

std::uint32_t count_rows_with_jumps(const staircase& box, bool /*vector*/, jump_rule rule) {
  const std::int64_t full = box.full_width();
  std::vector<std::uint32_t> row(static_cast<std::size_t>(full), 0u);
  std::vector<std::uint32_t> g(row.size()), scratch(row.size());
  const binomial_rows rows(full);

  std::int64_t y = box.s2;
  std::int64_t w = box.width(box.s2);
  for (std::int64_t i = 0; i < w; ++i) row[static_cast<std::size_t>(i)] = 1;
  for (;;) {
    const std::int64_t end = last_row_of_width(box, y, w);
    const std::int64_t h = end - y;
    // Stepping costs h * w; the closed form about w * w / 2 plus 32 binomial rows.
    const bool jump = h > 0 && (rule == jump_rule::always || h > w / 2 + 100);
    if (end == box.e2) {  // the last run: w is the full width
      if (!jump) {
        for (std::int64_t r = y + 1; r <= end; ++r) row_step(row.data(), w, ((r - 1) & 1) != 0);
        return row.back();
      }
      full_rows_series(h, odd_count(y, end), w, rows, g.data(), scratch.data());
      return last_coefficient(row.data(), g.data(), w);
    }
    if (jump) {
      full_rows_series(h, odd_count(y, end), w, rows, g.data(), scratch.data());
      multiply_truncated(row.data(), g.data(), w);
    } else {
      for (std::int64_t r = y + 1; r <= end; ++r) row_step(row.data(), w, ((r - 1) & 1) != 0);
    }
    // Step into the next, wider row.
    y = end + 1;
    w = box.width(static_cast<std::int32_t>(y));
    row_step(row.data(), w, ((y - 1) & 1) != 0);
  }
}

}  // namespace pathcount
