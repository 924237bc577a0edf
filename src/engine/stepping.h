// Stepping rows through one buffer, a pass of the kernel set's rows at a time:
// the one routine behind the row sweep and the stepped rows of the turned box.
// The two differ only in which pass carries them and in their diagonal rule.
#pragma once

#include <cstdint>

#include "control/stop.h"
#include "kernels/kernels.h"
#include "model/parity.h"

namespace pathcount {

// Which rows are stepped: the box's own rows, whose diagonal follows the parity
// of the row left (so that a pass alternates it), or the turned box's rows
// (engine/column_groups.h), whose diagonal is decided point by point, the same
// way in every row.
struct row_kind {
  bool turned = false;
  bool even_points_diagonal = false;  // turned rows: a diagonal enters their even points
};

inline constexpr row_kind box_rows{};
inline constexpr row_kind turned_rows(bool even_points_diagonal) {
  return {true, even_points_diagonal};
}

// Steps the buffer from row `from` to row `to`, row y taking width(y) points.
// Full passes first, then the set's shorter passes for the rows they leave; rows
// narrower than the set's min_pass_width (and windows whose widths spread too far
// for one pass) go a stretch of equal widths at a time, by one-row steps, or for
// turned rows by the column pass, which carries a stretch of equal widths at once.
// Preconditions: widths are >= 1 and non-decreasing in y; the buffer holds row
// `from`, zero past its width, with room for a pass (pass_rows points past the
// widest row).
template <class Width>
void step_rows(std::uint32_t* row, std::int64_t from, std::int64_t to, Width&& width,
               const kernel_set& kernels, row_kind kind) {
  if (from >= to) return;
  // Every row narrow: the scalar loops throughout.
  const kernel_set& k = width(to) < kernels.tuning.min_pass_width ? scalar_kernels : kernels;
  const std::int64_t min_pass = k.tuning.min_pass_width, min_step = k.tuning.min_step_width;
  const auto diagonal = [&](std::int64_t y) {
    return kind.turned ? kind.even_points_diagonal : is_odd(y - 1);
  };
  // `count` rows of width w from row y on.
  const auto stretch = [&](std::int64_t y, std::int64_t w, std::int64_t count) {
    poll_stop();
    if (kind.turned) {
      if (w >= min_step) {
        k.column_pass(row, w, count, kind.even_points_diagonal);
      } else {
        for (std::int64_t i = 0; i < count; ++i)
          column_step_from(row, 0, w, 0, 0, kind.even_points_diagonal);
      }
      return;
    }
    for (std::int64_t i = 0; i < count; ++i) {
      if (i % 4096 == 4095) poll_stop();
      (w >= min_step ? k.step : row_step)(row, w, is_odd(y + i - 1));
    }
  };

  const row_pass turned_passes[] = {{k.pass_rows, k.turned_pass}, {0, nullptr}};
  const row_pass box_passes[] = {
      {k.pass_rows, k.pass}, k.shorter[0], k.shorter[1], k.shorter[2], {0, nullptr}};
  std::int64_t widths[max_pass_rows];
  std::int64_t y = from + 1;
  for (const row_pass* p = kind.turned ? turned_passes : box_passes; p->rows != 0; ++p) {
    while (to - y + 1 >= p->rows) {
      poll_stop();
      for (int r = 0; r < p->rows; ++r) widths[r] = width(y + r);
      const bool spread = widths[p->rows - 1] - widths[0] > max_spread;
      if (widths[0] >= min_pass && !spread) {
        p->run(row, widths, diagonal(y));
        y += p->rows;
        continue;
      }
      // The narrow rows of this window (all of them when the widths spread too
      // far), a stretch of equal widths at a time; then a pass is tried again.
      int r = 0;
      while (r < p->rows && (spread || widths[r] < min_pass)) {
        int end = r + 1;
        while (end < p->rows && widths[end] == widths[r]) ++end;
        stretch(y + r, widths[r], end - r);
        r = end;
      }
      y += r;
    }
  }
  // The rows the passes leave, a stretch of equal widths at a time.
  while (y <= to) {
    const std::int64_t w = width(y);
    std::int64_t count = 1;
    while (y + count <= to && width(y + count) == w) ++count;
    stretch(y, w, count);
    y += count;
  }
}

}  // namespace pathcount
