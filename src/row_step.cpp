// The scalar row step and the run-time choice of vector kernels.
#include "row_step.h"

namespace pathcount {

void row_step(std::uint32_t* row, std::int64_t width, bool diagonal) {
  row_step_from(row, 0, width, 0, 0, diagonal);
}

// The list is built once, on the first call, and shared afterwards; its four slots leave room for
// both kernel sets and the closing nullptr.
const row_kernels* const* supported_row_kernels() {
  static const row_kernels* const* const list = [] {
    static const row_kernels* found[4] = {};
    int n = 0;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    // AVX-512 goes first because best_row_kernels takes entry 0, which is nullptr when neither set
    // is supported.
    if (__builtin_cpu_supports("avx512f")) found[n++] = &avx512_kernels;
    if (__builtin_cpu_supports("avx2")) found[n++] = &avx2_kernels;
#endif
    found[n] = nullptr;
    return found;
  }();
  return list;
}

const row_kernels* best_row_kernels() {
  return supported_row_kernels()[0];
}

}  // namespace pathcount
