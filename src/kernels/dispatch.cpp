// The registry: which kernel sets this build has, best first, and which of them
// this CPU can run, worked out once, each with this CPU's figures
// (kernels/cpu_figures.h). Adding a set is its source file and one entry in
// `compiled`.
#include <cstddef>
#include <cstring>
#include <iterator>

#include "kernels/cpu_figures.h"
#include "kernels/kernels.h"

namespace pathcount {

const kernel_set* const* compiled_kernel_sets() {
  static const kernel_set* const compiled[] = {
#if defined(__x86_64__) || defined(__i386__)
    &avx512_kernels,
    &avx2_kernels,
#endif
    &scalar_kernels,
    nullptr
  };
  return compiled;
}

kernel_set with_figures(const kernel_set& k, const set_tuning* f, series_kernels& series) {
  kernel_set tuned = k;
  series = *k.series;
  if (f != nullptr) {
    tuned.tuning = *f;
    series.transform_unit = f->transform_unit;
  }
  tuned.series = &series;
  return tuned;
}

// Copies of the compiled sets this CPU runs, their figures this CPU's.
const kernel_set* const* supported_kernel_sets() {
  static const kernel_set* const* const list = [] {
    constexpr std::size_t most = 8;
    static kernel_set sets[most];
    static series_kernels series[most];
    static const kernel_set* found[most + 1] = {};
    const cpu_tuning* cpu = tuning_cpu(this_cpu());
    std::size_t n = 0;
    for (const kernel_set* const* k = compiled_kernel_sets(); *k; ++k) {
      if (!(*k)->supported() || n == most) continue;
      sets[n] = with_figures(**k, figures_on(cpu, (*k)->name), series[n]);
      found[n] = &sets[n];
      ++n;
    }
    found[n] = nullptr;
    return found;
  }();
  return list;
}

const kernel_set* compiled_kernel_set(const char* name) {
  for (const kernel_set* const* k = compiled_kernel_sets(); *k; ++k)
    if (std::strcmp((*k)->name, name) == 0) return *k;
  return nullptr;
}

const kernel_set& best_kernel_set() {
  return *supported_kernel_sets()[0];  // the scalar set is always supported
}

const kernel_set* supported_kernel_set(const char* name) {
  for (const kernel_set* const* k = supported_kernel_sets(); *k; ++k)
    if (std::strcmp((*k)->name, name) == 0) return *k;
  return nullptr;
}

}  // namespace pathcount
