// Rows come in runs of equal width. Inside a run nothing cuts the rows, so h
// rows with d odd ones multiply the row's series by (1 + z)^d (1 - z)^-h; the
// last run up to the target needs only the coefficient of the target.
#include "row_runs.h"

#include <memory>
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

std::uint32_t count_rows_with_jumps(const staircase& box, bool vector, jump_rule rule) {
  const row_kernels* kernels = vector ? best_row_kernels() : nullptr;
  const std::int64_t full = box.full_width();
  std::vector<std::uint32_t> row = start_row(box, kernels);
  // What a jump needs, made at the first jump: a sweep that never jumps needs
  // only its row.
  struct jump_space {
    std::vector<std::uint32_t> g, scratch;
    binomial_rows rows;
    explicit jump_space(std::int64_t w)
        : g(static_cast<std::size_t>(w)), scratch(g.size()), rows(w) {}
  };
  std::unique_ptr<jump_space> js;

  // Stepping a row costs about w (a tenth of that with vector kernels); the closed
  // form costs about w * w / 2 plus 32 rows of binomials, and for the last run,
  // which needs one coefficient, only the binomials. With vector kernels the
  // break-even measured near h = 2w (scripts/bench-boxes, bench/boxes_bench).
  const std::int64_t per_row = kernels ? 4 : 1;
  constexpr std::int64_t last_run_rows = 64;
  std::int64_t held = box.s2;  // the row the buffer holds
  std::int64_t next = box.s2;  // the first row of the next run to look at
  for (;;) {
    const std::int64_t w = box.width(static_cast<std::int32_t>(next));
    const std::int64_t end = last_row_of_width(box, next, w);
    const std::int64_t h = end - next;
    const bool last = end == box.e2;
    const bool jump = h > 0 && (rule == jump_rule::always ||
                                h > (last ? last_run_rows : per_row * (w / 2 + 100)));
    if (!jump) {
      // Leave the rows for one long sweep: vector passes span many short runs.
      if (last) {
        advance_rows(row.data(), box, held, end, kernels);
        return row[static_cast<std::size_t>(full - 1)];
      }
      next = end + 1;
      continue;
    }
    if (held < next) advance_rows(row.data(), box, held, next, kernels);
    if (!js) js = std::make_unique<jump_space>(full);
    full_rows_series(h, odd_count(next, end), w, js->rows, js->g.data(), js->scratch.data());
    if (last) return last_coefficient(row.data(), js->g.data(), w);  // w is the full width
    multiply_truncated(row.data(), js->g.data(), w);
    held = end;
    next = end + 1;
  }
}

}  // namespace pathcount
