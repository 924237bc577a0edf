// The table the library and the Python module are checked against, one for
// both: the known counts, then seeded random small problems aimed at the
// binary32 edges with their answers from the literal recursion. Written to a
// text file at build time (tests/write_count_table.cpp), one row a line:
//   name m n s1 s2 e1 e2 count
// with '#' lines as comments; the C++ library test and pytest both read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/problem.h"

namespace pathcount::testing {

struct table_row {
  std::string name;
  problem p;
  std::int32_t expected;
};

// How many random rows the table has, and the seed they come from.
inline constexpr int random_rows = 400;
inline constexpr std::uint32_t random_seed = 16;

std::vector<table_row> count_table();

}  // namespace pathcount::testing
