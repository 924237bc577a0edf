// Reading the six input values: formatted decimal integer reads chained in the
// order m, n, s1, s2, e1, e2, with the failure rules of a formatted stream read.
#pragma once

#include <cstdio>
#include <string_view>

#include "model/problem.h"

namespace pathcount {

// Parses the input held in `text`. Values that are never stored stay 0.
problem parse_problem(std::string_view text);

// Reads from `in` through a fixed-size buffer, so memory stays constant however
// long the input is. Nothing after the sixth value is looked at.
problem read_problem(std::FILE* in);

}  // namespace pathcount
