// The kernel sets: the row step, the multi-row passes and the column passes, as
// scalar loops and as vector code for each instruction set, one set chosen once at
// run time (dispatch.cpp) and passed down to the strategies that use it.
//
// One row step turns the previous row into the next one, in place, modulo 2^32:
//   new[i] = new[i-1] + old[i] + (diagonal ? old[i-1] : 0),  new[-1] = old[-1] = 0,
// where `diagonal` says the previous row is odd. A pass does several row steps in
// one sweep over the buffer, the rows' widths given in order.
#pragma once

#include <cstdint>

#include "kernels/series_kernels.h"
#include "kernels/tuning.h"

namespace pathcount {

// Scalar row step. Preconditions: 0 <= width; row[0, width) is the previous row,
// zero from its own width on.
void row_step(std::uint32_t* row, std::int64_t width, bool diagonal);

// Scalar row step from position `begin` on, given new[begin-1] and old[begin-1].
inline void row_step_from(std::uint32_t* row, std::int64_t begin, std::int64_t end,
                          std::uint32_t left, std::uint32_t old_left, bool diagonal) {
  const std::uint32_t d = diagonal ? 1u : 0u;
  for (std::int64_t i = begin; i < end; ++i) {
    const std::uint32_t old = row[i];
    left = left + old + d * old_left;
    old_left = old;
    row[i] = left;
  }
}

// The same step down a column, where the diagonal alternates from point to point:
//   new[t] = new[t-1] + old[t] + (diagonal at t ? old[t-1] : 0),  new[-1] = 0,
// with old[-1] = old_below, the diagonal at t = first_diagonal when t is even.
// Scalar, from position `begin` on, given new[begin-1] and old[begin-1].
inline void column_step_from(std::uint32_t* c, std::int64_t begin, std::int64_t end,
                             std::uint32_t below, std::uint32_t old_below, bool first_diagonal) {
  const std::int64_t flip = first_diagonal ? 0 : 1;
  for (std::int64_t t = begin; t < end; ++t) {
    const std::uint32_t old = c[t];
    below = below + old + (((t + flip) & 1) == 0 ? old_below : 0u);
    old_below = old;
    c[t] = below;
  }
}

// A pass of `rows` row steps in one sweep over the buffer (see kernel_set::pass).
struct row_pass {
  int rows;
  void (*run)(std::uint32_t* row, const std::int64_t* widths, bool diagonal);
};

// The loops of one instruction set, chosen once at run time. The scalar loops are
// a set like the others (scalar_kernels), the fallback every vector set is
// checked against. Strategies take `const kernel_set&`.
//   step: one row step, same preconditions as row_step.
//   pass: pass_rows row steps in one sweep. widths[0, pass_rows) are the new rows'
//     widths, non-decreasing, widths[0] >= 1, widths[last] - widths[0] <= max_spread;
//     row[0, widths[last] + pass_rows) is readable and writable, holds the
//     previous row with zeros from its own width (at most widths[0]) on;
//     `diagonal` says the previous row is odd (the rows after it alternate).
//   shorter: passes of fewer rows (as `pass`, with their own row count) for the
//     rows the full passes leave, fewer rows each; a row count of 0 ends the list.
//   column_pass: `columns` column steps (column_step_from) over c[0, n), each with
//     new[-1] = old[-1] = 0 (the point below the column is zero), carried through
//     the buffer up to pass_rows at a time. Preconditions: 0 <= n, 0 <= columns;
//     only c[0, n) is read or written.
//   turned_pass: pass_rows column steps whose widths grow as a pass's rows do: the
//     rows of the turned box (engine/column_groups.h), each step new[i] = new[i-1]
//     + old[i] + (diagonal at i ? old[i-1] : 0), the diagonal at even points when
//     first_diagonal. Preconditions: those of `pass`.
//   series: the products' inner loops for the same instruction set.
//   tuning: what the set costs and where its loops start to pay (kernels/tuning.h).
struct kernel_set {
  const char* name;
  bool (*supported)();  // whether this CPU (and its OS) can run the set
  int pass_rows;
  void (*step)(std::uint32_t* row, std::int64_t width, bool diagonal);
  void (*pass)(std::uint32_t* row, const std::int64_t* widths, bool diagonal);
  row_pass shorter[3];
  void (*column_pass)(std::uint32_t* c, std::int64_t n, std::int64_t columns, bool first_diagonal);
  void (*turned_pass)(std::uint32_t* row, const std::int64_t* widths, bool first_diagonal);
  const series_kernels* series;
  set_tuning tuning;
};

inline constexpr std::int64_t max_spread = std::int64_t{1} << 30;
inline constexpr int max_pass_rows = 128;  // no kernel set does more rows per pass

// Every kernel set compiled into this build, best first, whether or not this CPU
// can run it; the scalar set is last. A null-terminated array.
const kernel_set* const* compiled_kernel_sets();

// The kernel sets of compiled_kernel_sets() that this CPU can run, best first
// (the scalar set at least), as copies that carry this CPU's figures from the
// tuning file (kernels/cpu_figures.h): compare sets by name, not by address.
// A null-terminated array, worked out once.
const kernel_set* const* supported_kernel_sets();

// The best kernel set for this CPU.
const kernel_set& best_kernel_set();

// The set of that name among the supported ones, or nullptr.
const kernel_set* supported_kernel_set(const char* name);

// The set of that name among the compiled ones (its own block's figures), or
// nullptr.
const kernel_set* compiled_kernel_set(const char* name);

// A copy of `k` that runs with the figures `f` (its own when f is null); its
// series loops are copied into `series`, which must outlive the copy.
kernel_set with_figures(const kernel_set& k, const set_tuning* f, series_kernels& series);

// Kernel sets by instruction set; each may only be called where its `supported`
// says so. Adding one: its source file defines it, dispatch.cpp lists it.
extern const kernel_set scalar_kernels;
extern const kernel_set avx2_kernels;
extern const kernel_set avx512_kernels;

}  // namespace pathcount
