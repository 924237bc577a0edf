// Arbitrary bytes through the whole pipeline: reading, counting, printing.
//
// Every input is checked against oracles that share no code with the program:
// the standard library's own chain of formatted reads for the six values, the
// literal per-point region test for answers that must be 0, the literal
// recursion for the count whenever its region is small, and std::to_string for
// the printed text. Besides, every engine variant must agree (and so must the
// divide and conquer, forced to split small boxes), the reader over a FILE must agree with the
// reader over a string, and the canonical text of a problem must read back as that problem. Each
// input is also turned into a small box that the boundary runs through, and that box is counted
// too, and so is a staircase with a period, both with and without the periodic
// closed form, and by the closed form of either parity alone. Any disagreement prints the input and
// aborts, so libFuzzer keeps it as a crash.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "divide_conquer/divide_conquer.h"
#include "engine/count.h"
#include "io/print_count.h"
#include "io/read_input.h"
#include "model/parity.h"
#include "model/period.h"
#include "model/region.h"
#include "model/staircase.h"
#include "series/periodic_walk.h"
#include "support/engine_variants.h"
#include "support/limits.h"
#include "support/many_corners.h"
#include "support/reference.h"
#include "support/text.h"
#include "surface.h"

namespace {

using pathcount::problem;

// Boxes up to this many points are counted by every engine variant and by the
// recursion (within its budget); larger admissible boxes are not counted at
// all, so that one input costs at most a few milliseconds.
constexpr std::int64_t max_counted_area = std::int64_t{1} << 16;
constexpr std::uint64_t reference_budget = 50'000;

std::string_view current_input;

[[noreturn]] void fail(const char* what, const problem& p, const std::string& detail) {
  std::fprintf(stderr, "MISMATCH: %s\n  input bytes: \"%s\"\n  problem: %s\n  %s\n", what,
               pathcount::testing::printable(current_input, 512).c_str(),
               pathcount::testing::to_input(p).c_str(), detail.c_str());
  std::abort();
}

bool same(const problem& a, const problem& b) {
  return a.m == b.m && a.n == b.n && a.s1 == b.s1 && a.s2 == b.s2 && a.e1 == b.e1 && a.e2 == b.e2;
}

problem file_read(std::string_view text) {
  std::FILE* f = text.empty() ? std::fopen("/dev/null", "rb")
                              : fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  if (f == nullptr) std::abort();
  const problem p = pathcount::read_problem(f);
  std::fclose(f);
  return p;
}

// The literal region test for one point.
bool fails_region(const problem& p, std::int32_t x, std::int32_t y) {
  const float q = static_cast<float>(p.m) / static_cast<float>(p.n);
  const float bound = q * static_cast<float>(y);
  return static_cast<float>(x) > bound;
}

// f through the bounds, exactly as the driver calls it.
std::uint32_t driver_count(const problem& p) {
  namespace surface = pathcount::surface;
  surface::m = p.m;
  surface::n = p.n;
  surface::e1 = p.e1;
  surface::e2 = p.e2;
  return static_cast<std::uint32_t>(surface::f(p.s1, p.s2));
}

void check_printing(const problem& p, std::uint32_t count) {
  const auto value = static_cast<std::int32_t>(count);
  char text[pathcount::count_text_size];
  const std::size_t len = pathcount::format_count(value, text);
  const std::string expected = std::to_string(value);
  if (std::string_view(text, len) != expected) {
    fail("printed text", p, "printed \"" + std::string(text, len) + "\", expected " + expected);
  }
}

void check_count(const problem& p) {
  const bool start_in = p.s1 <= p.e1 && p.s2 <= p.e2 && !fails_region(p, p.s1, p.s2);
  const bool target_in = !fails_region(p, p.e1, p.e2);
  if (!start_in || !target_in) {
    // No admissible path: the answer is 0 at once, whatever the size of the box.
    const std::uint32_t c = driver_count(p);
    if (c != 0) fail("count of a problem with no admissible path", p, std::to_string(c));
    for (const auto& e : pathcount::testing::runnable_engine_variants()) {
      const std::uint32_t v = pathcount::count_paths(p, e.options());
      if (v != 0)
        fail("variant count with no admissible path", p, e.name() + " gave " + std::to_string(v));
    }
    check_printing(p, c);
    return;
  }
  const std::int64_t width = std::int64_t{p.e1} - p.s1 + 1;
  const std::int64_t height = std::int64_t{p.e2} - p.s2 + 1;
  if (width > max_counted_area || height > max_counted_area || width * height > max_counted_area) {
    return;
  }
  const std::uint32_t c = driver_count(p);
  for (const auto& e : pathcount::testing::runnable_engine_variants()) {
    const std::uint32_t v = pathcount::count_paths(p, e.options());
    if (v != c) {
      fail("engine variants disagree", p,
           "f gave " + std::to_string(c) + ", " + e.name() + " gave " + std::to_string(v));
    }
  }
  // Divide and conquer, which the chooser keeps for large boxes, with the
  // recursion forced down to small leaves so that a box this small splits.
  if (const pathcount::staircase box = pathcount::staircase::of(p);
      box.start_admissible() && box.target_admissible()) {
    const pathcount::dc_tuning tiny{4, 16, 2, 3};
    const std::uint32_t v =
        pathcount::count_divide_conquer(box, *pathcount::best_kernel_set().series, tiny);
    if (v != c) {
      fail("divide and conquer disagrees", p,
           "f gave " + std::to_string(c) + ", divide and conquer gave " + std::to_string(v));
    }
  }
  if (const auto expected = pathcount::testing::reference_count(p, reference_budget)) {
    if (*expected != c) {
      fail("count against the recursion", p,
           "engine " + std::to_string(c) + ", recursion " + std::to_string(*expected));
    }
  }
  check_printing(p, c);
}

// A small box that the boundary runs through: the slope and start row as read,
// a height and width of at most 6 taken from the other values, and the target
// column within two of where the real-valued bound of the target row lies.
// Random bytes rarely spell such a box, and its rows are where binary32
// rounding decides the answer.
std::optional<problem> boundary_box(const problem& p) {
  constexpr std::int64_t max32 = pathcount::testing::max32;
  constexpr std::int64_t min32 = pathcount::testing::min32;
  const std::int64_t w = static_cast<std::uint32_t>(p.s1) % 7;
  const std::int64_t top =
      std::min(std::int64_t{p.s2} + static_cast<std::uint32_t>(p.e2) % 7, max32);
  const double bound =
      static_cast<double>(p.m) / static_cast<double>(p.n) * static_cast<double>(top);
  if (!std::isfinite(bound)) return std::nullopt;
  std::int64_t e1 = static_cast<std::int64_t>(std::floor(std::clamp(bound, -3e9, 3e9))) +
                    static_cast<std::uint32_t>(p.e1) % 5 - 2;
  e1 = std::clamp(e1, min32 + w, max32);
  return problem{p.m,
                 p.n,
                 static_cast<std::int32_t>(e1 - w),
                 p.s2,
                 static_cast<std::int32_t>(e1),
                 static_cast<std::int32_t>(top)};
}

// A staircase with many corners, larger than the boxes above: runs of up to 2^11
// rows (or rows up to 2^11 points wider than the last), up to 300 corners, the
// first row anywhere, within a budget of points so that the plain row count
// stays cheap. The default engine (groups of runs, the turned box for wide
// ones) must match the plain row count.
std::optional<problem> many_corners(const problem& p) {
  constexpr std::int64_t budget = std::int64_t{1} << 22;
  const auto low = [](std::int32_t v, std::uint32_t mod) {
    return static_cast<std::uint32_t>(v) % mod;
  };
  pathcount::testing::corner_shape s;
  s.wide = low(p.e2, 2) != 0;
  s.corners = 1 + low(p.s1, 300);
  s.run = std::int64_t{1} << low(p.e1, 12);
  s.k = 1 + low(p.m, 4);
  s.jitter = static_cast<std::int64_t>(low(p.n, 3)) - 1;
  if (!s.wide) s.extra_rows = low(p.e2, static_cast<std::uint32_t>(s.run));
  s.first_row = low(p.s2, static_cast<std::uint32_t>(pathcount::testing::highest_first_row(s) + 1));
  s.start_inside = low(p.m >> 8, 3);
  s.target_inside = low(p.n >> 8, 2);
  const problem b = pathcount::testing::many_corners(s);
  const double area =
      (static_cast<double>(b.e1) - b.s1 + 1) * (static_cast<double>(b.e2) - b.s2 + 1);
  if (b.e1 < b.s1 || area > static_cast<double>(budget)) return std::nullopt;
  return b;
}

void check_many_corners(const problem& p) {
  const std::uint32_t fast = pathcount::count_paths(p);
  const std::uint32_t plain =
      pathcount::count_paths(p, {.kernels = &pathcount::scalar_kernels,
                                 .closed_forms = false,
                                 .columns = false,
                                 .divide_conquer = false,
                                 .periodic = pathcount::periodic_rule::never});
  if (fast != plain) {
    fail("many corners: default engine against the plain row count", p,
         "default " + std::to_string(fast) + ", plain " + std::to_string(plain));
  }
}

// A staircase that opens one column every R rows (R even or odd, up to 64),
// the start on the boundary or up to two columns in from it (the glued form,
// and so are corners that rounding moves past 2^24) at a row anywhere below
// 2^24 or just past it, or past 2^25 where runs repeat in stretches (the glued
// form's stretches), up to 200 columns and 2R rows past the last corner:
// a quarter of them of slope m / n (m odd, n even: runs averaging n / m rows);
// the closed form wherever the staircase allows it against the count with the
// closed form off.
problem periodic_box(const problem& p) {
  const auto low = [](std::int32_t v, std::uint32_t mod) {
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(v) % mod);
  };
  const std::int64_t r = 1 + low(p.m, 64), w = 1 + low(p.s1, 200);
  std::int64_t s2 = low(p.s2, 1u << 25) - (std::int64_t{1} << 24);
  if (low(p.n, 4) == 0)
    s2 = (std::int64_t{1} << 24) - low(p.n >> 2, static_cast<std::uint32_t>(r * w + 1));
  // Past 2^25 rows, where the runs repeat with periods of their own.
  if (low(p.n, 4) == 1)
    s2 = std::min<std::int64_t>(
        (std::int64_t{1} << (25 + low(p.n >> 2, 6))) + low(p.n >> 5, 1u << 24),
        2147483647 - r * (w + 4));
  const std::int64_t in = low(p.e1, 3);  // columns in from the boundary
  // A quarter of the time a slope m / n, m odd and n even (a period of m
  // columns), from the row's right end.
  if (low(p.e1 >> 2, 4) == 0) {
    const std::int64_t m = 3 + 2 * low(p.m >> 6, 7), n = 2 * (m / 2 + 1 + low(p.m >> 9, 500));
    const float q = pathcount::slope(static_cast<std::int32_t>(m), static_cast<std::int32_t>(n));
    s2 = std::min<std::int64_t>(s2, 2147483647 - (w + 4) * (n / m + 1));
    const std::int64_t s1 = pathcount::row_right_end(q, static_cast<std::int32_t>(s2));
    const std::int64_t e2 = s2 + (w + 1) * n / m + low(p.e2, static_cast<std::uint32_t>(n + 1));
    return {static_cast<std::int32_t>(m),       static_cast<std::int32_t>(n),
            static_cast<std::int32_t>(s1 - in), static_cast<std::int32_t>(s2),
            static_cast<std::int32_t>(s1 + w),  static_cast<std::int32_t>(e2)};
  }
  const std::int64_t s1 = s2 >= 0 ? s2 / r : -((-s2 + r - 1) / r);
  const std::int64_t e2 = r * (s1 + w) + low(p.e2, static_cast<std::uint32_t>(2 * r + 1));
  return {1,
          static_cast<std::int32_t>(r),
          static_cast<std::int32_t>(s1 - in),
          static_cast<std::int32_t>(s2),
          static_cast<std::int32_t>(s1 + w),
          static_cast<std::int32_t>(e2)};
}

