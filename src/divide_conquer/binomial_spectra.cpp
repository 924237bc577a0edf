/*
 * Computes a window of a series times (1 - z)^m, either through multiply_window or by pairing a
 * fresh spectrum of the series with a cached one of (1 - z)^m. Work buffers are members, so calls
 * on one object must not overlap.
 */
#include "divide_conquer/binomial_spectra.h"

#include <algorithm>
#include <cassert>

#include "divide_conquer/binomial_powers.h"

namespace pathcount {
binomial_spectra::binomial_spectra(std::int64_t budget_bytes, int max_log)
    : cache_(budget_bytes), max_log_(max_log) {
  assert(budget_bytes >= 0 && max_log >= 0 && max_log <= transform_max_log);
}

void binomial_spectra::multiply(const std::uint32_t* a, std::int64_t na, std::int64_t m,
                                std::int64_t first, std::int64_t count, std::uint32_t* out,
                                const series_kernels& k) {
  const std::int64_t nb = m + 1;
  // The cyclic length that keeps the window free of wrapped coefficients.
  const int log_n = ceil_log2(std::max<std::int64_t>({first + count, na + nb - 1 - first, 1}));
  // (1 - z)^m's coefficients: in the row kept for short ones, aside for long ones.
  std::vector<std::uint32_t> long_poly;
  std::vector<std::uint32_t>& poly =
      nb > (std::int64_t{1} << kept_work_max_log) ? long_poly : poly_;
  // A window past the product's end also goes to multiply_window: na = 4, m = 4 give 8
  // coefficients, so first = 4, count = 5 is refused here.
  if (log_n > max_log_ || na == 0 || first + count > na + nb - 1 ||
      !transform_pays(na, nb, first, count, k, 2.0 / 3.0)) {
    poly.resize(static_cast<std::size_t>(nb));
    one_minus_z_row(m, poly.data());
    multiply_window(a, na, poly.data(), nb, first, count, out, k);
    return;
  }
  ++spectrum_products_;
  // The key includes log_n because both factors must be transformed at one length.
  const spectrum& right = cache_.get(m, 0, 0, log_n, aside_, [&](spectrum& s) {
    poly.resize(static_cast<std::size_t>(nb));
    one_minus_z_row(m, poly.data());
    s.assign(poly.data(), nb, 0, log_n, spectrum::side::right, k);
  });
  left_.assign(a, na, 0, log_n, spectrum::side::left, k);
  const spectrum* pair[2] = {&left_, &right};
  window_of_sum(pair, 1, first, count, out, k);
  // Trimming waits until here because window_of_sum still reads left_ through pair.
  trim_work(left_);
  trim_work(aside_);
}

}  // namespace pathcount
