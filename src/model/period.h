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

// A run's kernel as the walk sees it: its rows and the odd ones among the
// transitions into them (from the row below its first).
struct run_kind {
  std::int64_t rows, odd;
  bool operator==(const run_kind&) const = default;
};
run_kind kind_of(const row_run& r);

// Runs that repeat with a period of their own, `runs` of them from `first` on:
// run j has pattern[j mod L]'s kind and is one column wider than the one before.
// Over a period the rows add up to L times the staircase's period (over its
// columns).
struct run_stretch {
  row_run first;
  std::int64_t runs;
  std::vector<run_kind> pattern;
};

// The period, the row where the last column opens (the last run's first), and
// the row where the second opens (the second run's first: the first corner).
// Runs between them may have other than `period` rows (binary32 rounding that
// moves a corner): those runs, bottom first, alone or in stretches that repeat
// (past 2^24 rows, where rounding follows each binade), apart from each other.
// The first run is `start` (the start's row and those of its width above it:
// one point each when the start is on a corner).
struct period_shape {
  std::int64_t period, last_corner;
  std::int64_t first_corner = 0;
  std::vector<row_run> defects = {};
  row_run start = {};
  std::vector<run_stretch> stretches = {};
  // Columns the period's rows open: more than one (odd, the rows even) where
  // the runs average `period / period_columns` rows and no run has `period`.
  std::int64_t period_columns = 1;
};

// The most runs of another length the pass keeps outside repeating stretches
// (more: no period): each costs the glued form one product
// (series/glued_walk.h), and past a few thousand the grouped runs are cheaper
// at any width. And the most stretches, the longest period of one, and the
// fewest periods a stretch needs to be one.
inline constexpr std::size_t max_defects = 4096;
inline constexpr std::size_t max_stretches = 256;
inline constexpr std::int64_t max_stretch_period = 32;
inline constexpr std::int64_t min_stretch_periods = 3;

// The test a run at a time, fed the box's runs bottom first (for a pass that
// reads them anyway). Exact wherever the rows lie.
class period_finder {
 public:
  explicit period_finder(std::int64_t full_width) : full_width_(full_width) {}
  void add(const row_run& r);
  // As far as the runs so far show, the staircase may still have a period,
  // with at most max_defects runs of other lengths outside repeating stretches.
  bool may_be_periodic() const;
  // After every run: the shape, if the staircase has a period (at least three
  // runs, so that there is one to measure), with its runs of other lengths.
  std::optional<period_shape> shape() const;

 private:
  // Runs in a row that repeat with period L (L = pattern.size(), runs >= L
  // min_stretch_periods), or a run alone (runs = 1).
  struct segment {
    row_run first;
    std::int64_t runs;
    std::vector<run_kind> pattern;
    bool glues;  // its runs average a number of rows the glued form can take
  };
  void add_middle(const row_run& r);
  // Cuts the pending runs into segments, greedily from the first: the period
  // that repeats furthest. The last ones stay pending unless `all`, where a
  // stretch may yet begin; a stretch that reaches the end stays open.
  void cut(bool all);
  void close(segment s);

  std::int64_t full_width_;
  std::int64_t period_ = 0, runs_ = 0, last_width_ = 0, last_first_ = 0, second_first_ = 0;
  bool regular_ = true;
  // The runs between the first and the last seen so far, the first of them.
  // Where the first is alone in its length among the first three, the second
  // and third give the period (when no stretch tells it).
  std::int64_t middle_ = 0;
  row_run start_{}, early_[2] = {};
  std::vector<segment> segments_;
  std::optional<segment> open_;
  std::vector<row_run> pending_;
  std::int64_t alone_ = 0;  // runs in segments of one
  std::int64_t loose_ = 0;  // runs in stretches whose average cannot glue
};

// The same test without the pass: the first two runs give the period, then every
// corner the period predicts is checked at once, two rows each, in binary32.
// Only where that is exact (rows and bounds below 2^24 in magnitude, where a
// row's right end is the floor of its bound); nullopt there and wherever the
// staircase has no period. Preconditions: the start and the target are
// admissible, and the box is cut.
std::optional<period_shape> find_period(const staircase& box);

}  // namespace pathcount
