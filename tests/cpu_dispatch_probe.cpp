// The run-time choice of kernel sets, in a binary linked like the program itself
// (fully static outside sanitizer builds): each compiled kernel set must be found
// runnable exactly when the CPU has its instructions and the operating system
// saves their registers, read here straight from cpuid and xgetbv rather than
// through the compiler's CPU model, and the best set is the first of the list
// that cpuid allows. Exit status 0 when they agree.
#include <cstdio>
#include <cstring>

#include "kernels/kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

struct cpu_features {
  bool avx2 = false;
  bool avx512 = false;  // F, BW, VL and DQ, as the avx512 set needs
};

cpu_features read_cpu() {
  cpu_features found;
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return found;
  if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return found;
  unsigned xcr0 = 0, xcr0_high = 0;
  __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0));
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return found;
  // xcr0: SSE and AVX state (bits 1, 2); opmask and both zmm halves (5, 6, 7).
  found.avx2 = (xcr0 & 0x6) == 0x6 && (b & bit_AVX2) != 0;
  const unsigned avx512_bits = bit_AVX512F | bit_AVX512BW | bit_AVX512VL | bit_AVX512DQ;
  found.avx512 = (xcr0 & 0xe6) == 0xe6 && (b & avx512_bits) == avx512_bits;
#endif
  return found;
}

bool listed(const pathcount::kernel_set* const* list, const pathcount::kernel_set* set) {
  for (; *list != nullptr; ++list) {
    if (std::strcmp((*list)->name, set->name) == 0) return true;
  }
  return false;
}

}  // namespace

int main() {
  using namespace pathcount;
  const cpu_features cpu = read_cpu();
  const kernel_set& best = best_kernel_set();
  std::printf("cpuid: AVX2 %s, AVX-512 (F BW VL DQ) %s; best kernel set: %s\n",
              cpu.avx2 ? "yes" : "no", cpu.avx512 ? "yes" : "no", best.name);
  int failures = 0;
  const kernel_set* first_expected = nullptr;  // the best set cpuid allows
  for (const kernel_set* const* k = compiled_kernel_sets(); *k != nullptr; ++k) {
    bool expected = false;
    if (std::strcmp((*k)->name, "scalar") == 0) {
      expected = true;
    } else if (std::strcmp((*k)->name, "avx2") == 0) {
      expected = cpu.avx2;
    } else if (std::strcmp((*k)->name, "avx512") == 0) {
      expected = cpu.avx512;
    } else {
      std::printf("kernel set %s: no cpuid check for it here; add one\n", (*k)->name);
      ++failures;
      continue;
    }
    const bool chosen = listed(supported_kernel_sets(), *k);
    std::printf("kernel set %s: cpuid %s, run-time check %s\n", (*k)->name, expected ? "yes" : "no",
                chosen ? "yes" : "no");
    if (chosen != expected) ++failures;
    if (expected && first_expected == nullptr) first_expected = *k;
  }
  if (first_expected == nullptr || std::strcmp(first_expected->name, best.name) != 0) {
    std::printf("best kernel set %s, but cpuid allows %s first\n", best.name,
                first_expected ? first_expected->name : "none");
    ++failures;
  }
  if (failures != 0) std::puts("mismatch between the run-time CPU check and cpuid");
  return failures == 0 ? 0 : 1;
}
