// Which CPU this is, as far as the tuning file tells CPUs apart, and which of
// the file's figures each kernel set runs with on it. A set's figures are
// measured per CPU model (kernels/tuning.h, tuning::cpus): the AVX2 loops cost
// differently on a CPU that also has AVX-512, and so do the scalar ones. A CPU
// the file does not know runs each set with the figures of the set's own block
// (the CPU the set was first measured on).
#pragma once

#include "kernels/tuning.h"

namespace pathcount {

// The family and model cpuid reports (leaf 1, with the extended fields added
// as the vendors define them); {0, 0} where there is no cpuid.
struct cpu_model {
  int family = 0;
  int model = 0;
};

cpu_model this_cpu();

// The file's entry for that CPU, or nullptr when it has none.
const cpu_tuning* tuning_cpu(cpu_model cpu);

// The figures the set named `set` runs with on `cpu` (an entry of tuning::cpus,
// or nullptr for a CPU the file does not know): that entry's block for the set
// when it has one, else nullptr (the set keeps its own block).
const set_tuning* figures_on(const cpu_tuning* cpu, const char* set);

}  // namespace pathcount
