// Rows come in runs of equal width. Inside a run nothing cuts the rows, so h
// rows with d odd ones multiply the row's series by (1 + z)^d (1 - z)^-h; the
// last run up to the target needs only the coefficient of the target.
#include "engine/row_jumps.h"

#include <memory>
#include <vector>

#include "engine/row_sweep.h"
#include "series/binomial.h"
#include "series/free_paths.h"

namespace pathcount {

namespace {

// Number of odd integers in [a, b).
std::int64_t odd_count(std::int64_t a, std::int64_t b) {
  return (b >> 1) - (a >> 1);
}

}  // namespace

std::uint32_t count_rows_with_jumps(const staircase& box, const std::vector<row_run>& runs,
                                    const kernel_set* kernels, jump_rule rule) {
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

  std::int64_t held = box.s2;  // the row the buffer holds
  for (const row_run& run : runs) {
    const std::int64_t next = run.first, end = run.last, w = run.width;
    const std::int64_t h = end - next;  // rows after the run's first, all of width w
    const bool last = end == box.e2;
    if (!jump_pays(run_kind::rows, h, w, last, kernels, rule)) {
      // Leave the rows for one long sweep: vector passes span many short runs.
      if (last) {
        advance_rows(row.data(), runs, held, end, kernels);
        return row[static_cast<std::size_t>(full - 1)];
      }
      continue;
    }
    if (held < next) advance_rows(row.data(), runs, held, next, kernels);
    if (!js) js = std::make_unique<jump_space>(full);
    full_rows_series(h, odd_count(next, end), w, js->rows, js->g.data(), js->scratch.data());
    if (last) return last_coefficient(row.data(), js->g.data(), w);  // w is the full width
    multiply_truncated(row.data(), js->g.data(), w);
    held = end;
  }
  return row[static_cast<std::size_t>(full - 1)];  // not reached: the last run returns
}

}  // namespace pathcount
