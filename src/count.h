// The engine: the number of admissible paths of a problem, modulo 2^32.
#pragma once

#include <cstdint>

#include "problem.h"

namespace pathcount {

// Throws std::bad_alloc when the memory the count needs cannot be had.
std::uint32_t count_paths(const problem& p);

}  // namespace pathcount
