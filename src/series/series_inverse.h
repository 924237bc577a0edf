// The inverse of a power series modulo z^n and 2^32, by Newton iteration on the
// kernel set's products: a series is invertible exactly when its constant term
// is odd.
#pragma once

#include <cstdint>

#include "kernels/series_kernels.h"

namespace pathcount {

// out = 1 / a mod z^n. Preconditions: n >= 1, a[0] odd, a holds n values, out
// holds n values and is not a.
void inverse_series(const std::uint32_t* a, std::int64_t n, std::uint32_t* out,
                    const series_kernels& k);

// The same from a shorter inverse: out[0, known) holds 1 / a mod z^known on
// entry, and only the Newton steps from `known` on are made (one step when n
// <= 2 known). Preconditions: those of inverse_series, 1 <= known <= n.
void extend_inverse_series(const std::uint32_t* a, std::int64_t n, std::uint32_t* out,
                           std::int64_t known, const series_kernels& k);

}  // namespace pathcount
