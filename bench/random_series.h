// Seeded series of 32-bit coefficients for the products' benchmarks
// (bench/product_bench, bench/project_powers_bench).
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace pathcount::bench {

// n coefficients, uniform over 32 bits, the same for the same seed.
inline std::vector<std::uint32_t> random_series(std::int64_t n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<std::uint32_t> s(static_cast<std::size_t>(n));
  for (std::uint32_t& x : s) x = static_cast<std::uint32_t>(rng());
  return s;
}

}  // namespace pathcount::bench
