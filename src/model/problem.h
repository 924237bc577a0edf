// The plain description of one count: a slope m/n, a start point and a target.
// Everything downstream of the reader works from this and nothing else.
#pragma once

#include <cstdint>

namespace pathcount {

struct problem {
  std::int32_t m = 0;   // numerator of the slope
  std::int32_t n = 0;   // denominator of the slope
  std::int32_t s1 = 0;  // start, first coordinate
  std::int32_t s2 = 0;  // start, second coordinate
  std::int32_t e1 = 0;  // target, first coordinate (and the largest x a path may reach)
  std::int32_t e2 = 0;  // target, second coordinate (and the largest y a path may reach)
};

}  // namespace pathcount
