// What each strategy is estimated to need at its peak, in bytes, from the
// tuning file's memory figures (kernels/tuning.h): the chooser's other half
// beside its time (engine/choose.h), so that it can take the fastest strategy
// that fits and refuse a count that fits no way at once.
#pragma once

#include <algorithm>
#include <cstdint>

#include "kernels/tuning.h"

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

// Divide and conquer of a box of that width and height.
inline double divide_conquer_bytes(std::int64_t width, std::int64_t height) {
  return tuning::dc_bytes_per_unit * static_cast<double>(width + height);
}

// The periodic closed form of a box `width` columns wide.
inline double periodic_bytes(std::int64_t width) {
  return tuning::periodic_bytes_per_column * static_cast<double>(width);
}

}  // namespace pathcount
