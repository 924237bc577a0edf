// The registry: which kernel sets this build has, best first, and which of them
// this CPU can run, worked out once. Adding a set is its source file and one
// entry in `compiled`.
#include <cstddef>
#include <cstring>
#include <iterator>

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

const kernel_set* const* supported_kernel_sets() {
  static const kernel_set* const* const list = [] {
    static const kernel_set* found[8] = {};
    std::size_t n = 0;
    for (const kernel_set* const* k = compiled_kernel_sets(); *k; ++k) {
      if ((*k)->supported() && n + 1 < std::size(found)) found[n++] = *k;
    }
    found[n] = nullptr;
    return found;
  }();
  return list;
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
