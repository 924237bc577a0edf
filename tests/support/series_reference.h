// The plain product of truncated series modulo 2^32, term by term: the
// reference the series tests check the transforms' products against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pathcount::testing {

// a b mod t^n; either may be shorter than n (its missing terms are 0).
inline std::vector<std::uint32_t> schoolbook(const std::vector<std::uint32_t>& a,
                                             const std::vector<std::uint32_t>& b, std::int64_t n) {
  const auto len = static_cast<std::size_t>(n);
  std::vector<std::uint32_t> c(len, 0u);
  for (std::size_t i = 0; i < len && i < a.size(); ++i)
    for (std::size_t j = 0; i + j < len && j < b.size(); ++j) c[i + j] += a[i] * b[j];
  return c;
}

}  // namespace pathcount::testing
