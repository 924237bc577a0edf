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
// box path starts from): point p takes K_b, b = pi(p) the parity of row e2 - p,
// out_p = sum over i of a[i] K_(pi(p))[p - i]. With i = 2v + r, p - i keeps the
// parity of p - r, so out_p = sum over r and v of a_r[v] Q_r[p - r - 2v], a_r[v] =
// a[2v + r] and Q_r[m] = K_(pi(m + r))[m]: two windows, each of every point of
// the window, of half of a against one interleaved kernel read every other term
// (series_kernels::window_dots_by_two): half the work of both kernels' windows.
// The interleaved kernels are kept (by t, when t recurs), the row a group starts
// from is split once per group, and a whole row after a group is two sums of
// products brought back from the transform domain at once.
class turned_ops {
 public:
  turned_ops(std::int64_t h, std::int64_t e2, const series_kernels& series)
      : rows_(h + 64),
        table_(h / 2 + 2),
        cache_(h, 2, kernel_cache_budget),
        whole_{std::vector<std::uint32_t>(static_cast<std::size_t>(h)),
               std::vector<std::uint32_t>(static_cast<std::size_t>(h))},
        window_(static_cast<std::size_t>(h / 2 + 2)),
        scratch_(2 * static_cast<std::size_t>(h) + 70),
        h_(h),
        e2_(e2),
        series_(&series) {
    for (auto* s : {&group_a_, &run_a_})
      for (auto& v : *s) v.resize(static_cast<std::size_t>(h / 2 + 1));
    for (auto& v : split_k_) v.resize(static_cast<std::size_t>(h / 2 + 1));
  }

  void begin(const std::uint32_t* a, std::int64_t na) { split(a, na, group_a_, group_n_); }
  void run(const group_run& r, std::int64_t n) { make(r.transitions(), n); }
  void stretch(std::int64_t t, std::int64_t, std::int64_t n) { make(t, n); }
  void apply_run(std::uint32_t* v, std::int64_t n, std::int64_t offset) {
    split(v, n, run_a_, run_n_);
    apply(run_a_, run_n_, offset, 0, n, v);
  }
  void apply_stretch(const std::uint32_t*, std::int64_t, std::int64_t first, std::int64_t count,
                     std::uint32_t* out) {
    // A whole row after a wide enough group goes by sums of products.
    if (first == 0 && count >= tuning::turned_whole_window) {
      apply_whole(count, out);
      return;
    }
    apply(group_a_, group_n_, 0, first, count, out);
  }

 private:
  using halves = std::vector<std::uint32_t>[2];

  // half[r][v] = a[2v + r]; n[r] their lengths.
  static void split(const std::uint32_t* a, std::int64_t na, halves& half, std::int64_t* n) {
    for (int r = 0; r < 2; ++r) {
      n[r] = (na - r + 1) / 2;
      for (std::int64_t v = 0; v < n[r]; ++v) half[r][static_cast<std::size_t>(v)] = a[2 * v + r];
    }
  }

  // The parity of the box row that point p of the turned row stands for, a's
  // point 0 standing at point 0.
  int pi(std::int64_t p) const { return is_odd(e2_ - p) ? 1 : 0; }

  // Both parities' kernels of t transitions, interleaved: Q_r[m] = K_(pi(m + r))[m].
  void make(std::int64_t t, std::int64_t n) {
    const std::uint32_t* const* q =
        cache_.get(t, 0, n, [&](std::int64_t length, std::uint32_t* const* out) {
          entering_columns_kernel(t, length, rows_, table_, whole_[0].data(), whole_[1].data(),
                                  scratch_.data(), *series_);
          // pi alternates along the row: even m take one kernel, odd m the other.
          for (int r = 0; r < 2; ++r) {
            const std::uint32_t* even = whole_[static_cast<std::size_t>(pi(r))].data();
            const std::uint32_t* odd = whole_[static_cast<std::size_t>(pi(r + 1))].data();
            std::uint32_t* q = out[r];
            for (std::int64_t m = 0; m + 1 < length; m += 2) {
              q[m] = even[m];
              q[m + 1] = odd[m + 1];
            }
            if (length % 2 != 0) q[length - 1] = even[length - 1];
          }
        });
    q_[0] = q[0];
    q_[1] = q[1];
    n_ = n;
    t_ = t;
  }

