// Columns by runs: the columns that first become admissible in row y, (R(y-1),
// R(y)] clipped to the box, all start at row y. The first column of a run is
// stepped into; the rest of the run is a block of full columns, crossed by
// steps or by the closed form, and the last run needs only the target's entry.
#include "column_sweep.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "binomial.h"
#include "full_block.h"

namespace pathcount {

void column_step(std::uint32_t* column, std::int64_t low, std::int64_t h, bool first_odd) {
  std::uint32_t below = 0;                                // new[t-1]
  std::uint32_t old_below = low > 0 ? column[low - 1] : 0;  // old[t-1]
  const std::int64_t odd_base = first_odd ? 1 : 0;
  for (std::int64_t t = low; t < h; ++t) {
    const std::uint32_t old = column[t];
    const std::uint32_t diagonal = ((t - 1 + odd_base) & 1) != 0 ? old_below : 0u;
    below = below + old + diagonal;
    old_below = old;
    column[t] = below;
  }
}

namespace {

// Entry t after a block of full columns: sum over u <= t of c[u] * kernel[parity
// of row u][t - u], where row u is odd when u + odd_base is odd.
std::uint32_t kernel_entry(const std::uint32_t* c, std::int64_t t, std::int64_t odd_base,
                           const std::uint32_t* even, const std::uint32_t* odd) {
  std::uint32_t sum = 0;
  for (std::int64_t u = 0; u <= t; ++u) sum += c[u] * (((u + odd_base) & 1) != 0 ? odd : even)[t - u];
  return sum;
}

}  // namespace

std::uint32_t count_columns(const staircase& box, bool jumps, jump_rule rule) {
  const std::int64_t h = box.height();
  const bool first_odd = (box.s2 & 1) != 0;
  // Column s1 is admissible all the way up: one path to each of its points.
  std::vector<std::uint32_t> column(static_cast<std::size_t>(h), 1u);
  std::vector<std::uint32_t> even, odd, scratch;
  std::unique_ptr<binomial_rows> rows;
  if (jumps) {
    even.resize(column.size());
    odd.resize(column.size());
    scratch.resize(2 * column.size());
    rows = std::make_unique<binomial_rows>(h);
  }
  std::int64_t x = box.s1;  // the column the buffer holds
  std::int64_t low = 0;     // its lowest admissible row, less s2
  for (std::int64_t t = 0; t < h; ++t) {
    const std::int64_t right = box.s1 + box.width(static_cast<std::int32_t>(box.s2 + t)) - 1;
    if (right <= x) continue;
    // Columns x + 1 .. right start at row t. Step into the first of them, then
    // clear the rows that no longer belong to any column.
    column_step(column.data(), t, h, first_odd);
    std::fill(column.begin() + low, column.begin() + t, 0u);
    low = t;
    const std::int64_t more = right - (x + 1);  // further columns in this run
    const std::int64_t tall = h - low;
    const bool jump = jumps && more > 0 && (rule == jump_rule::always || more > tall / 2 + 100);
    if (jump) {
      full_columns_kernel(more - 1, tall, *rows, even.data(), odd.data(), scratch.data());
      std::uint32_t* c = column.data() + low;
      const std::int64_t odd_base = (low + (first_odd ? 1 : 0)) & 1;
      if (right == box.e1) return kernel_entry(c, tall - 1, odd_base, even.data(), odd.data());
      // Highest row first, so rows below still hold the column before the block.
      for (std::int64_t u = tall - 1; u >= 0; --u) c[u] = kernel_entry(c, u, odd_base, even.data(), odd.data());
    } else {
      for (std::int64_t k = 0; k < more; ++k) column_step(column.data(), low, h, first_odd);
    }
    x = right;
    if (x == box.e1) break;
  }
  return column.back();
}

}  // namespace pathcount
