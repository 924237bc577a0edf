// The periodic closed form against the other ways, on staircases that open one
// column every R rows:
//   periodic_bench [SET] [MAX_W]
// times `1 R 0 0 W RW+100` for R = 2 and 16 (even) and 3 and 101 (odd), W =
// 10^3 .. MAX_W (default 10^6; rows stay below 2^24, where the staircase is
// periodic): the closed form alone (periodic_count, with the set's series
// products for odd R), the chooser's pass over the runs (choose), and the count
// with the closed form off (grouped runs, divide and conquer or the sweep;
// skipped once it passes 20 s, or for odd R once the next one would, at W^2),
// each count checked against the others. Prints ns per column of the closed
// form (for even R a count costs tuning::periodic_even_ns, whatever W) and
// where it overtakes the other ways; for odd R, whose form costs O(W log W log R), also ns per
// column and log2 W. Then the glued form (a start row of six points) the same
// way, for R = 2, 16 and 120 while the rows stay below 2^24; and R = 100 from
// rows 2^25 and 2^26 on, where its runs repeat in stretches of periods 2 and 4;
// and slopes 3 / 100 and 7 / 1000, periods of several columns.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "engine/choose.h"
#include "engine/count.h"
#include "kernels/kernels.h"
#include "kernels/tuning.h"
#include "model/parity.h"
#include "model/period.h"
#include "model/region.h"
#include "model/staircase.h"
#include "series/glued_walk.h"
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

// The closed form's terms for a box of that shape (as the chooser makes them).
periodic_box box_of(const staircase& box, const period_shape& shape) {
  return {.period = shape.period,
          .width = box.full_width() - 1,
          .above = std::int64_t{box.e2} - shape.last_corner + 1,
          .odd_above = odd_rows(shape.last_corner - 1, box.e2),
          .odd_first = odd_rows(shape.first_corner - 1, shape.first_corner - 1 + shape.period)};
}

}  // namespace

