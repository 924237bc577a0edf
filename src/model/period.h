// Whether a staircase opens one column every R rows: a first run (of any length
// and width: of its first column alone when the start is on a corner), then
// runs one column wider each, every one but the last (the full width) exactly R
// rows long, but for a few (series/glued_walk.h). Such a box is one walk with a
// single step law, which the periodic closed form counts (series/periodic_walk.h).
#pragma once

#include <cstdint>
#include <optional>

#include "model/runs.h"
#include "model/staircase.h"

namespace pathcount {

// The period, the row where the last column opens (the last run's first), and
// the row where the second opens (the second run's first: the first corner).
// Runs between them may have other than `period` rows (binary32 rounding that
// moves a corner): those runs, bottom first.
// The first run is `start` (the start's row and those of its width above it:
// one point each when the start is on a corner).
struct period_shape {
  std::int64_t period, last_corner;
  std::int64_t first_corner = 0;
  std::vector<row_run> defects = {};
  row_run start = {};
};

// The most runs of another length the pass keeps (more: no period): each
// costs the glued form one product (series/glued_walk.h), and past a few
// thousand the grouped runs are cheaper at any width.
inline constexpr std::size_t max_defects = 4096;

// The test a run at a time, fed the box's runs bottom first (for a pass that
// reads them anyway). Exact wherever the rows lie.
class period_finder {
 public:
  explicit period_finder(std::int64_t full_width) : full_width_(full_width) {}
  void add(const row_run& r);
  // As far as the runs so far show, the staircase may still have an even period.
  bool may_be_even() const { return regular_ && period_ % 2 == 0; }
  // ... or any period (the odd form counts odd ones, series/periodic_walk.h),
  // with at most max_defects runs of other lengths.
  bool may_be_periodic() const { return regular_; }
  // After every run: the shape, if the staircase has a period (at least three
  // runs, so that there is one to measure), with its runs of other lengths.
  std::optional<period_shape> shape() const;

 private:
  std::int64_t full_width_;
  std::int64_t period_ = 0, runs_ = 0, last_width_ = 0, last_first_ = 0, second_first_ = 0;
  bool regular_ = true;
  // The runs between the first and the last seen so far, the first of them,
  // and those of another length than the first. Where the first is alone in
  // its length among the first three, the second and third give the period.
  std::int64_t middle_ = 0;
  row_run start_{}, early_[2] = {};
  std::vector<row_run> defects_;
};

// The same test without the pass: the first two runs give the period, then every
// corner the period predicts is checked at once, two rows each, in binary32.
// Only where that is exact (rows and bounds below 2^24 in magnitude, where a
// row's right end is the floor of its bound); nullopt there and wherever the
// staircase has no period. Preconditions: the start and the target are
// admissible, and the box is cut.
std::optional<period_shape> find_period(const staircase& box);

}  // namespace pathcount