  // out[j] += sum over v of a[v] q[m0 + j - 2v], the v with 0 <= v < na and
  // 0 <= m0 + j - 2v < nq, for 0 <= j < count: one window read every other term
  // for the v that meet every j, the rest one term at a time (at most count / 2
  // of them per point).
  void every_other(const std::uint32_t* a, std::int64_t na, const std::uint32_t* q, std::int64_t nq,
                   std::int64_t m0, std::int64_t count, std::uint32_t* out) {
    const auto floor_half = [](std::int64_t x) { return x >= 0 ? x / 2 : -((1 - x) / 2); };
    const auto lowest = [&](std::int64_t j) {  // the first v with m0 + j - 2v < nq
      return std::max<std::int64_t>(0, floor_half(m0 + j - nq) + 1);
    };
    const auto highest = [&](std::int64_t j) {  // the last v with m0 + j - 2v >= 0
      return std::min<std::int64_t>(na - 1, floor_half(m0 + j));
    };
    const std::int64_t lo = count > 0 ? lowest(count - 1) : 0, hi = highest(0);
    const bool common = count > 0 && lo <= hi;
    if (common) series_->window_dots_by_two(a + lo, hi - lo + 1, q + (m0 - 2 * hi), count, out);
    for (std::int64_t j = 0; j < count; ++j) {
      const std::int64_t from = lowest(j), to = highest(j);
      std::uint32_t sum = 0;
      for (std::int64_t v = from; v <= to; ++v) {
        if (common && v == lo)
          v = hi;  // those went by the window
        else
          sum += a[v] * q[m0 + j - 2 * v];
      }
      out[j] += sum;
    }
  }

  // out = points first .. first + count - 1 of the Op of a (given split), a's
  // point 0 standing at point `offset` of the turned row (which turns pi by the
  // parity of offset). out may be the original a. A window that most of a
  // meets whole (the cut parts of groups) goes by every_other; a row or a long
  // window (most terms at its edges) by products of the half-length kernels.
  void apply(const halves& a, const std::int64_t* na, std::int64_t offset, std::int64_t first,
             std::int64_t count, std::uint32_t* out) {
    const int flip = is_odd(offset) ? 1 : 0;
    // The terms of a_0 that meet every point: v with first + count - 1 - 2v < n_, 2v <= first.
    const std::int64_t meet =
        std::min(na[0] - 1, first / 2) - std::max<std::int64_t>(0, (first + count - n_) / 2) + 1;
    if (2 * meet < count) {
      by_halves(a, na, flip, first, count, out);
      return;
    }
    std::fill(out, out + count, 0u);
    for (int r = 0; r < 2; ++r) {
      if (na[r] == 0) continue;
      every_other(a[r].data(), na[r], q_[r ^ flip], n_, first - r, count, out);
    }
  }

  // K_(b, c)[m] = K_b[2m + c] for the first `terms` m: from Q_0 where
  // pi(2m + c) = b, else from Q_1. Returns how many there are.
  std::int64_t split_kernel(int b, int c, std::int64_t terms) {
    std::vector<std::uint32_t>& k = split_k_[2 * b + c];
    terms = std::min((n_ - c + 1) / 2, terms);
    for (std::int64_t m = 0; m < terms; ++m) {
      const std::int64_t i = 2 * m + c;
      k[static_cast<std::size_t>(m)] = q_[pi(i) == b ? 0 : 1][i];
    }
    return terms;
  }

