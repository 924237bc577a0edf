// The periodic closed form against the other ways, on staircases that open one
// column every R rows:
//   periodic_bench [SET] [MAX_W]
// times `1 R 0 0 W RW+100` for R = 2 and 16 and W = 10^3 .. MAX_W (default
// 10^6; rows stay below 2^24, where the staircase is periodic): the closed form
// alone (periodic_even_count), the chooser's pass over the runs (choose), and
// the count with the closed form off (grouped runs, divide and conquer or the
// sweep, skipped once it passes 20 s), each count checked against the others.
// Prints ns per column of the closed form (tuning::periodic_ns_per_column) and
// where it overtakes the other ways.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/choose.h"
#include "engine/count.h"
#include "kernels/kernels.h"
#include "kernels/tuning.h"
#include "model/staircase.h"
#include "series/periodic_walk.h"

namespace {

using namespace pathcount;
using clock_type = std::chrono::steady_clock;

template <class F>
double seconds(F&& f) {
  const auto t0 = clock_type::now();
  f();
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const kernel_set* k = &best_kernel_set();
  if (argc >= 2 && !(k = supported_kernel_set(argv[1]))) {
    std::fprintf(stderr, "periodic_bench: no kernel set %s on this CPU\n", argv[1]);
    return 2;
  }
  const double max_w = argc >= 3 ? std::atof(argv[2]) : 1e6;
  engine_options closed{.kernels = k};
  closed.periodic = periodic_rule::always;
  engine_options other = closed;
  other.periodic = periodic_rule::never;
  std::printf("kernel set %s; the file says %.1f ns per column\n", k->name,
              tuning::periodic_ns_per_column);
  std::printf("%-30s %12s %10s %12s %12s %10s\n", "input", "closed s", "ns/column", "choose s",
              "other s", "other/closed");
  for (const std::int32_t r : {2, 16}) {
    bool other_too_slow = false;
    for (double w = 1e3; w <= max_w * 1.0001; w *= 3.1622776601683795) {
      const auto width = static_cast<std::int32_t>(w);
      const problem p{1, r, 0, 0, width, r * width + 100};
      const staircase box = staircase::of(p);
      plan chosen{};
      const double tc = seconds([&] { chosen = choose(box, closed); });
      if (chosen.how != strategy::periodic_even) {
        std::printf("1 %d 0 0 %d %d: not periodic\n", r, width, p.e2);
        continue;
      }
      std::uint32_t a = 0, b = 0;
      const double tf = seconds([&] { a = periodic_even_count(chosen.periodic); });
      double to = 0;
      if (!other_too_slow) {
        to = seconds([&] { b = count_paths(p, other); });
        other_too_slow = to > 20;
        if (a != b) {
          std::printf("1 %d 0 0 %d %d: COUNTS DIFFER\n", r, width, p.e2);
          return 1;
        }
      }
      char input[64];
      std::snprintf(input, sizeof input, "1 %d 0 0 %d %d", r, width, p.e2);
      std::printf("%-30s %12.6f %10.2f %12.6f %12.4f %10.1f\n", input, tf, tf * 1e9 / (w + 1), tc,
                  to, to > 0 ? to / tf : 0.0);
      std::fflush(stdout);
    }
  }
  return 0;
}
