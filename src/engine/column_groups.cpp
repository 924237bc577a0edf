#include "engine/column_groups.h"

#include <algorithm>
#include <vector>

#include "engine/run_groups.h"
#include "engine/stepping.h"
#include "kernels/tuning.h"
#include "model/parity.h"
#include "series/binomial.h"
#include "series/free_paths.h"
#include "series/kernel_cache.h"
#include "series/product.h"

namespace pathcount {
namespace {

// The turned box's runs: the box's column runs from the right, each a run of
// turned rows as wide as its columns are tall.
std::vector<group_run> turned_runs(const staircase& box, const std::vector<column_run>& runs) {
  const std::int64_t w = box.full_width(), h = box.height();
  std::vector<group_run> g;
  g.reserve(runs.size());
  for (auto c = runs.rbegin(); c != runs.rend(); ++c) {
    const std::int64_t first = w - 1 - c->last, last = w - 1 - c->first;
    g.push_back({first, last, h - c->low, g.empty() ? first : first - 1, 0});
  }
  return g;
}

// The closed forms of the turned box: the Op of t turned rows takes the kernel
// by the parity of the box row that each output point stands for (the row the
// box path starts from), so a window is one dot product per point, and a whole
// row two products, one kept at each parity.
class turned_ops {
 public:
  turned_ops(std::int64_t h, std::int64_t e2, const series_kernels& series)
      : rows_(h + 64),
        table_(h / 2 + 2),
        cache_(h, 2, kernel_cache_budget),
        part_{std::vector<std::uint32_t>(static_cast<std::size_t>(h)),
              std::vector<std::uint32_t>(static_cast<std::size_t>(h))},
        scratch_(2 * static_cast<std::size_t>(h) + 70),
        e2_(e2),
        series_(&series) {}

  void run(const group_run& r, std::int64_t n) { make(r.transitions(), n); }
  void stretch(std::int64_t t, std::int64_t, std::int64_t n) { make(t, n); }
  void apply_run(std::uint32_t* v, std::int64_t n, std::int64_t offset) {
    apply(v, n, offset, 0, n, v);
  }
  void apply_stretch(const std::uint32_t* a, std::int64_t na, std::int64_t first,
                     std::int64_t count, std::uint32_t* out) {
    apply(a, na, 0, first, count, out);
  }

 private:
  // Both parities' kernels of t transitions, kept when t recurs.
  void make(std::int64_t t, std::int64_t n) {
    const std::uint32_t* const* k =
        cache_.get(t, 0, n, [&](std::int64_t length, std::uint32_t* const* out) {
          entering_columns_kernel(t, length, rows_, table_, out[0], out[1], scratch_.data(),
                                  *series_);
        });
    kernel_[0] = k[0];
    kernel_[1] = k[1];
    n_ = n;
  }

  // out = points first .. first + count - 1 of the Op of a, a's point 0 standing
  // at point `offset` of the turned row: both parities' products, each point
  // taking the one its box row asks for. out may be a when first is 0.
  void apply(const std::uint32_t* a, std::int64_t na, std::int64_t offset, std::int64_t first,
             std::int64_t count, std::uint32_t* out) {
    const auto parity = [&](std::int64_t p) { return is_odd(e2_ - offset - p) ? 1 : 0; };
    for (std::size_t b = 0; b < 2; ++b)
      multiply_window(a, na, kernel_[b], n_, first, count, part_[b].data(), *series_);
    for (std::int64_t j = 0; j < count; ++j)
      out[j] = part_[static_cast<std::size_t>(parity(first + j))][static_cast<std::size_t>(j)];
  }

  binomial_rows rows_;
  one_plus_z_table table_;
  kernel_cache cache_;
  const std::uint32_t* kernel_[2] = {nullptr, nullptr};
  std::vector<std::uint32_t> part_[2], scratch_;
  std::int64_t e2_, n_ = 0;
  const series_kernels* series_;
};

}  // namespace

std::uint32_t count_columns_grouped(const staircase& box, const std::vector<column_run>& runs,
                                    const kernel_set& kernels, const grouping& how) {
  const std::vector<group_run> g = turned_runs(box, runs);
  const std::int64_t h = box.height();
  // The turned start row: one path from each point of column e1 up to the target.
  // A pass reads and writes up to pass_rows points past the widest row.
  std::vector<std::uint32_t> row(static_cast<std::size_t>(h + max_pass_rows), 0u);
  std::fill_n(row.begin(), g.front().width, 1u);
  turned_ops ops(h, box.e2, *kernels.series);
  const auto worth = [&](std::size_t k, bool alone) {
    return jump_pays(g[k].transitions(), alone && k + 1 < g.size(), kernels, how.rule, true);
  };
  // A diagonal enters point i when row e2 - i + 1 of the box is odd; for even i
  // that is when e2 is odd.
  const row_kind turned = turned_rows(is_odd(box.e2));
  const auto step = [&](std::int64_t from, std::int64_t to) {
    auto run = std::partition_point(g.begin(), g.end(),
                                    [from](const group_run& r) { return r.last < from + 1; });
    const auto width = [&](std::int64_t y) {
      while (run->last < y) ++run;
      while (run->first > y) --run;
      return run->width;
    };
    step_rows(row.data(), from, to, width, kernels, turned);
  };
  return count_by_groups(row.data(), g, how.max_runs, how.max_band, ops, worth, step);
}

}  // namespace pathcount
