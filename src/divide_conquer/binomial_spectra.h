// The transforms of (1 - z)^m kept within one count for the series trees
// (divide_conquer/power_projection.h, divide_conquer/composition.h): every node of a tree
// multiplies by (1 - z)^m1, m1 half its size, and the nodes of one level, like
// the trees of rectangles of one shape, share their sizes, so the spectrum is
// made once and each node's product costs two transforms per prime instead of
// three.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/series_kernels.h"
#include "kernels/tuning.h"
#include "series/kernel_cache.h"
#include "series/product.h"
#include "series/transform_limits.h"

namespace pathcount {

class binomial_spectra {
 public:
  // Kept spectra take at most budget_bytes; none longer than 2^max_log is made
  // (a longer product takes multiply_window). Preconditions: budget_bytes >= 0,
  // 0 <= max_log <= transform_max_log.
  explicit binomial_spectra(std::int64_t budget_bytes = default_budget,
                            int max_log = default_max_log);

  static constexpr std::int64_t default_budget = tuning::binomial_spectra_budget;
  static constexpr int default_max_log = kept_spectrum_max_log;  // series/transform_limits.h

  // out[j] = [z^(first + j)] a (1 - z)^m mod 2^32 for 0 <= j < count, through a
  // kept spectrum of (1 - z)^m when the transform pays at that share of its cost
  // and the length is at most 2^max_log, else by multiply_window.
  // Preconditions: those of multiply_window; out does not overlap a.
  void multiply(const std::uint32_t* a, std::int64_t na, std::int64_t m, std::int64_t first,
                std::int64_t count, std::uint32_t* out, const series_kernels& k);

  std::int64_t spectrum_products() const { return spectrum_products_; }
  std::int64_t kept_bytes() const { return cache_.kept_bytes(); }

 private:
  kept_spectra cache_;
  int max_log_;
  std::int64_t spectrum_products_ = 0;
  // Work space kept from product to product while at most 2^kept_work_max_log
  // long (series/transform_limits.h); a longer one goes after its product.
  spectrum aside_, left_;
  std::vector<std::uint32_t> poly_;
};

// Lets go of a spectrum held as work space once it is longer than
// 2^kept_work_max_log.
inline void trim_work(spectrum& s) {
  if (s.log_length() > kept_work_max_log) s.release();
}

}  // namespace pathcount
