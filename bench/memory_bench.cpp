// The chooser's memory estimates against the peak a count reaches:
//   memory_bench [SET] [--large]
// For each box of the table (every strategy, sides 10^3 to 10^7; --large adds
// the cut squares of 3 10^6 and 10^7, which take a minute): the strategy the
// chooser takes with the set, its estimated peak, the peak resident size of a
// child process that counts the box (getrusage) less that of a child that
// counts one point, and their ratio, flagged past 2 either way, with the count
// (the counts are the engine's, checked by the test suite; here each child
// must end with one).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "child_peak.h"
#include "engine/choose.h"
#include "engine/count.h"
#include "kernels/kernels.h"
#include "model/staircase.h"

int main(int argc, char** argv) {
  using namespace pathcount;
  using bench::count_in_child;
  const kernel_set* k = &best_kernel_set();
  bool large = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--large") == 0) {
      large = true;
    } else if ((k = supported_kernel_set(argv[i])) == nullptr) {
      std::fprintf(stderr, "memory_bench: no kernel set %s on this CPU\n", argv[i]);
      return 2;
    }
  }
  engine_options opt = default_options();
  opt.kernels = k;
  // Every strategy that allocates in proportion to the box.
  std::vector<problem> boxes = {{1, 1, 0, 0, 1000, 1000},         {1, 1, 0, 0, 100000, 100000},
                                {1, 1, 0, 0, 300000, 300000},     {3, 2, 0, 0, 300000, 300000},
                                {1, 1, 0, 0, 1000000, 1000000},   {3, 2, 0, 0, 1000000, 1000000},
                                {10, 7, 0, 0, 1000000, 1000000},  {1000, 1, 0, 0, 1000000, 1000},
                                {1000, 1, 0, 0, 10000000, 10000}, {300, 1, 0, 0, 3000000, 10000},
                                {64, 1, 0, 0, 639999, 10000},     {1000, 1, 0, 0, 30000000, 30000},
                                {1, 5000, 0, 0, 10000, 50000100}, {1, 1000, 0, 0, 16000, 16000100},
                                {1, 1000, 0, 0, 30000, 30001000}, {1, 16, 0, 0, 1000000, 16000100},
                                {1, 100, 0, 0, 100000, 10001000}, {1, 101, 0, 0, 10000, 1010100}};
  if (large) {
    boxes.push_back({1, 1, 0, 0, 3000000, 3000000});
    boxes.push_back({1, 1, 0, 0, 10000000, 10000000});
  }
  const bench::child_run base = count_in_child({1, 1, 0, 0, 1, 1}, opt);
  std::printf("kernel set %s; a child counting one point peaks at %.1f MB\n", k->name,
              base.peak_bytes / 1e6);
  std::printf("%-34s %-22s %12s %12s %7s\n", "input", "strategy", "estimate MB", "measured MB",
              "ratio");
  int flagged = 0, failed = 0;
  for (const problem& p : boxes) {
    const plan chosen = choose_within_memory(staircase::of(p), opt);
    const bench::child_run r = count_in_child(p, opt);
    char input[80];
    std::snprintf(input, sizeof input, "%d %d %d %d %d %d", p.m, p.n, p.s1, p.s2, p.e1, p.e2);
    if (!r.ok) {
      std::printf("%-34s %-22s the child failed\n", input, strategy_name(chosen.how));
      ++failed;
      continue;
    }
    const double measured = r.peak_bytes - base.peak_bytes;
    const double ratio = (chosen.bytes + base.peak_bytes) / r.peak_bytes;
    const bool flag = ratio > 2 || ratio < 0.5;
    flagged += flag;
    std::printf("%-34s %-22s %12.1f %12.1f %7.2f%s  (count %d)\n", input, strategy_name(chosen.how),
                chosen.bytes / 1e6, measured / 1e6, ratio, flag ? "  <- past 2x" : "",
                static_cast<std::int32_t>(r.count));
  }
  std::printf("ratio: (estimate + the one-point child's peak) over the child's peak; %d past 2x\n",
              flagged);
  return failed == 0 ? 0 : 1;
}
