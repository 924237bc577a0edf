// Karatsuba products modulo 2^32: an independent way to the same windows as
// series/product.h, for the product tests and benchmarks (the engine never
// chooses it: with vector kernels it was never the fastest of the three at any
// length measured, n = 16 .. 4096).
#pragma once

#include <cstdint>

#include "kernels/series_kernels.h"

namespace pathcount::testing {

// Products split down to this many coefficients go to the schoolbook dot
// products: 256 was faster than 32, 64 and 128 from n = 128 to 4096 with every
// kernel set (the truncated product, AVX-512 at 4096: 843 us against 1048 us with
// leaves of 32 or 64).
inline constexpr std::int64_t karatsuba_leaf = 256;

// multiply_window by Karatsuba: out[j] = [z^(first + j)] (a * b) for j < count.
// Preconditions: those of multiply_window, and out does not overlap a or b.
void karatsuba_window(const std::uint32_t* a, std::int64_t na, const std::uint32_t* b,
                      std::int64_t nb, std::int64_t first, std::int64_t count, std::uint32_t* out,
                      const series_kernels& k);

}  // namespace pathcount::testing
