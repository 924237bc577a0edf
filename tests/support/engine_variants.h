// Every way the engine can count: each kernel set compiled into the build (the
// scalar set among them) times every combination of the other fast paths, so that
// each path the program can take runs the same tests. A set this CPU cannot run
// stays in the list, so that its tests show as skipped rather than vanish.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "engine/count.h"
#include "kernels/kernels.h"

namespace pathcount::testing {

// `closed_forms` turns on every fast path of the strategies (the jumps across runs
// and divide and conquer where it pays); without it the variant is plain: every
// box is stepped, row by row or, with `columns`, column by column.
struct engine_variant {
  const kernel_set* kernels;  // not null
  bool closed_forms, columns;

  bool runnable() const { return kernels->supported(); }
  engine_options options() const {
    return {.kernels = kernels,
            .closed_forms = closed_forms,
            .columns = columns,
            .divide_conquer = closed_forms,
            .periodic = closed_forms ? periodic_rule::by_cost : periodic_rule::never};
  }
  std::string name() const {
    std::string s = kernels->name;
    s += closed_forms ? "_closed" : "_plain";
    s += columns ? "_columns" : "_rows";
    return s;
  }
};

// Every compiled kernel set, best first, the scalar set last.
inline std::vector<const kernel_set*> all_kernel_choices() {
  std::vector<const kernel_set*> v;
  for (const kernel_set* const* k = compiled_kernel_sets(); *k; ++k) v.push_back(*k);
  return v;
}

inline std::vector<engine_variant> all_engine_variants() {
  std::vector<engine_variant> v;
  for (const kernel_set* k : all_kernel_choices())
    for (int bits = 0; bits < 4; ++bits) v.push_back({k, (bits & 1) != 0, (bits & 2) != 0});
  return v;
}

// The variants this CPU can run.
inline std::vector<engine_variant> runnable_engine_variants() {
  std::vector<engine_variant> v;
  for (const engine_variant& e : all_engine_variants())
    if (e.runnable()) v.push_back(e);
  return v;
}

inline void PrintTo(const engine_variant& e, std::ostream* os) {
  *os << e.name();
}

}  // namespace pathcount::testing

namespace pathcount {

// Test output names the kernel set rather than dumping its address.
inline void PrintTo(const kernel_set* k, std::ostream* os) {
  *os << k->name;
}

}  // namespace pathcount
