// The chooser's estimates against measured time, and how soon a stop ends a
// count, on boxes of every strategy:
//   estimate_bench [SET]
// For each box: the strategy the chooser takes with the set, its estimate, the
// time of one count (the engine with every fast path, pinned by the caller:
// taskset -c N), and their ratio, flagged past 3 either way. Then, for the long
// boxes, a stop requested 100 ms into the count from another thread, and the
// milliseconds from the request to the count's end, flagged past 50.
#include <chrono>
#include <cstdio>
#include <stop_token>
#include <thread>

#include "control/stop.h"
#include "engine/choose.h"
#include "engine/count.h"
#include "kernels/kernels.h"
#include "model/staircase.h"

namespace {

using namespace pathcount;
using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t) {
  return std::chrono::duration<double>(clock_type::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
  const kernel_set* k = &best_kernel_set();
  if (argc >= 2 && !(k = supported_kernel_set(argv[1]))) {
    std::fprintf(stderr, "estimate_bench: no kernel set %s on this CPU\n", argv[1]);
    return 2;
  }
  const engine_options opt{.kernels = k};
  const problem boxes[] = {
      {1, 1, 0, 0, 3000, 3000},           {1, 1, 0, 0, 30000, 30000},
      {1, 1, 0, 0, 200000, 200000},       {3, 7, 0, 0, 30000, 70000},
      {1, 1, 0, 0, 1000000, 1000000},     {10, 7, 0, 0, 1000000, 1000000},
      {1, 2, -7, -11, 1000000, 2000000},  {1, 100, 0, 0, 10000, 2147483647},
      {1, 1000, 0, 0, 30000, 2147483647}, {1, 150, 0, 0, 100000, 15001000},
      {1000, 1, 0, 0, 10000000, 10000},   {150, 1, 0, 0, 14999999, 100000},
      {300, 1, 0, 0, 9000000, 30000},     {1, 16, 0, 0, 1000000, 16000100},
      {1, 100, 0, 0, 100000, 10001000},   {0, 0, 0, 0, 2147483647, 2147483647},
  };
  std::printf("kernel set %s\n%-36s %-22s %12s %12s %8s\n", k->name, "input", "strategy",
              "estimate s", "measured s", "ratio");
  for (const problem& p : boxes) {
    const plan chosen = choose(staircase::of(p), opt);
    const auto start = clock_type::now();
    const std::uint32_t c = count_paths(p, opt);
    const double took = seconds_since(start);
    char input[64];
    std::snprintf(input, sizeof input, "%d %d %d %d %d %d", p.m, p.n, p.s1, p.s2, p.e1, p.e2);
    const double ratio = chosen.ns > 0 ? took / (chosen.ns * 1e-9) : 0;
    std::printf("%-36s %-22s %12.4f %12.4f %8.2f%s  (count %d)\n", input, strategy_name(chosen.how),
                chosen.ns * 1e-9, took, ratio,
                chosen.ns > 0 && (ratio > 3 || ratio < 1.0 / 3) ? "  OFF BY MORE THAN 3" : "",
                static_cast<std::int32_t>(c));
    std::fflush(stdout);
  }
  std::printf("\n%-36s %-22s %14s\n", "input", "strategy", "stop took ms");
  for (const problem& p : boxes) {
    const plan chosen = choose(staircase::of(p), opt);
    if (chosen.ns < 0.5e9) continue;  // only counts long enough to stop part way
    std::stop_source source;
    clock_type::time_point asked{};
    std::jthread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      asked = clock_type::now();
      source.request_stop();
    });
    bool stopped = false;
    try {
      count_paths(p, opt, source.get_token());
    } catch (const count_stopped&) {
      stopped = true;
    }
    const auto ended = clock_type::now();
    stopper.join();
    char input[64];
    std::snprintf(input, sizeof input, "%d %d %d %d %d %d", p.m, p.n, p.s1, p.s2, p.e1, p.e2);
    const double ms = std::chrono::duration<double, std::milli>(ended - asked).count();
    std::printf("%-36s %-22s %14.2f%s\n", input, strategy_name(chosen.how), ms,
                !stopped  ? "  NOT STOPPED"
                : ms > 50 ? "  OVER 50 MS"
                          : "");
    std::fflush(stdout);
  }
  return 0;
}
