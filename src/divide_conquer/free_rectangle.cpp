#include "divide_conquer/free_rectangle.h"

#include <algorithm>
#include <vector>

#include "divide_conquer/binomial_powers.h"
#include "divide_conquer/composition.h"
#include "divide_conquer/power_projection.h"
#include "kernels/kernels.h"
#include "model/parity.h"
#include "series/free_paths.h"
#include "series/kernel_cache.h"
#include "series/product.h"
#include "series/short_names.h"

namespace pathcount {
namespace {

// The first n coefficients of (1 - z)^-b.
std::vector<u32> inverse_power(i64 b, i64 n, const binomial_rows& rows) {
  std::vector<u32> c(sz(n));
  rows.fill(b - 1, n, c.data());
  return c;
}

// The linear functional of the right edge, w[i] = W_(a-1-i) for i < b, W known
// mod z^a, made over W's top c = min(a, b) coefficients a - c .. a - 1 (`top`,
// c values, with room for b): reversed and padded with zeros.
void to_functional(std::vector<u32>& top, i64 b) {
  std::reverse(top.begin(), top.end());
  top.resize(sz(b), 0u);
}

// n values, with room for the functional of a rectangle of b rows.
std::vector<u32> functional_room(i64 n, i64 b) {
  std::vector<u32> w;
  w.reserve(sz(std::max(n, b)));
  w.resize(sz(n));
  return w;
}

// Where W = B N_y0 (1 - z)^-b is read from B (1 - z)^-b: W's top c coefficients
// a - c .. a - 1 need those from w_from(r) on, one further down when
// N_y0 = 1 + z.
i64 w_from(const free_rectangle& r) {
  const i64 first = r.a - std::min(r.a, r.b);
  return r.y0_odd && first > 0 ? first - 1 : first;
}

// v holds coefficients w_from(r) .. a - 1 of B (1 - z)^-b; leaves W's top c
// coefficients in v[0, c), in place: W_t = P_t + P_(t-1) when N_y0 = 1 + z.
void top_of_w(const free_rectangle& r, std::vector<u32>& v) {
  const i64 c = std::min(r.a, r.b);
  if (r.y0_odd && w_from(r) < r.a - c) {
    for (i64 i = 0; i < c; ++i) v[sz(i)] += v[sz(i + 1)];  // P_(t-1) + P_t, t = a - c + i
  } else if (r.y0_odd) {
    for (i64 i = c - 1; i >= 1; --i) v[sz(i)] += v[sz(i - 1)];  // from coefficient 0
  }
  v.resize(sz(c));
}

// The parts of a shape's kept spectra (rectangle_spectra::kernels, keyed by a,
// b, part and length): the left -> right kernels from even and from odd rows,
// (1 - z)^-b, and bottom -> top's kernel above an even and an odd bottom row.
enum kept_part : int {
  right_from_even = 0,
  right_from_odd = 1,
  inverse_power_part = 2,
  top_from_even = 3,
  top_from_odd = 4,
};

// out[0, n) += part.
void add_into(u32* out, const std::vector<u32>& part, i64 n) {
  for (i64 i = 0; i < n; ++i) out[i] += part[sz(i)];
}

// Bottom -> top's kernel: (1 + z)^d (1 - z)^-b mod z^a, d the odd rows crossed.
std::vector<u32> bottom_to_top_kernel(const free_rectangle& r, const binomial_rows& rows,
                                      const series_kernels& k) {
  const i64 y0 = r.y0_odd ? 1 : 0;
  std::vector<u32> g(sz(r.a)), scratch(sz(r.a + 31));
  full_rows_series(r.b, odd_rows(y0, y0 + r.b), r.a, rows, g.data(), scratch.data(), k);
  return g;
}

// Left -> top's numerator: H, b values, from the composition tree.
std::vector<u32> composed_sources(const free_rectangle& r, const u32* src, const series_kernels& k,
                                  i64 leaf, binomial_spectra* kept) {
  std::vector<u32> h(sz(r.b));
  composition(src, r.b, !r.y0_odd, h.data(), k, leaf, kept);
  return h;
}

// Bottom -> right from W's top c = min(a, b) coefficients (w_top, with room
// for b values): their power projection, added into right, worked out over
// w_top.
void add_projected_top(const free_rectangle& r, std::vector<u32>& w_top, u32* right,
                       const series_kernels& k, i64 leaf, binomial_spectra* kept) {
  to_functional(w_top, r.b);
  add_power_projection(w_top.data(), r.b, !r.y0_odd, right, k, leaf, kept);
}

}  // namespace

void add_bottom_to_top(const free_rectangle& r, const u32* bottom, u32* top,
                       const binomial_rows& rows, const series_kernels& k) {
  const std::vector<u32> g = bottom_to_top_kernel(r, rows, k);
  std::vector<u32> part(sz(r.a));
  multiply_truncated(bottom, g.data(), r.a, part.data(), k);
  add_into(top, part, r.a);
}

void add_left_to_top(const free_rectangle& r, const u32* src, u32* top, const binomial_rows& rows,
                     const series_kernels& k, i64 leaf, rectangle_spectra* kept) {
  const std::vector<u32> h = composed_sources(r, src, k, leaf, kept ? &kept->binomials : nullptr);
  const std::vector<u32> c = inverse_power(r.b, r.a, rows);
  std::vector<u32> part(sz(r.a));
  multiply_window(h.data(), std::min(r.a, r.b), c.data(), r.a, 0, r.a, part.data(), k);
  add_into(top, part, r.a);
}

void add_bottom_to_right(const free_rectangle& r, const u32* bottom, u32* right,
                         const binomial_rows& rows, const series_kernels& k, i64 leaf,
                         rectangle_spectra* kept) {
  // W = B N_y0 (1 - z)^-b mod z^a, wanted at its top c coefficients.
  const i64 lo = w_from(r);
  std::vector<u32> w_top = functional_room(r.a - lo, r.b);
  {  // (1 - z)^-b goes before the projection
    const std::vector<u32> inv = inverse_power(r.b, r.a, rows);
    multiply_window(bottom, r.a, inv.data(), r.a, lo, r.a - lo, w_top.data(), k);
  }
  top_of_w(r, w_top);
  add_projected_top(r, w_top, right, k, leaf, kept ? &kept->binomials : nullptr);
}

void right_edge_kernels(i64 a, i64 b, const binomial_rows& rows, u32* from_even, u32* from_odd) {
  // kappa_p(d) = [z^(a-1)] N_[p, p+d) (1 - z)^-(d+1): free paths from (0, y) to
  // (a - 1, y + d), y of parity p. With (1 + z)^m = sum_i c_i (1 - z)^(first + i)
  // (at most 32 terms) and s[r] = C(a - 1 + r, r):
  //   F(2m)      = [z^(a-1)] (1 + z)^m (1 - z)^-(2m+1)   = sum_i c_i s[2m - first - i],
  //   F0(2m + 1) = [z^(a-1)] (1 + z)^m (1 - z)^-(2m+2)   = sum_i c_i s[2m + 1 - first - i],
  //   F1(2m + 1) = [z^(a-1)] (1 + z)^(m+1) (1 - z)^-(2m+2) = 2 F0(2m + 1) - F(2m)
  // (by 1 + z = 2 - (1 - z)). Both parities cross m odd rows in 2m rows; in
  // 2m + 1 rows an even start crosses m, an odd one m + 1.
  const i64 top_m = (b - 1) / 2;
  std::vector<u32> s(sz(top_m + 33));
  rows.fill(a - 1, top_m + 33, s.data());
  one_plus_z_walk p;
  for (i64 m = 0; m <= top_m; ++m, p.next()) {
    u32 even = 0, odd0 = 0;
    for (int i = 0; i < p.terms; ++i) {
      const u32 c = p.coefficient[static_cast<std::size_t>(i)];
      const i64 r = 2 * m - p.first - i;  // in [m, m + 31]
      even += c * s[sz(r)];
      odd0 += c * s[sz(r + 1)];
    }
    from_even[2 * m] = from_odd[2 * m] = even;
    if (2 * m + 1 < b) {
      from_even[2 * m + 1] = odd0;
      from_odd[2 * m + 1] = 2 * odd0 - even;
    }
  }
}

void add_left_to_right(const free_rectangle& r, const u32* src, u32* right,
                       const binomial_rows& rows, const series_kernels& k,
                       rectangle_spectra* kept) {
  // R_j += sum over j' <= j of S_j' kappa_p(j - j'), p the parity of row y0 + j':
  // one convolution per parity.
  std::vector<u32> split[2] = {std::vector<u32>(sz(r.b)), std::vector<u32>(sz(r.b))};
  for (i64 j = 1; j <= r.b; ++j) {
    const bool odd = ((r.y0_odd ? 1 : 0) + j) % 2 != 0;
    split[odd ? 1 : 0][sz(j - 1)] = src[j - 1];
  }
  std::vector<u32> part(sz(r.b));
  // With the kernels' spectra kept by shape, both convolutions come back through
  // one inverse transform: two forward transforms and one inverse per prime.
  const int log_n = ceil_log2(2 * r.b - 1);
  if (kept && log_n <= kept->max_log && transform_pays(r.b, r.b, 0, r.b, k, 0.5)) {
    std::vector<u32> kernel[2];
    const auto make = [&](int p, spectrum& s) {
      if (kernel[0].empty()) {
        kernel[0].resize(sz(r.b));
        kernel[1].resize(sz(r.b));
        right_edge_kernels(r.a, r.b, rows, kernel[0].data(), kernel[1].data());
      }
      s.assign(kernel[p].data(), r.b, 0, log_n, spectrum::side::right, k);
    };
    spectrum* aside = kept->aside;
    const spectrum& k0 = kept->kernels.get(r.a, r.b, right_from_even, log_n, aside[0],
                                           [&](spectrum& s) { make(0, s); });
    const spectrum& k1 = kept->kernels.get(r.a, r.b, right_from_odd, log_n, aside[1],
                                           [&](spectrum& s) { make(1, s); });
    spectrum s0, s1;
    s0.assign(split[0].data(), r.b, 0, log_n, spectrum::side::left, k);
    s1.assign(split[1].data(), r.b, 0, log_n, spectrum::side::left, k);
    const spectrum* pairs[4] = {&s0, &k0, &s1, &k1};
    window_of_sum(pairs, 2, 0, r.b, part.data(), k);
    add_into(right, part, r.b);
    kept->trim_asides();
    return;
  }
  std::vector<u32> kernel[2] = {std::vector<u32>(sz(r.b)), std::vector<u32>(sz(r.b))};
  right_edge_kernels(r.a, r.b, rows, kernel[0].data(), kernel[1].data());
  for (int p = 0; p < 2; ++p) {
    multiply_truncated(split[p].data(), kernel[p].data(), r.b, part.data(), k);
    add_into(right, part, r.b);
  }
}

void add_transfers(const free_rectangle& r, const u32* bottom, const u32* src, u32* top, u32* right,
                   const binomial_rows& rows, const series_kernels& k, i64 leaf,
                   rectangle_spectra* kept) {
  const int log_n = ceil_log2(2 * r.a - 1);
  if (!kept || (!top && !right) || log_n > kept->max_log ||
      !transform_pays(r.a, r.a, 0, r.a, k, 2.0 / 3.0)) {
    if (top) {
      add_bottom_to_top(r, bottom, top, rows, k);
      if (src) add_left_to_top(r, src, top, rows, k, leaf, kept);
    }
    if (right) {
      add_bottom_to_right(r, bottom, right, rows, k, leaf, kept);
      if (src) add_left_to_right(r, src, right, rows, k, kept);
    }
    return;
  }
  // The trees run while no spectrum of this rectangle is held: the
  // composition's before them, the projection's after them.
  std::vector<u32> h;
  if (top && src) h = composed_sources(r, src, k, leaf, &kept->binomials);
  const i64 c = std::min(r.a, r.b);
  std::vector<u32> w_top;
  {
    // (1 - z)^-b and (1 + z)^d (1 - z)^-b, a terms each, kept by shape.
    spectrum* aside = kept->aside;
    const spectrum& inv =
        kept->kernels.get(r.a, r.b, inverse_power_part, log_n, aside[0], [&](spectrum& s) {
          const std::vector<u32> series = inverse_power(r.b, r.a, rows);
          s.assign(series.data(), r.a, 0, log_n, spectrum::side::right, k);
        });
    spectrum b_hat;
    b_hat.assign(bottom, r.a, 0, log_n, spectrum::side::left, k);
    if (top) {
      const int g_part = r.y0_odd ? top_from_odd : top_from_even;
      const spectrum& g = kept->kernels.get(r.a, r.b, g_part, log_n, aside[1], [&](spectrum& s) {
        const std::vector<u32> series = bottom_to_top_kernel(r, rows, k);
        s.assign(series.data(), r.a, 0, log_n, spectrum::side::right, k);
      });
      spectrum h_hat;
      if (src) {
        h_hat.assign(h.data(), c, 0, log_n, spectrum::side::left, k);
        std::vector<u32>().swap(h);
      }
      const spectrum* pairs[4] = {&b_hat, &g, &h_hat, &inv};
      std::vector<u32> part(sz(r.a));
      window_of_sum(pairs, src ? 2 : 1, 0, r.a, part.data(), k);
      add_into(top, part, r.a);
    }
    if (right) {
      // W = B N_y0 (1 - z)^-b at its top c coefficients, from B (1 - z)^-b.
      const i64 lo = w_from(r);
      w_top = functional_room(r.a - lo, r.b);
      const spectrum* pair[2] = {&b_hat, &inv};
      window_of_sum(pair, 1, lo, r.a - lo, w_top.data(), k);
      top_of_w(r, w_top);
    }
    kept->trim_asides();
  }
  if (right) {
    add_projected_top(r, w_top, right, k, leaf, &kept->binomials);
    if (src) add_left_to_right(r, src, right, rows, k, kept);
  }
}

void sweep_free_rectangle(const free_rectangle& r, const u32* bottom, const u32* src, u32* top,
                          u32* right) {
  std::vector<u32> row(sz(r.a), 0u);
  if (bottom) std::copy(bottom, bottom + r.a, row.begin());
  for (i64 j = 1; j <= r.b; ++j) {
    const bool diagonal = ((r.y0_odd ? 1 : 0) + j - 1) % 2 != 0;  // the row below is odd
    const u32 old = row[0];
    row[0] = old + (src ? src[j - 1] : 0u);
    row_step_from(row.data(), 1, r.a, row[0], old, diagonal);
    if (right) right[j - 1] = row[sz(r.a - 1)];
  }
  if (top) std::copy(row.begin(), row.end(), top);
}

}  // namespace pathcount
