// Runs of rows in closed form, a group of runs at a time (engine/run_groups.h):
// run k maps the row's series a to a * (1 + z)^d_k (1 - z)^-t_k mod z^(w_k), for
// t_k transitions of which d_k leave odd rows.
#include "engine/row_jumps.h"

#include <vector>

#include "engine/row_sweep.h"
#include "engine/run_groups.h"
#include "kernels/tuning.h"
#include "model/parity.h"
#include "series/binomial.h"
#include "series/free_paths.h"
#include "series/kernel_cache.h"
#include "series/product.h"

namespace pathcount {
namespace {

// The transitions of each run: into each of its rows from the row below, except
// that the first run starts at the start row itself.
std::vector<group_run> group_runs(const std::vector<row_run>& runs) {
  std::vector<group_run> g;
  g.reserve(runs.size());
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const row_run& r = runs[k];
    const std::int64_t source = k == 0 ? r.first : r.first - 1;
    g.push_back({r.first, r.last, r.width, source, odd_rows(source, r.last)});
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
        width_(w),
        series_(&series) {}

  void begin(const std::uint32_t*, std::int64_t) {}
  void run(const group_run& r, std::int64_t n) { make(r.transitions(), r.odd, n); }
  void stretch(std::int64_t t, std::int64_t odd, std::int64_t n) { make(t, odd, n); }
  void apply_run(std::uint32_t* v, std::int64_t n, std::int64_t) {
    multiply_truncated(v, kernel_, n, v, *series_);
  }
  void apply_stretch(const std::uint32_t* a, std::int64_t na, std::int64_t first,
                     std::int64_t count, std::uint32_t* out) {
    // A whole row after a wide enough group takes the kernel's kept transform.
    if (first == 0 && count >= tuning::whole_window) {
      apply_whole(a, na, count, out);
      return;
    }
    multiply_window(a, na, kernel_, n_, first, count, out, *series_);
  }

 private:
  // out = terms 0 .. count - 1 of a times the last stretch, by transform, the
  // kernel cut at half the transform's length (so nothing wraps) and its
  // transform kept by (t, odd) when they recur. out may be a.
  void apply_whole(const std::uint32_t* a, std::int64_t na, std::int64_t count,
                   std::uint32_t* out) {
    const int log_n = ceil_log2(std::max(na, count)) + 1;
    const std::int64_t half = std::int64_t{1} << (log_n - 1);
    const std::int64_t t = t_, odd = odd_;
    make(t, odd, std::min(width_, half));
    spectrum left;
    left.assign(a, na, 0, log_n, spectrum::side::left, *series_);
    const spectrum* pair[2] = {&left, &spectra_.get(t, odd, 0, log_n, aside_, [&](spectrum& s) {
                                 s.assign(kernel_, n_, 0, log_n, spectrum::side::right, *series_);
                               })};
    window_of_sum(pair, 1, 0, count, out, *series_);
  }

  void make(std::int64_t t, std::int64_t odd, std::int64_t n) {
    kernel_ = cache_.get(t, odd, n, [&](std::int64_t length, std::uint32_t* const* out) {
      full_rows_series(t, odd, length, rows_, out[0], scratch_.data(), *series_);
    })[0];
    n_ = n;
    t_ = t;
    odd_ = odd;
  }

  binomial_rows rows_;
  kernel_cache cache_;
  std::vector<std::uint32_t> scratch_;
  kept_spectra spectra_{spectra_budget};
  spectrum aside_;
  const std::uint32_t* kernel_ = nullptr;
  std::int64_t n_ = 0, t_ = 0, odd_ = 0, width_;
  const series_kernels* series_;
};

}  // namespace

std::uint32_t count_rows_with_jumps(const staircase& box, const std::vector<row_run>& runs,
                                    const kernel_set& kernels, const grouping& how) {
  const std::vector<group_run> g = group_runs(runs);
  std::vector<std::uint32_t> row = start_row(box, kernels);
  row_ops ops(box.full_width(), *kernels.series);
  const auto worth = [&](std::size_t k, bool alone) {
    return jump_pays(g[k].transitions(), g[k].width, alone && k + 1 < g.size(), kernels, how.rule,
                     false);
  };
  const auto step = [&](std::int64_t from, std::int64_t to) {
    advance_rows(row.data(), runs, from, to, kernels);
  };
  return count_by_groups(row.data(), g, how.max_runs, how.max_band, ops, worth, step);
}

}  // namespace pathcount
