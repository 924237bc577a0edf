// The literal exhaustive recursion, test code only: the oracle every faster
// count is checked against. It remembers nothing, so keep its instances small.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/problem.h"

namespace pathcount::testing {

// The count from (s1, s2), or nullopt when it would take more than `budget` calls.
std::optional<std::uint32_t> reference_count(const problem& p, std::uint64_t budget = 20'000'000);

// "m n s1 s2 e1 e2", for failure messages and for feeding the program.
std::string to_input(const problem& p);

}  // namespace pathcount::testing
