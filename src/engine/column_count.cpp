// Columns by runs: the columns that first become admissible in row y, (R(y-1),
// R(y)] clipped to the box, all start at row y. The first column of a run is
// stepped into; the rest of the run is a block of full columns, crossed by
// steps or by the closed form, and the last run needs only the target's entry.
#include "engine/column_count.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <vector>

#include "model/parity.h"
#include "series/binomial.h"
#include "series/free_paths.h"
#include "series/product.h"

namespace pathcount {

void column_step(std::uint32_t* column, std::int64_t low, std::int64_t h, bool first_odd,
                 const kernel_set* kernels) {
  const std::uint32_t old_below = low > 0 ? column[low - 1] : 0u;
  // Row low - 1 decides the diagonal into row low.
  const bool first_diagonal = is_odd(low - 1 + (first_odd ? 1 : 0));
  if (kernels && h - low >= min_vector_column) {
    kernels->column(column + low, h - low, old_below, first_diagonal);
  } else {
    column_step_from(column + low, 0, h - low, 0, old_below, first_diagonal);
  }
}

namespace {

// Below this height a column pass gains nothing over column steps (bench/).
constexpr std::int64_t min_column_pass = 16;

// `count` column steps over rows [low, h) whose point below (row low - 1) is
// zero, several columns at a time where the kernels allow.
void column_steps(std::uint32_t* column, std::int64_t low, std::int64_t h, bool first_odd,
                  std::int64_t count, const kernel_set* kernels) {
  assert(low == 0 || column[low - 1] == 0);
  if (kernels && h - low >= min_column_pass) {
    const bool first_diagonal = is_odd(low - 1 + (first_odd ? 1 : 0));
    kernels->column_pass(column + low, h - low, count, first_diagonal);
    return;
  }
  for (; count > 0; --count) column_step(column, low, h, first_odd, kernels);
}

// Crossing a block of full columns: entry t becomes the sum over u <= t of
// c[u] * kernel[parity of row u][t - u]. Split by the parity of u, that is two
// products: c_even * kernel_even + c_odd * kernel_odd.
class column_block {
 public:
  explicit column_block(std::int64_t h) : even_(h), odd_(h), part_(h) {}

  // Preconditions: kernels hold h values; row u is odd when u + odd_base is odd.
  void load(const std::uint32_t* c, std::int64_t h, std::int64_t odd_base) {
    h_ = h;
    for (std::int64_t u = 0; u < h; ++u) {
      const bool odd_row = is_odd(u + odd_base);
      even_[u] = odd_row ? 0u : c[u];
      odd_[u] = odd_row ? c[u] : 0u;
    }
  }

  // out[j] = entry first + j, for j < count.
  void entries(const std::uint32_t* kernel_even, const std::uint32_t* kernel_odd,
               std::int64_t first, std::int64_t count, std::uint32_t* out,
               const series_kernels* series) {
    multiply_window(even_.data(), h_, kernel_even, h_, first, count, out, series);
    multiply_window(odd_.data(), h_, kernel_odd, h_, first, count, part_.data(), series);
    for (std::int64_t j = 0; j < count; ++j) out[j] += part_[j];
  }

 private:
  std::int64_t h_ = 0;
  std::vector<std::uint32_t> even_, odd_, part_;
};

}  // namespace

std::uint32_t count_columns(const staircase& box, const std::vector<column_run>& runs,
                            const kernel_set* kernels, bool jumps, jump_rule rule) {
  const std::int64_t h = box.height();
  const bool first_odd = is_odd(box.s2);
  const series_kernels* const series = series_of(kernels);
  // Column s1 is admissible all the way up: one path to each of its points.
  std::vector<std::uint32_t> column(static_cast<std::size_t>(h), 1u);
  // What a jump needs, made at the first jump.
  struct jump_space {
    std::vector<std::uint32_t> even, odd, scratch;
    binomial_rows rows;
    column_block block;
    std::vector<one_plus_z_power> powers;
    explicit jump_space(std::int64_t h)
        : even(static_cast<std::size_t>(h)),
          odd(even.size()),
          scratch(2 * even.size()),
          rows(h),
          block(h),
          powers(one_plus_z_powers(h / 2)) {}
  };
  std::unique_ptr<jump_space> js;
  std::int64_t x = 0;    // the column the buffer holds, less s1
  std::int64_t low = 0;  // its lowest admissible row, less s2
  for (const column_run& run : runs) {
    if (run.last <= x) continue;  // the first run may be column 0 alone
    // Columns x + 1 .. run.last start at row t. Step into the first of them,
    // then clear the rows that no longer belong to any column.
    const std::int64_t t = run.low, right = run.last;
    column_step(column.data(), t, h, first_odd, kernels);
    std::fill(column.begin() + low, column.begin() + t, 0u);
    low = t;
    const std::int64_t more = right - (x + 1);  // further columns in this run
    const std::int64_t tall = h - low;
    const bool last = right == box.full_width() - 1;
    if (jumps && jump_pays(run_kind::columns, more, tall, last, kernels, rule)) {
      if (!js) js = std::make_unique<jump_space>(h);
      full_columns_kernel(more - 1, tall, js->rows, js->powers, js->even.data(), js->odd.data(),
                          js->scratch.data());
      std::uint32_t* c = column.data() + low;
      const std::int64_t odd_base = is_odd(low + (first_odd ? 1 : 0)) ? 1 : 0;
      js->block.load(c, tall, odd_base);
      if (last) {  // only the target's entry is wanted
        std::uint32_t target = 0;
        js->block.entries(js->even.data(), js->odd.data(), tall - 1, 1, &target, series);
        return target;
      }
      js->block.entries(js->even.data(), js->odd.data(), 0, tall, c, series);
    } else {
      column_steps(column.data(), low, h, first_odd, more, kernels);
    }
    x = right;
    if (last) break;
  }
  return column.back();
}

}  // namespace pathcount
