// Text helpers for tests and the fuzz target: input bytes shown safely, and the
// six values as the standard library's own formatted reads store them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "model/problem.h"

namespace pathcount::testing {

// Printable ASCII as it is, every other byte (and the backslash) as \xNN; at
// most `limit` bytes, with the full size said when it cuts.
std::string printable(std::string_view s, std::size_t limit = 200);

// A chain of `in >> v` reads in the classic locale, in the order m n s1 s2 e1 e2.
problem stream_read(std::string_view text);

}  // namespace pathcount::testing
