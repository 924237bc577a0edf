// Written straight from the rules, without the program's region helpers: the
// region test is the binary32 expression itself, the steps are tried in order.
#include "support/reference.h"

#include <cstdint>
#include <limits>

namespace pathcount::testing {
namespace {

struct recursion {
  std::int32_t m, n, e1, e2;
  std::uint64_t calls_left;

  std::uint32_t f(std::int32_t x, std::int32_t y) {
    if (calls_left == 0) return 0;
    --calls_left;
    if (y > e2) return 0;
    const float q = static_cast<float>(m) / static_cast<float>(n);
    const float bound = q * static_cast<float>(y);
    if (static_cast<float>(x) > bound) return 0;
    if (x > e1) return 0;
    if (x == e1 && y == e2) return 1;
    constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
    // A step past the coordinate limit lies beyond every target: it adds 0.
    std::uint32_t sum = x == top ? 0u : f(x + 1, y);
    if (y % 2 != 0 && x != top && y != top) sum += f(x + 1, y + 1);
    if (y != top) sum += f(x, y + 1);
    return sum;
  }
};

}  // namespace

std::optional<std::uint32_t> reference_count(const problem& p, std::uint64_t budget) {
  recursion r{p.m, p.n, p.e1, p.e2, budget};
  const std::uint32_t count = r.f(p.s1, p.s2);
  if (r.calls_left == 0) return std::nullopt;
  return count;
}

std::string to_input(const problem& p) {
  return std::to_string(p.m) + ' ' + std::to_string(p.n) + ' ' + std::to_string(p.s1) + ' ' +
         std::to_string(p.s2) + ' ' + std::to_string(p.e1) + ' ' + std::to_string(p.e2);
}

}  // namespace pathcount::testing
