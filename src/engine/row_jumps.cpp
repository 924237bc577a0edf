// Runs of rows in closed form, one group of runs at a time.
//
// Run k has t_k transitions into rows of width w_k, d_k of them from odd rows, so
// it maps the row's series a to a * K_k mod z^(w_k), K_k = (1 + z)^d_k (1 - z)^-t_k.
// Across a group of runs l..r, widths X = w_l <= ... <= w_r, no truncation reaches
// a column below X, and above it the truncations only cut a band of
// B = w_r - X columns. Write c_k = a * K_l ... K_k (no truncation, one closed
// form) and a_k = c_k - z^X delta_k. Then delta lives in the band:
//   delta_k[j] = (delta_(k-1) * K_k)[j]   for j < w_k - X,
//   delta_k[j] = c_k[X + j]               for w_k - X <= j < B  (the cut part),
// and the row after the group is the one product c_r less z^X delta_r. The cut
// parts are short windows of products (dot products), the band steps are
// products of at most B terms: a group costs one long product, not one per run.
#include "engine/row_jumps.h"

#include <cassert>
#include <memory>
#include <vector>

#include "engine/row_sweep.h"
#include "series/binomial.h"
#include "series/free_paths.h"
#include "series/product.h"

namespace pathcount {
namespace {

// Number of odd integers in [a, b).
std::int64_t odd_count(std::int64_t a, std::int64_t b) {
  return (b >> 1) - (a >> 1);
}

// The transitions of run k: into each of its rows from the row below, except
// that the first run starts at the start row itself.
struct crossing {
  std::int64_t source;       // the row the run's first transition leaves
  std::int64_t transitions;  // rows crossed
  std::int64_t odd;          // transitions leaving odd rows
};

crossing crossing_of(const std::vector<row_run>& runs, std::size_t k) {
  const row_run& r = runs[k];
  const std::int64_t source = k == 0 ? r.first : r.first - 1;
  return {source, r.last - source, odd_count(source, r.last)};
}

// Work space of the closed forms, made at the first jump: a sweep that never
// jumps needs only its row.
struct jump_space {
  binomial_rows rows;
  std::vector<std::uint32_t> kernel, scratch, delta, band_kernel;
  explicit jump_space(std::int64_t w)
      : rows(w), kernel(static_cast<std::size_t>(w)), scratch(kernel.size()) {}
};

// Crosses runs l..r with the row buffer `a` holding the row below run l, of
// `held_width` points. Leaves the row after run r in `a` and returns 0, or, when
// `only_last`, returns the last point of that row alone.
std::uint32_t cross_group(std::uint32_t* a, std::int64_t held_width,
                          const std::vector<row_run>& runs, std::size_t l, std::size_t r,
                          bool only_last, jump_space& js, const series_kernels* series) {
  const std::int64_t x = runs[l].width, top = runs[r].width, band = top - x;
  assert(held_width <= x && x <= top);
  js.delta.assign(static_cast<std::size_t>(band), 0u);
  js.band_kernel.resize(static_cast<std::size_t>(band));
  std::uint32_t* const kernel = js.kernel.data();
  std::uint32_t* const delta = js.delta.data();
  std::int64_t t = 0, d = 0;  // the group's transitions so far, and odd ones
  for (std::size_t k = l; k <= r; ++k) {
    const crossing c = crossing_of(runs, k);
    t += c.transitions;
    d += c.odd;
    const std::int64_t w = runs[k].width, kept = w - x;  // band columns inside run k
    if (kept > 0) {
      full_rows_series(c.transitions, c.odd, kept, js.rows, js.band_kernel.data(),
                       js.scratch.data(), series);
      multiply_truncated(delta, js.band_kernel.data(), kept, delta, series);
    }
    if (k < r && kept < band) {
      // The cut part: what the untruncated product puts at columns w .. top - 1.
      full_rows_series(t, d, top, js.rows, kernel, js.scratch.data(), series);
      multiply_window(a, held_width, kernel, top, w, top - w, delta + kept, series);
    }
  }
  full_rows_series(t, d, top, js.rows, kernel, js.scratch.data(), series);
  if (only_last) {
    std::uint32_t last = 0;
    multiply_window(a, held_width, kernel, top, top - 1, 1, &last, series);
    return band > 0 ? last - delta[band - 1] : last;
  }
  multiply_window(a, held_width, kernel, top, 0, top, a, series);
  for (std::int64_t j = 0; j < band; ++j) a[x + j] -= delta[j];
  return 0;
}

}  // namespace

std::uint32_t count_rows_with_jumps(const staircase& box, const std::vector<row_run>& runs,
                                    const kernel_set* kernels, const grouping& how) {
  assert(how.max_runs >= 1 && how.max_band >= 0);
  const std::int64_t full = box.full_width();
  const series_kernels* const series = series_of(kernels);
  std::vector<std::uint32_t> row = start_row(box, kernels);
  std::unique_ptr<jump_space> js;
  const auto worth = [&](std::size_t k, bool alone) {
    return jump_pays_rows(crossing_of(runs, k).transitions, runs[k].width, alone, kernels,
                          how.rule);
  };

  std::int64_t held = box.s2;  // the row the buffer holds
  std::size_t held_run = 0;    // the run that holds it
  for (std::size_t l = 0; l < runs.size();) {
    if (!worth(l, false)) {
      ++l;  // left for one long sweep: vector passes span many short runs
      continue;
    }
    std::size_t r = l;
    while (r + 1 < runs.size() && static_cast<std::int64_t>(r + 1 - l) < how.max_runs &&
           runs[r + 1].width - runs[l].width <= how.max_band && worth(r + 1, false)) {
      ++r;
    }
    if (r == l && !worth(l, true)) {
      ++l;
      continue;
    }
    const std::int64_t source = crossing_of(runs, l).source;
    if (held < source) {
      advance_rows(row.data(), runs, held, source, kernels);
      held = source;
      held_run = l == 0 ? 0 : l - 1;
    }
    if (!js) js = std::make_unique<jump_space>(full);
    const bool last = r + 1 == runs.size();
    const std::uint32_t value =
        cross_group(row.data(), runs[held_run].width, runs, l, r, last, *js, series);
    if (last) return value;
    held = runs[r].last;
    held_run = r;
    l = r + 1;
  }
  advance_rows(row.data(), runs, held, box.e2, kernels);
  return row[static_cast<std::size_t>(full - 1)];
}

}  // namespace pathcount
