// The coefficients of (1 + z)^n and (1 - z)^n modulo 2^32, for the series trees
// of the divide-and-conquer count: C(n, k) from C(n, k - 1) by (n - k + 1) / k,
// carried as a power of two times an odd residue, so nothing divides.
#pragma once

#include <array>
#include <cstdint>

namespace pathcount {

// out[k] = C(n, k) mod 2^32 for 0 <= k <= n. Preconditions: 0 <= n < 2^62, out
// holds n + 1 values.
void one_plus_z_row(std::int64_t n, std::uint32_t* out);

// out[k] = (-1)^k C(n, k) mod 2^32 for 0 <= k <= n. Preconditions: as one_plus_z_row.
void one_minus_z_row(std::int64_t n, std::uint32_t* out);

// (1 + z)^e written in powers of (1 - z), as one_plus_z_power(e), for e = 0, 1,
// 2, ... one step at a time: (1 + z)^(e+1) = (2 - (1 - z)) (1 + z)^e gives
// c_i(e + 1) = 2 c_i(e) - c_(i-1)(e), 32 multiply-adds and no division.
struct one_plus_z_walk {
  std::int64_t e = 0;
  std::int64_t first = 0;                         // max(0, e - 31)
  int terms = 1;                                  // e - first + 1
  std::array<std::uint32_t, 32> coefficient{1u};  // of (1 - z)^(first + i)

  void next() {
    std::array<std::uint32_t, 32> c{};
    const std::int64_t new_first = e + 1 > 31 ? e + 1 - 31 : 0;
    for (std::int64_t i = new_first; i <= e + 1; ++i) {
      const std::int64_t j = i - first;  // index of c_i(e), in range when 0 <= j < terms
      const std::uint32_t here = j < terms ? coefficient[static_cast<std::size_t>(j)] : 0u;
      const std::uint32_t below = j >= 1 ? coefficient[static_cast<std::size_t>(j - 1)] : 0u;
      c[static_cast<std::size_t>(i - new_first)] = 2u * here - below;
    }
    ++e;
    first = new_first;
    terms = static_cast<int>(e - first + 1);
    coefficient = c;
  }
};

// Where a node of the series trees (divide_conquer/power_projection.h,
// divide_conquer/composition.h) of m >= 2 values splits: at the largest power of two
// below m. A node's product takes a transform of at least its own length, so
// the left child and every node under it, powers of two long, fill their
// transforms exactly; only the right remainders are uneven (halving instead
// would leave every level just past a power of two when m is).
inline std::int64_t tree_split(std::int64_t m) {
  std::int64_t p = 1;
  while (2 * p < m) p *= 2;
  return p;
}

}  // namespace pathcount
