// The run-time choice of vector kernels, in a binary linked like the program
// itself (fully static outside sanitizer builds): the AVX2 kernels must be chosen
// exactly when the CPU has AVX2 and the operating system saves the YMM registers,
// read here straight from cpuid and xgetbv rather than through the compiler's
// CPU model. Exit status 0 when the two agree.
#include <cstdio>

#include "kernels/kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>

namespace {

bool cpu_and_os_have_avx2() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
  unsigned xcr0_low = 0, xcr0_high = 0;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  if ((xcr0_low & 0x6) != 0x6) return false;  // SSE and AVX state saved
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
  return (b & bit_AVX2) != 0;
}

}  // namespace
#else
namespace {
bool cpu_and_os_have_avx2() {
  return false;
}
}  // namespace
#endif

int main() {
  const bool expected = cpu_and_os_have_avx2();
  const pathcount::kernel_set* chosen = pathcount::best_kernel_set();
  const bool chose_avx2 = chosen == &pathcount::avx2_kernels;
  std::printf("cpuid: AVX2 %s; chosen kernels: %s\n", expected ? "yes" : "no",
              chosen != nullptr ? chosen->name : "none (scalar loops)");
  if (chose_avx2 != expected) {
    std::puts("mismatch: the run-time CPU check disagrees with cpuid");
    return 1;
  }
  return 0;
}
