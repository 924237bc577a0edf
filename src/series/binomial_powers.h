// The coefficients of (1 + z)^n and (1 - z)^n modulo 2^32, for the series trees
// of the divide-and-conquer count: C(n, k) from C(n, k - 1) by (n - k + 1) / k,
// carried as a power of two times an odd residue, so nothing divides.
#pragma once

#include <cstdint>

namespace pathcount {

// out[k] = C(n, k) mod 2^32 for 0 <= k <= n. Preconditions: 0 <= n < 2^62, out
// holds n + 1 values.
void one_plus_z_row(std::int64_t n, std::uint32_t* out);

// out[k] = (-1)^k C(n, k) mod 2^32 for 0 <= k <= n. Preconditions: as one_plus_z_row.
void one_minus_z_row(std::int64_t n, std::uint32_t* out);

// Number of odd integers in [a, b), a <= b: how many rows of [a, b) have a diagonal.
inline std::int64_t odd_rows(std::int64_t a, std::int64_t b) {
  return (b >> 1) - (a >> 1);
}

}  // namespace pathcount
