// Every block of figures the tuning file gives a compiled set, as copies of the
// set carrying them: for tests of the chooser, which must hold with every block
// whatever CPU runs them. The copies are for choosing only: a copy of a set this
// CPU cannot run must not count.
#pragma once

#include <cctype>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "kernels/cpu_figures.h"
#include "kernels/kernels.h"
#include "kernels/tuning.h"

namespace pathcount::testing {

// The file's own block for a set, by name: the figures a compiled set carries.
inline const set_tuning* file_block(const char* name) {
  if (std::strcmp(name, "scalar") == 0) return &tuning::scalar;
  if (std::strcmp(name, "avx2") == 0) return &tuning::avx2;
  if (std::strcmp(name, "avx512") == 0) return &tuning::avx512;
  return nullptr;
}

// Every block of the file a set can run with: its own and each CPU entry's,
// as copies of the compiled set carrying those figures. The chooser tests run
// with every one of them, whatever the CPU (they run no kernel).
struct figured_set {
  std::string name;  // the set's and the block's, for the test's name
  kernel_set set;
  series_kernels series;
};

inline std::vector<const kernel_set*> every_block() {
  static std::deque<figured_set> made;
  if (made.empty()) {
    for (const kernel_set* const* k = compiled_kernel_sets(); *k; ++k) {
      std::vector<std::pair<std::string, const set_tuning*>> blocks{
          {"own", file_block((*k)->name)}};
      for (const cpu_tuning& c : tuning::cpus) {
        const set_tuning* f = figures_on(&c, (*k)->name);
        bool seen = false;
        for (const auto& b : blocks) seen = seen || b.second == f;
        if (f != nullptr && !seen) blocks.emplace_back(c.name, f);
      }
      for (const auto& [block, f] : blocks) {
        std::string name = std::string((*k)->name) + "_" + block;
        for (char& ch : name)
          if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        figured_set& s = made.emplace_back();
        s.name = name;
        s.set = with_figures(**k, f, s.series);
        s.set.name = s.name.c_str();
      }
    }
  }
  std::vector<const kernel_set*> v;
  for (const figured_set& s : made) v.push_back(&s.set);
  return v;
}

}  // namespace pathcount::testing