  // The same points by products of half-length series: the points p0 + 2u of
  // one parity take K_b, b = pi(p0) (turned by `flip`), and are for each r the
  // window of a_r * K_(b, c) from f on, p0 - r = 2f + c.
  void by_halves(const halves& a, const std::int64_t* na, int flip, std::int64_t first,
                 std::int64_t count, std::uint32_t* out) {
    std::int64_t terms[4];
    for (int b = 0; b < 2; ++b)
      for (int c = 0; c < 2; ++c) terms[2 * b + c] = split_kernel(b, c, n_);
    std::fill(out, out + count, 0u);
    for (std::int64_t j0 = 0; j0 < std::min<std::int64_t>(count, 2); ++j0) {
      const std::int64_t p0 = first + j0, points = (count - j0 + 1) / 2;
      const int b = pi(p0) ^ flip;
      for (int r = 0; r < 2; ++r) {
        if (na[r] == 0) continue;
        const std::int64_t q = p0 - r, f = q >= 0 ? q / 2 : -1, c = q - 2 * f;
        const std::vector<std::uint32_t>& k = split_k_[static_cast<std::size_t>(2 * b + c)];
        std::uint32_t* w = window_.data();
        if (f >= 0) {
          multiply_window(a[r].data(), na[r], k.data(), terms[2 * b + c], f, points, w, *series_);
        } else {  // point p0 = 0 has no term of odd index
          w[0] = 0;
          multiply_window(a[r].data(), na[r], k.data(), terms[2 * b + c], 0, points - 1, w + 1,
                          *series_);
        }
        for (std::int64_t u = 0; u < points; ++u) out[j0 + 2 * u] += w[u];
      }
    }
  }

  // The whole row after a group, points 0 .. count - 1, from the group's row:
  // the even points are a_0 * K_(b, 0) + a_1 * z K_(b, 1) (b the parity of point
  // 0, K_(b, c)[m] = K_b[2m + c]), the odd ones a_0 * K_(b', 1) + a_1 * K_(b', 0),
  // each sum brought back from the transform domain at once. The shift rides on
  // the kernel, whose transforms are kept by t, so that a group transforms its
  // row's two halves only.
  void apply_whole(std::int64_t count, std::uint32_t* out) {
    const std::int64_t points[2] = {(count + 1) / 2, count / 2};
    // Left factors of at most half the length, right ones cut there: no wrap.
    const int log_n = ceil_log2(std::max(group_n_[0] + 1, points[0])) + 1;
    const std::int64_t half = std::int64_t{1} << (log_n - 1);
    const std::int64_t n = std::min(h_, 2 * half);
    make(t_, n);
    spectrum left[2];  // a_0, a_1
    left[0].assign(group_a_[0].data(), group_n_[0], 0, log_n, spectrum::side::left, *series_);
    left[1].assign(group_a_[1].data(), group_n_[1], 0, log_n, spectrum::side::left, *series_);
    for (int j0 = 0; j0 < 2; ++j0) {
      const int b = pi(j0);
      // (left, kernel part, the kernel's shift) per pair; a_1 has no terms when
      // the row is one point.
      const int use[2][4] = {{0, b, j0, 0}, {1, b, 1 - j0, j0 == 0 ? 1 : 0}};
      const spectrum* pairs[4];
      int n_pairs = 0;
      for (const auto& u : use) {
        const int l = u[0], kb = u[1], kc = u[2], shift = u[3];
        if (left[l].nonzero() == 0) continue;
        pairs[2 * n_pairs] = &left[l];
        pairs[2 * n_pairs + 1] =
            &spectra_.get(t_, 0, 2 * kb + kc + 4 * shift, log_n, aside_[n_pairs], [&](spectrum& s) {
              const std::int64_t terms = split_kernel(kb, kc, half);
              s.assign(split_k_[2 * kb + kc].data(), terms, shift, log_n, spectrum::side::right,
                       *series_);
            });
        ++n_pairs;
      }
      std::uint32_t* w = window_.data();
      window_of_sum(pairs, n_pairs, 0, points[j0], w, *series_);
      for (std::int64_t u = 0; u < points[j0]; ++u) out[j0 + 2 * u] = w[u];
    }
  }

  binomial_rows rows_;
  one_plus_z_table table_;
  kernel_cache cache_;
  const std::uint32_t* q_[2] = {nullptr, nullptr};
  std::vector<std::uint32_t> whole_[2], window_, scratch_, split_k_[4];
  halves group_a_, run_a_;
  std::int64_t group_n_[2] = {0, 0}, run_n_[2] = {0, 0};
  kept_spectra spectra_{spectra_budget};
  spectrum aside_[2];
  std::int64_t n_ = 0, t_ = 0, h_, e2_;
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
    return jump_pays(g[k].transitions(), g[k].width, alone && k + 1 < g.size(), kernels, how.rule,
                     true);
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
