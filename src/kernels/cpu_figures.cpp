// CPU identification for the tuning figures: cpuid leaf 1 and a look-up in the
// tuning file's table of CPU models.
#include "kernels/cpu_figures.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace pathcount {

cpu_model this_cpu() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return {};
  // Family 15 adds the extended family; families 6 and 15 and up carry the
  // extended model as the model's high nibble.
  const int base_family = static_cast<int>((eax >> 8) & 0xf);
  const int base_model = static_cast<int>((eax >> 4) & 0xf);
  const int family =
      base_family == 0xf ? base_family + static_cast<int>((eax >> 20) & 0xff) : base_family;
  const int model = base_family == 0x6 || base_family == 0xf
                        ? base_model + (static_cast<int>((eax >> 16) & 0xf) << 4)
                        : base_model;
  return {family, model};
#else
  return {};
#endif
}

const cpu_tuning* tuning_cpu(cpu_model cpu) {
  for (const cpu_tuning& c : tuning::cpus) {
    if (c.family != cpu.family) continue;
    for (const model_range& r : c.models)
      if (r.first <= cpu.model && cpu.model <= r.last) return &c;
  }
  return nullptr;
}

const set_tuning* figures_on(const cpu_tuning* cpu, const char* set) {
  if (cpu == nullptr) return nullptr;
  for (const cpu_tuning::set_figures& s : cpu->sets)
    if (s.set != nullptr && std::strcmp(s.set, set) == 0) return s.figures;
  return nullptr;
}

}  // namespace pathcount
