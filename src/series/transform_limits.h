// How long the number-theoretic transform (series/product.h) may be: every cap
// in one place, with what it protects. None of them changes a count: a product
// past a cap is made another way (its longer factor split into pieces that fit,
// or without a kept spectrum).
//
// The first is the primes' (series/product.cpp), not the machine's, and holds
// whatever the CPU; the other two bound memory and were chosen, not measured
// (kernels/tuning.h names them beside the figures that are measured).
#pragma once

#include <cstdint>

namespace pathcount {

// Exactness and the primes: 15 2^27 + 1, 27 2^26 + 1 and 63 2^25 + 1. A cyclic
// length 2^k needs a root of unity of order 2^k modulo each of them, and the
// last has none past 2^25: no transform is longer than 2^transform_max_log
// (series/product.cpp asserts it of the primes when it compiles). The transform
// computes each coefficient exactly as an integer below p0 p1 p2 ~ 2^92.6, then
// reduces it modulo 2^32; a coefficient of a * b is a sum of at most min(na, nb)
// products below (2^32 - 1)^2, so the transform is used only while min(na, nb)
// <= transform_max_shorter = floor(p0 p1 p2 / (2^32 - 1)^2). Longer products are
// split into pieces that fit both.
inline constexpr std::int64_t transform_max_shorter = 418037760;
inline constexpr int transform_max_log = 25;

// Memory of one product (series/product.cpp, within_memory): a transform of
// length 2^k holds its two work rows and, kept for the rest of the count, root
// tables of 3 2^k values (96 MiB at 2^23, 192 MiB at 2^24). A window of at most
// 3/4 of 2^transform_memory_log coefficients is made from pieces of length at
// most 2^transform_memory_log instead: the longer factor split in halves (a few
// times at most, about the same work). Only a longer window needs a longer
// transform, up to 2^transform_max_log. The cap is multiply_window's: the whole
// rows after a group of runs (engine/row_jumps.cpp, engine/column_groups.cpp)
// make their transforms at twice the row's length, held only to
// transform_max_log.
inline constexpr int transform_memory_log = 23;
// Below that cap, a product whose transform would be longer than
// 2^transform_halving_log is made in halves of its longer factor whenever a
// half's transform is half as long: the same transform work (each factor and
// prime takes two transforms of half the length), half the work rows, and root
// tables half as long for the count's largest products (a truncated product of
// n terms takes 2^k >= 1.5 n rather than 2^k >= 2n - 1). Chosen, not measured.
inline constexpr int transform_halving_log = 16;

// Memory of what a count keeps (divide_conquer/binomial_spectra.h, and the rectangles'
// kept spectra, divide_conquer/free_rectangle.h): no spectrum longer than
// 2^kept_spectrum_max_log is kept, or made to be kept. One of that length takes
// 12 MiB (three primes, four bytes a value), so the budgets hold a few of the
// longest (kernels/tuning.h: two in the trees' 32 MiB, four in the rectangles'
// 48 MiB); divide and conquer lowers both the cap and the budgets for a smaller
// box (divide_conquer/divide_conquer.h). A longer product takes
// multiply_window, bounded as above. The work space those spectra are made in
// is held from product to product only while it is at most
// 2^kept_work_max_log long (768 KiB); a longer one is let go after its product.
inline constexpr int kept_spectrum_max_log = 20;
inline constexpr int kept_work_max_log = 16;

// The smallest k with 2^k >= n: the log2 of the cyclic length that holds n
// coefficients.
inline int ceil_log2(std::int64_t n) {
  int k = 0;
  while ((std::int64_t{1} << k) < n) ++k;
  return k;
}

}  // namespace pathcount
