// What each strategy is estimated to need at its peak, in bytes, from the
// tuning file's memory figures (kernels/tuning.h): the chooser's other half
// beside its time (engine/choose.h), so that it can take the fastest strategy
// that fits and refuse a count that fits no way at once.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kernels/tuning.h"
#include "series/periodic_walk.h"

namespace pathcount {

// One row of `width` points stepped.
inline double sweep_bytes(std::int64_t width) {
  return tuning::sweep_bytes_per_column * static_cast<double>(width);
}

// Runs crossed in groups along a side of `length` points (the width for rows,
// the height turned), `jumped_share` of the runs jumped (0 to 1): the side's
// buffers and products, and the jumped runs' kept kernels up to their budgets.
inline double groups_bytes(std::int64_t length, double jumped_share) {
  const double n = static_cast<double>(length);
  const double kept =
      std::min(tuning::kept_kernels_bytes_per_unit * n * jumped_share,
               static_cast<double>(tuning::kernel_cache_budget + tuning::kernel_spectra_budget));
  return tuning::groups_bytes_per_unit * n + kept;
}

// Divide and conquer of a box of that width and height: its rows and
// transforms, and what it keeps, which stops growing past dc_kept_units.
inline double divide_conquer_bytes(std::int64_t width, std::int64_t height) {
  const double l = static_cast<double>(width + height);
  return tuning::dc_bytes_per_unit * l +
         tuning::dc_kept_bytes_per_unit * std::min(l, tuning::dc_kept_units);
}

// The periodic closed form of a box `width` columns wide: an even period
// needs no memory of its own; two stretches of one glued (their products'
// transforms at the power of two past 2 (width + 2)), and an odd one (its
// series transformed at the power of two past width + 5).
inline double odd_periodic_length(std::int64_t width) {
  return std::exp2(std::ceil(std::log2(static_cast<double>(width + 5))));
}
inline double glued_periodic_length(std::int64_t width) {
  return std::exp2(std::ceil(std::log2(2.0 * static_cast<double>(width + 2))));
}
inline double wide_periodic_bytes(std::int64_t blocks, std::size_t moves = 0) {
  return tuning::wide_bytes_per_unit * odd_periodic_length(blocks + 2) *
         (1 + tuning::wide_stretch_bytes_share * static_cast<double>(moves));
}
// The longest period of a box's stretches of repeating runs (0: none).
inline double longest_stretch_period(const periodic_box& b) {
  std::size_t longest = 0;
  for (const block_stretch& s : b.stretches) longest = std::max(longest, s.pattern.size());
  return static_cast<double>(longest);
}
// A start row of more than one point adds its power projection's products; a
// stretch of repeating runs of period L its L factors of up to W terms each.
inline double glued_periodic_bytes(const periodic_box& b) {
  const double width = static_cast<double>(b.width + 1);
  return tuning::glued_periodic_bytes_per_unit * glued_periodic_length(b.width + 1) +
         4.0 * longest_stretch_period(b) * (width + 2) +
         (b.start_width > 1
              ? tuning::glued_start_bytes_per_unit * glued_periodic_length(b.start_width)
              : 0.0);
}
inline double odd_periodic_bytes(std::int64_t width, std::int64_t period) {
  return (period == 1 ? tuning::odd_periodic_slope_one_bytes_per_unit
                      : tuning::odd_periodic_bytes_per_unit) *
         odd_periodic_length(width);
}
// The odd chain (series/odd_glued_walk.h) beyond the odd form: 2 L series of
// half the width for its longest stretch's factors, and the kernels it makes
// (a few).
inline double odd_glued_bytes(const periodic_box& b) {
  return 4.0 * (longest_stretch_period(b) + 8) * static_cast<double>(b.width + 3);
}

}  // namespace pathcount