// One row of the glued form's tables: the chooser's plan (timed), the glued
// count alone and the count with the closed form off (while `other_too_slow`
// is unset: it is set once one takes over 2 s). False where the plan is not
// what the table wants (printed) or the counts differ.
template <class Wanted>
bool glued_row(const problem& p, const engine_options& closed, const engine_options& other,
               const kernel_set& k, bool& other_too_slow, Wanted&& wanted) {
  char input[80];
  std::snprintf(input, sizeof input, "%d %d %d %d %d %d", p.m, p.n, p.s1, p.s2, p.e1, p.e2);
  plan chosen{};
  const double tc = seconds([&] { chosen = choose(staircase::of(p), closed); });
  if (chosen.how != strategy::periodic || !wanted(chosen.periodic)) {
    std::printf("%s: not the form this table times\n", input);
    return true;
  }
  std::uint32_t a = 0, c = 0;
  const double tf = seconds([&] { a = periodic_glued_count(chosen.periodic, *k.series); });
  double to = 0;
  if (!other_too_slow) {
    to = seconds([&] { c = count_paths(p, other); });
    other_too_slow = to * 10 > 20;
    if (a != c) {
      std::printf("%s: COUNTS DIFFER\n", input);
      return false;
    }
  }
  const double w = p.e1 - p.s1, per_column = tf * 1e9 / (w + 1);
  std::printf("%-38s %10.6f %10.2f %14.3f %12.6f %12.4f %10.1f\n", input, tf, per_column,
              per_column / std::log2(w), tc, to, to > 0 ? to / tf : 0.0);
  std::fflush(stdout);
  return true;
}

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
  std::printf("kernel set %s; the file says %.0f us a count (even R)\n", k->name,
              tuning::periodic_even_ns / 1e3);
  std::printf("%-30s %12s %10s %14s %12s %12s %10s\n", "input", "closed s", "ns/column",
              "ns/col/log2 W", "choose s", "other s", "other/closed");
  for (const std::int32_t r : {2, 16, 3, 101}) {
    const bool odd = r % 2 != 0;
    bool other_too_slow = false;
    for (double w = 1e3; w <= max_w * 1.0001; w *= 3.1622776601683795) {
      const auto width = static_cast<std::int32_t>(w);
      const problem p{1, r, 0, 0, width, r * width + 100};
      const staircase box = staircase::of(p);
      plan chosen{};
      const double tc = seconds([&] { chosen = choose(box, closed); });
      const std::optional<period_shape> shape = find_period(box);
      if (!shape || (!odd && chosen.how != strategy::periodic)) {
        std::printf("1 %d 0 0 %d %d: not periodic\n", r, width, p.e2);
        continue;
      }
      const periodic_box b = box_of(box, *shape);
      std::uint32_t a = 0, c = 0;
      const double tf = seconds([&] { a = periodic_count(b, *k->series); });
      double to = 0;
      if (!other_too_slow) {
        to = seconds([&] { c = count_paths(p, other); });
        other_too_slow = odd ? to * 10 > 20 : to > 20;
        if (a != c) {
          std::printf("1 %d 0 0 %d %d: COUNTS DIFFER\n", r, width, p.e2);
          return 1;
        }
      }
      char input[64];
      std::snprintf(input, sizeof input, "1 %d 0 0 %d %d", r, width, p.e2);
      const double per_column = tf * 1e9 / (w + 1);
      std::printf("%-30s %12.6f %10.2f %14.3f %12.6f %12.4f %10.1f\n", input, tf, per_column,
                  per_column / std::log2(w), tc, to, to > 0 ? to / tf : 0.0);
      std::fflush(stdout);
    }
  }
  // The glued form from a start row of six points, `1 R 0 5R W RW+100`: the
  // same columns, its plan as the chooser makes it.
  std::printf(
      "\nglued form (series/glued_walk.h), start row of six points; ns/col/log2 W is per "
      "column and log2 W\n");
  for (const std::int32_t r : {2, 16, 120}) {
    bool other_too_slow = false;
    for (double w = 1e3; w <= max_w * 1.0001; w *= 3.1622776601683795) {
      const auto width = static_cast<std::int32_t>(w);
      if (static_cast<double>(r) * w + 100 >= 16777216.0) break;  // past 2^24 the runs change
      const problem p{1, r, 0, 5 * r, width, r * width + 100};
      if (!glued_row(p, closed, other, *k, other_too_slow,
                     [](const periodic_box& b) { return b.start_width == 6; }))
        return 1;
    }
  }
  // Stretches of repeating runs: R = 100 from row 2^25 on (runs of 99 and 101)
  // and from 2^26 (96, 103, 96, 105), W columns of one stretch.
  std::printf(
      "\nglued form, one stretch of repeating runs (series/repeating_blocks.h); ns/col/log2 W as "
      "above\n");
  for (const int from : {25, 26}) {
    bool other_too_slow = false;
    for (double w = 1e3; w <= max_w * 1.0001; w *= 3.1622776601683795) {
      const auto width = static_cast<std::int32_t>(w);
      const std::int32_t s2 = (1 << from) + 100;
      const auto s1 = static_cast<std::int32_t>(row_right_end(slope(1, 100), s2));
      const problem p{1, 100, s1, s2, s1 + width, s2 + 100 * width + 100};
      if (!glued_row(p, closed, other, *k, other_too_slow,
                     [](const periodic_box& b) { return !b.stretches.empty(); }))
        return 1;
    }
  }
  // Periods of several columns: slopes 3 / 100 and 7 / 1000 (runs of 33 and
  // 34, of 142 and 143 rows), from the origin, every block in a stretch.
  std::printf(
      "\nglued form, a period of several columns (slopes m / n, m odd, n even); ns/col/log2 W as "
      "above\n");
  for (const auto& [m, n] : {std::pair{3, 100}, std::pair{7, 1000}}) {
    bool other_too_slow = false;
    for (double w = 1e3; w <= max_w * 1.0001; w *= 3.1622776601683795) {
      const auto width = static_cast<std::int32_t>(w);
      const double top = static_cast<double>(n) / m * (w + 1) + 100;
      if (top >= 16777216.0) break;
      const problem p{m, n, 0, 0, width, static_cast<std::int32_t>(top)};
      if (!glued_row(p, closed, other, *k, other_too_slow,
                     [](const periodic_box& b) { return b.period_columns > 1; }))
        return 1;
    }
  }
  return 0;
}
