// Runs of rows in closed form, a group of runs at a time (engine/run_groups.h):
// run k maps the row's series a to a * (1 + z)^d_k (1 - z)^-t_k mod z^(w_k), for
// t_k transitions of which d_k leave odd rows.
#include "engine/row_jumps.h"

#include <vector>

#include "engine/row_sweep.h"
#include "engine/run_groups.h"
#include "series/binomial.h"
#include "series/free_paths.h"
#include "series/kernel_cache.h"
#include "series/product.h"

namespace pathcount {
namespace {

// Number of odd integers in [a, b).
std::int64_t odd_count(std::int64_t a, std::int64_t b) {
  return (b >> 1) - (a >> 1);
}

// The transitions of each run: into each of its rows from the row below, except
// that the first run starts at the start row itself.
std::vector<group_run> group_runs(const std::vector<row_run>& runs) {
  std::vector<group_run> g;
  g.reserve(runs.size());
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const row_run& r = runs[k];
    const std::int64_t source = k == 0 ? r.first : r.first - 1;
    g.push_back({r.first, r.last, r.width, source, odd_count(source, r.last)});
  }
  return g;
}

// Rows whose diagonal depends on the row: every Op is a plain product. Kernels
// are keyed by their transitions and odd rows, and kept when they recur.
class row_ops {
 public:
  row_ops(std::int64_t w, const series_kernels& series)
      : rows_(w),
        cache_(w, 1, kernel_cache_budget),
        scratch_(static_cast<std::size_t>(w) + 31),
        series_(&series) {}

  void begin(const std::uint32_t*, std::int64_t) {}
  void run(const group_run& r, std::int64_t n) { make(r.transitions(), r.odd, n); }
  void stretch(std::int64_t t, std::int64_t odd, std::int64_t n) { make(t, odd, n); }
  void apply_run(std::uint32_t* v, std::int64_t n, std::int64_t) {
    multiply_truncated(v, kernel_, n, v, *series_);
  }
  void apply_stretch(const std::uint32_t* a, std::int64_t na, std::int64_t first,
                     std::int64_t count, std::uint32_t* out) {
    multiply_window(a, na, kernel_, n_, first, count, out, *series_);
  }

 private:
  void make(std::int64_t t, std::int64_t odd, std::int64_t n) {
    kernel_ = cache_.get(t, odd, n, [&](std::int64_t length, std::uint32_t* const* out) {
      full_rows_series(t, odd, length, rows_, out[0], scratch_.data(), *series_);
    })[0];
    n_ = n;
  }

  binomial_rows rows_;
  kernel_cache cache_;
  std::vector<std::uint32_t> scratch_;
  const std::uint32_t* kernel_ = nullptr;
  std::int64_t n_ = 0;
  const series_kernels* series_;
};

}  // namespace

std::uint32_t count_rows_with_jumps(const staircase& box, const std::vector<row_run>& runs,
                                    const kernel_set& kernels, const grouping& how) {
  const std::vector<group_run> g = group_runs(runs);
  std::vector<std::uint32_t> row = start_row(box, kernels);
  row_ops ops(box.full_width(), *kernels.series);
  const auto worth = [&](std::size_t k, bool alone) {
    return jump_pays(g[k].transitions(), alone && k + 1 < g.size(), kernels, how.rule);
  };
  const auto step = [&](std::int64_t from, std::int64_t to) {
    advance_rows(row.data(), runs, from, to, kernels);
  };
  return count_by_groups(row.data(), g, how.max_runs, how.max_band, ops, worth, step);
}

}  // namespace pathcount
