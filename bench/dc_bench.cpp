// The divide-and-conquer count against the whole-box count, as the box grows:
//   dc_bench curve [SET] [MAX_N]   times `1 1 0 0 n n` (and `10 7`, `1 2` boxes of
//                                  the same side) both ways for n = 10^4 .. MAX_N,
//                                  checks they agree, prints the crossover and
//                                  what the chooser (engine/choose.h) takes with
//                                  the set's figures: its time over the faster
//                                  way's, flagged past 1.10;
//   dc_bench one dc|sweep [SET [PIECE RECT_AREA RECT_SIDE TREE [BINOMIAL RECT UNITS]]] < input
//                                  one count one way, for hyperfine and
//                                  /usr/bin/time (prints the count), the divide
//                                  and conquer with the given leaf sizes and
//                                  what it keeps: bytes a unit of height plus
//                                  width for the trees' and the rectangles'
//                                  kept spectra, and units a point of the
//                                  longest kept spectrum
//                                  (divide_conquer/divide_conquer.h; `-` for
//                                  a figure keeps its default).
// SET: scalar or a kernel set this CPU supports (default: the best one). The
// whole-box count is the engine with divide and conquer off (its grouped runs,
// the sweep, or for `1 2` boxes the periodic closed form); "dc" is
// count_divide_conquer alone.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "divide_conquer/divide_conquer.h"
#include "engine/choose.h"
#include "engine/count.h"
#include "io/print_count.h"
#include "io/read_input.h"
#include "kernels/kernels.h"
#include "model/runs.h"
#include "model/staircase.h"

namespace {

using namespace pathcount;

const kernel_set* set_named(const char* name) {
  if (const kernel_set* k = supported_kernel_set(name)) return k;
  std::fprintf(stderr, "dc_bench: no kernel set %s on this CPU\n", name);
  std::exit(2);
}

dc_tuning leaves;

std::uint32_t by_dc(const problem& p, const kernel_set* k) {
  const staircase box = staircase::of(p);
  if (!box.start_admissible() || !box.target_admissible()) return 0;
  return count_divide_conquer(box, *k->series, leaves);
}

std::uint32_t by_sweep(const problem& p, const kernel_set* k) {
  const engine_options opt{
      .kernels = k, .closed_forms = true, .columns = true, .divide_conquer = false};
  return count_paths(p, opt);
}

double seconds(std::uint32_t (*f)(const problem&, const kernel_set*), const problem& p,
               const kernel_set* k, std::uint32_t& count) {
  const auto t0 = std::chrono::steady_clock::now();
  count = f(p, k);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "one") == 0) {
    const kernel_set* k = argc >= 4 ? set_named(argv[3]) : &best_kernel_set();
    // Then, optionally, the four leaf figures (piece leaf area, rectangle leaf
    // area, rectangle leaf side, tree leaf) and the three of what is kept.
    std::int64_t* const figures[] = {&leaves.piece_leaf_area, &leaves.rect_leaf_area,
                                     &leaves.rect_leaf_side, &leaves.tree_leaf};
    for (int i = 0; i < 4 && 4 + i < argc; ++i) *figures[i] = std::atoll(argv[4 + i]);
    const auto given = [&](int i) { return i < argc && std::strcmp(argv[i], "-") != 0; };
    if (given(8)) leaves.binomial_bytes_per_unit = std::atof(argv[8]);
    if (given(9)) leaves.rectangle_bytes_per_unit = std::atof(argv[9]);
    if (given(10)) leaves.units_per_spectrum_point = std::atoll(argv[10]);
    const problem p = read_problem(stdin);
    const bool dc = std::strcmp(argv[2], "dc") == 0;
    const auto count = static_cast<std::int32_t>(dc ? by_dc(p, k) : by_sweep(p, k));
    char digits[count_text_size];
    std::fwrite(digits, 1, format_count(count, digits), stdout);
    return 0;
  }
  if (argc < 2 || std::strcmp(argv[1], "curve") != 0) {
    std::fputs("usage: dc_bench curve [SET] [MAX_N] | dc_bench one dc|sweep [SET] < input\n",
               stderr);
    return 2;
  }
  const kernel_set* k = argc >= 3 ? set_named(argv[2]) : &best_kernel_set();
  const double max_n = argc >= 4 ? std::atof(argv[3]) : 1e6;
  std::printf("kernel set %s\n%-28s %12s %12s %8s %8s %8s\n", k->name, "input", "sweep s", "dc s",
              "ratio", "chooser", "/ best");
  double worst = 1;
  const int slopes[][2] = {{1, 1}, {10, 7}, {1, 2}};
  for (const auto& s : slopes) {
    double crossover = 0;
    bool dc_behind = true;
    for (double n = 1e4; n <= max_n * 1.0001; n *= std::sqrt(std::sqrt(10.0))) {
      const auto side = static_cast<std::int32_t>(n);
      problem p{s[0], s[1], 0, 0, side, side};
      if (s[0] < s[1]) p.e2 = 2 * side;  // the slope's own box: cut all the way
      std::uint32_t a = 0, b = 0;
      const double ts = seconds(by_sweep, p, k, a);
      const double td = seconds(by_dc, p, k, b);
      char input[64];
      std::snprintf(input, sizeof input, "%d %d %d %d %d %d", p.m, p.n, p.s1, p.s2, p.e1, p.e2);
      const engine_options opt{
          .kernels = k, .closed_forms = true, .columns = true, .divide_conquer = true};
      const bool takes_dc = choose(staircase::of(p), opt).how == strategy::divide_conquer;
      const double over_best = (takes_dc ? td : ts) / std::min(ts, td);
      worst = std::max(worst, over_best);
      std::printf("%-28s %12.4f %12.4f %8.2f %8s %8.2f%s%s\n", input, ts, td, td / ts,
                  takes_dc ? "dc" : "sweep", over_best, over_best > 1.10 ? "  OVER 10%" : "",
                  a == b ? "" : "  COUNTS DIFFER");
      std::fflush(stdout);
      if (a != b) return 1;
      if (dc_behind && td < ts) {
        crossover = n;
        dc_behind = false;
      }
      if (td >= ts) dc_behind = true;
    }
    if (dc_behind) {
      std::printf("slope %d/%d: divide and conquer never ahead up to %.0f\n", s[0], s[1], max_n);
    } else {
      std::printf("slope %d/%d: divide and conquer ahead from n = %.0f on\n", s[0], s[1],
                  crossover);
    }
  }
  std::printf("the chooser's pick at most %.2f times the faster way's time\n", worst);
  return 0;
}