// A wide box of slope N (2 - 200, a power of two a quarter of the time, so that
// rows past 2^24 columns still open N each) from a row's right end at a row
// anywhere below 2^24 / N, about it, or inside a binade past it, up to 200 rows
// up, to the corner there, one column left of it, or (an eighth of the time)
// a few columns off: the turned closed form wherever it applies.
problem wide_periodic_box(const problem& p) {
  const auto low = [](std::int32_t v, std::uint32_t mod) {
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(v) % mod);
  };
  const std::int64_t n =
      low(p.m, 4) == 0 ? std::int64_t{2} << low(p.m >> 2, 8) : 2 + low(p.m >> 2, 199);
  const std::int64_t k = 1 + low(p.s1, 200);
  std::int64_t y = low(p.s2, static_cast<std::uint32_t>((std::int64_t{1} << 24) / n));
  if (low(p.n, 4) == 1)
    y = (std::int64_t{1} << 24) / n - low(p.n >> 2, static_cast<std::uint32_t>(k + 2));
  if (low(p.n, 4) == 2)
    y = ((std::int64_t{1} << (25 + low(p.n >> 2, 5))) + low(p.n >> 5, 1u << 20)) / n;
  if (low(p.n, 4) == 3) y = -y - 1;
  const float q = pathcount::slope(static_cast<std::int32_t>(n), 1);
  const std::int64_t s1 = pathcount::row_right_end(q, static_cast<std::int32_t>(y));
  const std::int64_t end = pathcount::row_right_end(q, static_cast<std::int32_t>(y + k));
  const std::int64_t off = low(p.e1, 8) == 7 ? 2 + low(p.e1 >> 3, 5) : low(p.e1, 2);
  const std::int64_t e1 = std::max(s1, end - off);
  return {static_cast<std::int32_t>(n),  1,
          static_cast<std::int32_t>(s1), static_cast<std::int32_t>(y),
          static_cast<std::int32_t>(e1), static_cast<std::int32_t>(y + k)};
}

