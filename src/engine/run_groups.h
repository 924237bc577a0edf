// Crossing runs of equal-width rows in closed form, a group of runs at a time,
// for any staircase whose row steps are causal (a point depends only on points
// at or left of it) and whose rows widen going up.
//
// Run k has t_k transitions into rows of width w_k and maps the row a to
// Op_k(a) mod z^(w_k). Across a group of runs l..r, widths X = w_l <= ... <= w_r,
// no truncation reaches a column below X, and above it the truncations only cut
// a band of B = w_r - X columns. Write c_k = Op_k(...Op_l(a)) with no truncation
// (one closed form for the whole stretch) and a_k = c_k - z^X delta_k. Then
// delta lives in the band:
//   delta_k[j] = Op_k(z^X delta_(k-1))[X + j]   for j < w_k - X,
//   delta_k[j] = c_k[X + j]                     for w_k - X <= j < B  (the cut part),
// and the row after the group is the one product c_r less z^X delta_r. The cut
// parts are short windows of products (dot products), the band steps are
// products of at most B terms: a group costs one long product, not one per run.
//
// `Ops` supplies the closed forms of one kind of staircase:
//   void run(const group_run& r, std::int64_t n)     Op of one run, n terms
//   void stretch(std::int64_t t, std::int64_t odd, std::int64_t n)
//                                                    Op of t transitions (odd of them
//                                                    from odd rows), n terms
//   void apply_run(uint32_t* v, std::int64_t n, std::int64_t offset)
//       v <- Op(v) mod z^n for the last run(), v's term 0 standing at column offset
//   void apply_stretch(const uint32_t* a, std::int64_t na, std::int64_t first,
//                      std::int64_t count, uint32_t* out)
//       out = terms first .. first + count - 1 of Op(a) for the last stretch()
//   void begin(const uint32_t* a, std::int64_t na)
//       a group starts from a, which apply_stretch is given unchanged until
//       the group's last call (which may write into it)
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "control/stop.h"

namespace pathcount {

// A run of rows first..last of `width` points; its transitions leave rows
// source..last - 1, `odd` of them odd.
struct group_run {
  std::int64_t first, last, width, source, odd;
  std::int64_t transitions() const { return last - source; }
};

// Crosses runs l..r with `a` holding the row below run l, of `held_width`
// points. Leaves the row after run r in `a` and returns 0, or, when `only_last`,
// returns the last point of that row alone. `delta` is work space.
template <class Ops>
std::uint32_t cross_group(std::uint32_t* a, std::int64_t held_width,
                          const std::vector<group_run>& runs, std::size_t l, std::size_t r,
                          bool only_last, Ops& ops, std::vector<std::uint32_t>& delta) {
  const std::int64_t x = runs[l].width, top = runs[r].width, band = top - x;
  assert(held_width <= x && x <= top);
  delta.assign(static_cast<std::size_t>(band), 0u);
  ops.begin(a, held_width);
  std::int64_t t = 0, odd = 0;  // the group's transitions so far, and odd ones
  for (std::size_t k = l; k <= r; ++k) {
    t += runs[k].transitions();
    odd += runs[k].odd;
    const std::int64_t w = runs[k].width, kept = w - x;  // band columns inside run k
    if (kept > 0) {
      ops.run(runs[k], kept);
      ops.apply_run(delta.data(), kept, x);
    }
    if (k < r && kept < band) {
      // The cut part: what the untruncated stretch puts at columns w .. top - 1.
      ops.stretch(t, odd, top);
      ops.apply_stretch(a, held_width, w, top - w, delta.data() + kept);
    }
  }
  ops.stretch(t, odd, top);
  if (only_last) {
    std::uint32_t last = 0;
    ops.apply_stretch(a, held_width, top - 1, 1, &last);
    return band > 0 ? last - delta[static_cast<std::size_t>(band - 1)] : last;
  }
  ops.apply_stretch(a, held_width, 0, top, a);
  for (std::int64_t j = 0; j < band; ++j) a[x + j] -= delta[static_cast<std::size_t>(j)];
  return 0;
}

// The whole count over `runs` (run 0 holds the start row, `row` holds it on
// entry): runs that `worth(k, alone)` are crossed in groups of at most
// `max_runs` runs spreading by at most `max_band`, the rest stepped with
// `step(from_row, to_row)`. Returns the last point of the last row.
template <class Ops, class Worth, class Step>
std::uint32_t count_by_groups(std::uint32_t* row, const std::vector<group_run>& runs,
                              std::int64_t max_runs, std::int64_t max_band, Ops& ops, Worth worth,
                              Step step) {
  std::vector<std::uint32_t> delta;
  std::int64_t held = runs.front().first;  // the row the buffer holds
  std::size_t held_run = 0;                // the run that holds it
  for (std::size_t l = 0; l < runs.size();) {
    if (!worth(l, false)) {
      ++l;  // left for one long sweep: vector passes span many short runs
      continue;
    }
    std::size_t r = l;
    while (r + 1 < runs.size() && static_cast<std::int64_t>(r + 1 - l) < max_runs &&
           runs[r + 1].width - runs[l].width <= max_band && worth(r + 1, false)) {
      ++r;
    }
    if (r == l && !worth(l, true)) {
      ++l;
      continue;
    }
    if (held < runs[l].source) {
      step(held, runs[l].source);
      held = runs[l].source;
      held_run = l - 1;  // l > 0: run 0's source is the start row
    }
    poll_stop();
    const bool last = r + 1 == runs.size();
    const std::uint32_t value =
        cross_group(row, runs[held_run].width, runs, l, r, last, ops, delta);
    if (last) return value;
    held = runs[r].last;
    held_run = r;
    l = r + 1;
  }
  step(held, runs.back().last);
  return row[static_cast<std::size_t>(runs.back().width - 1)];
}

}  // namespace pathcount
