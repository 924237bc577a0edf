// Every combination of the engine's fast paths, so that each path the program
// can take runs the same tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "count.h"

namespace pathcount::testing {

inline std::vector<engine_options> all_engine_variants() {
  std::vector<engine_options> v;
  for (int bits = 0; bits < 8; ++bits)
    v.push_back({(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0});
  return v;
}

inline std::string variant_name(const engine_options& o) {
  std::string s;
  s += o.vector_kernels ? "vector" : "scalar";
  s += o.closed_forms ? "_closed" : "_plain";
  s += o.columns ? "_columns" : "_rows";
  return s;
}

}  // namespace pathcount::testing

namespace pathcount {

// Test output names the variant rather than dumping its bytes.
inline void PrintTo(const engine_options& o, std::ostream* os) {
  *os << testing::variant_name(o);
}

}  // namespace pathcount