void check_periodic(const problem& p) {
  pathcount::engine_options closed = pathcount::default_options();
  closed.kernels = &pathcount::best_kernel_set();
  closed.closed_forms = true;
  closed.periodic = pathcount::periodic_rule::always;
  pathcount::engine_options other = closed;
  other.periodic = pathcount::periodic_rule::never;
  const std::uint32_t a = pathcount::count_paths(p, closed), b = pathcount::count_paths(p, other);
  if (a != b) {
    fail("periodic staircase: the closed form against the other ways", p,
         "closed form " + std::to_string(a) + ", other ways " + std::to_string(b));
  }
  // The closed form of either parity on its own, in the terms the chooser
  // gives it, with every kernel set this CPU runs.
  const pathcount::staircase box = pathcount::staircase::of(p);
  if (!box.start_admissible() || !box.target_admissible()) return;
  const std::optional<pathcount::period_shape> shape = pathcount::find_period(box);
  if (!shape) return;
  const pathcount::periodic_box terms{
      .period = shape->period,
      .width = box.full_width() - 1,
      .above = std::int64_t{box.e2} - shape->last_corner + 1,
      .odd_above = pathcount::odd_rows(shape->last_corner - 1, box.e2),
      .odd_first =
          pathcount::odd_rows(shape->first_corner - 1, shape->first_corner - 1 + shape->period)};
  for (const pathcount::kernel_set* const* k = pathcount::supported_kernel_sets(); *k; ++k) {
    const std::uint32_t c = pathcount::periodic_count(terms, *(*k)->series);
    if (c != b) {
      fail("periodic staircase: periodic_count against the other ways", p,
           std::string((*k)->name) + ": closed form " + std::to_string(c) + ", other ways " +
               std::to_string(b));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  current_input = text;

  const problem p = pathcount::parse_problem(text);
  const problem by_stream = pathcount::testing::stream_read(text);
  if (!same(p, by_stream)) {
    fail("reader against formatted stream reads", p,
         "stream reads give " + pathcount::testing::to_input(by_stream));
  }
  const problem by_file = file_read(text);
  if (!same(p, by_file)) {
    fail("reader over a FILE", p, "FILE reader gives " + pathcount::testing::to_input(by_file));
  }
  const std::string canonical = pathcount::testing::to_input(p);
  if (!same(pathcount::parse_problem(canonical), p)) {
    fail("canonical text does not read back", p, canonical);
  }

  check_count(p);
  if (const auto q = boundary_box(p)) check_count(*q);
  if (const auto q = many_corners(p)) check_many_corners(*q);
  check_periodic(periodic_box(p));
  check_periodic(wide_periodic_box(p));
  return 0;
}
