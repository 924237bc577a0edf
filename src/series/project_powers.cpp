// The projection of g's powers: the powers one at a time, and the halving steps
// (series/project_powers.h), each step's two products (T T(-x, y) and
// P T(-x, y), with Q = 1 + y T) on one transform of T where the transform pays
// (even_parts_by_reflection, series/product.h), by multiply_window below.
#include "series/project_powers.h"

#include <algorithm>
#include <cassert>
#include <utility>
#include <vector>

#include "series/product.h"
#include "series/series_inverse.h"
#include "series/short_names.h"
#include "series/transform_limits.h"

namespace pathcount {
namespace {

// g^j = x^j h_j (g[0] = 0), h_j = h_(j-1) (g / x): only h_j's first n - j
// terms meet w, so each power is one truncated product a term shorter.
void plain(const u32* w, const u32* g, i64 n, i64 powers, u32* out, const series_kernels& k) {
  std::vector<u32> h(sz(n), 0u), next(sz(n));
  h[0] = 1;
  out[0] = w[0];
  for (i64 j = 1; j < powers; ++j) {
    const i64 len = n - j;
    multiply_window(h.data(), len, g + 1, len, 0, len, next.data(), k);
    std::swap(h, next);
    u32 dot = 0;
    for (i64 i = 0; i < len; ++i) dot += w[j + i] * h[sz(i)];
    out[j] = dot;
  }
}

// A series in x and y held by rows of y: coefficient x^a y^b at [b * xs + a],
// a < xs, b < ys.
struct bivariate {
  i64 xs = 0, ys = 0;
  std::vector<u32> c;
};

// Packs `count` rows of xs terms (row b at rows[b xs]) at z^(a + b stride) into
// z, zeros between them: (count - 1) stride + xs terms.
void pack(const u32* rows, i64 xs, i64 count, i64 stride, std::vector<u32>& z) {
  z.assign(sz((count - 1) * stride + xs), 0u);
  for (i64 b = 0; b < count; ++b)
    std::copy(rows + b * xs, rows + (b + 1) * xs, z.data() + b * stride);
}

// Adds src's rows to dst's from row `first_row` on: dst row first_row + b gets
// src[b xs + offset + i] at i (xs the packed rows' spacing), `rows` of them.
void add_rows(const u32* src, i64 xs, i64 offset, i64 rows, bivariate& dst, i64 first_row) {
  for (i64 b = 0; b < rows; ++b) {
    const u32* from = src + b * xs + offset;
    u32* to = dst.c.data() + (first_row + b) * dst.xs;
    for (i64 i = 0; i < dst.xs; ++i) to[i] += from[i];
  }
}

// Q(x, 0) = 1 at every step (1 at the start, and 1 * 1 after): Q = 1 + y T, and
//   Q Q(-x, y) = 1 + y (T(x) + T(-x)) + y^2 T(x) T(-x),
//   P Q(-x, y) = P + y P T(-x),
// so the products are T T(-x) and P T(-x), a row of y shorter than with Q (the
// first step's T = -g is one row: a transform of 2n, not of 6n).
class halving_steps {
 public:
  halving_steps(const series_kernels& k, int reflection_limit)
      : k_(k), reflection_limit_(reflection_limit) {}

  // One step: P <- the parity-of-(xs - 1) part of P Q(-x, y), Q <- Q Q(-x, y)'s
  // even part, both in x^2 and to xs' = ceil(xs / 2) terms, y below `powers`.
  void step(bivariate& p, bivariate& q, i64 powers) {
    const i64 xs = p.xs, half = (xs + 1) / 2, parity = (xs - 1) & 1;
    const i64 vy = std::min(2 * q.ys - 1, powers), uy = std::min(p.ys + q.ys - 1, powers);
    bivariate v{half, vy, std::vector<u32>(sz(half * vy), 0u)};
    bivariate u{half, uy, std::vector<u32>(sz(half * uy), 0u)};
    // The terms without products: 1, T's even part twice, P's part of the parity.
    v.c[0] = 1;
    for (i64 r = 1; r < std::min(vy, q.ys); ++r) {
      for (i64 i = 0; i < half; ++i) v.c[sz(r * half + i)] = 2u * q.c[sz(r * xs + 2 * i)];
    }
    for (i64 r = 0; r < std::min(uy, p.ys); ++r) {
      for (i64 i = 0; i < half; ++i) u.c[sz(r * half + i)] = p.c[sz(r * xs + parity + 2 * i)];
    }
    // Rows of the products: T T(-x) from row 2 of V on, P T(-x) from row 1 of U on
    // (P's rows below uy - 1 alone meet them).
    const i64 self_rows = std::max<i64>(vy - 2, 0), other_rows = std::max<i64>(uy - 1, 0);
    if (q.ys > 1 && (self_rows > 0 || other_rows > 0)) {
      products(p, q, std::max<i64>(std::min(p.ys, uy - 1), 1), self_rows, other_rows);
      add_rows(self_.data(), xs, 0, self_rows, v, 2);
      add_rows(other_.data(), xs, parity, other_rows, u, 1);
    }
    p = std::move(u);
    q = std::move(v);
  }

 private:
  // self_ and other_: the even parts of T(z) T(-z) and z^parity P(z) T(-z), T and
  // P packed at z^(a + 2 xs b) (the stride even, so T(-x, y) packed is T(-z)):
  // x^(2i) y^b at t = i + b xs, enough of them for the rows asked for.
  void products(const bivariate& p, const bivariate& q, i64 p_rows, i64 self_rows, i64 other_rows) {
    const i64 xs = p.xs, half = (xs + 1) / 2, parity = (xs - 1) & 1, stride = 2 * xs;
    pack(q.c.data() + xs, xs, q.ys - 1, stride, t_);
    pack(p.c.data(), xs, p_rows, stride, num_);
    const i64 nt = static_cast<i64>(t_.size()), np = static_cast<i64>(num_.size());
    const i64 self_count = self_rows > 0 ? (self_rows - 1) * xs + half : 0;
    const i64 other_count = other_rows > 0 ? (other_rows - 1) * xs + parity + half : 0;
    self_.resize(sz(self_count));
    other_.resize(sz(other_count));
    if (reflection_log(nt) <= reflection_limit_ &&
        transform_pays(nt, nt, 0, 2 * std::max(self_count, other_count), k_, 0.5)) {
      even_parts_by_reflection(t_.data(), nt, num_.data(), np, parity, self_count, self_.data(),
                               other_count, other_.data(), k_);
      return;
    }
    minus_ = t_;
    for (i64 i = 1; i < nt; i += 2) minus_[sz(i)] = 0u - minus_[sz(i)];
    full_.resize(sz(2 * std::max(self_count, other_count)));
    multiply_window(t_.data(), nt, minus_.data(), nt, 0, 2 * self_count, full_.data(), k_);
    for (i64 t = 0; t < self_count; ++t) self_[sz(t)] = full_[sz(2 * t)];
    // [z^(2t)] z^parity P T(-z) is [z^(2t - parity)] P T(-z).
    multiply_window(num_.data(), np, minus_.data(), nt, 0, 2 * other_count, full_.data(), k_);
    for (i64 t = 0; t < other_count; ++t) {
      other_[sz(t)] = 2 * t - parity >= 0 ? full_[sz(2 * t - parity)] : 0u;
    }
  }

  const series_kernels& k_;
  int reflection_limit_;
  std::vector<u32> t_, num_, minus_, full_, self_, other_;
};

void halving(const u32* w, const u32* g, i64 n, i64 powers, u32* out, const series_kernels& k,
             int reflection_limit) {
  bivariate p{n, 1, std::vector<u32>(w, w + n)};
  std::reverse(p.c.begin(), p.c.end());
  bivariate q{n, std::min<i64>(2, powers), std::vector<u32>(sz(2 * n), 0u)};
  q.c[0] = 1;
  for (i64 a = 0; a < n; ++a) q.c[sz(n + a)] = 0u - g[a];
  q.c.resize(sz(q.xs * q.ys));
  {
    halving_steps steps(k, reflection_limit);
    while (p.xs > 1) steps.step(p, q, powers);
  }
  // P(0, y) / Q(0, y) mod y^powers.
  p.c.resize(sz(powers), 0u);
  q.c.resize(sz(powers), 0u);
  std::vector<u32> inverse(sz(powers));
  inverse_series(q.c.data(), powers, inverse.data(), k);
  multiply_truncated(p.c.data(), inverse.data(), powers, out, k);
}

}  // namespace

void project_powers_by(projection_method method, const u32* w, const u32* g, i64 n, i64 m, u32* out,
                       const series_kernels& k, int reflection_limit) {
  assert(n >= 0 && m >= 0 && (n == 0 || g[0] == 0));
  assert(reflection_limit >= 1 && reflection_limit <= transform_memory_log);
  // g^j has no term below x^j: the powers from n on project to 0.
  const i64 powers = std::min(n, m);
  std::fill(out + powers, out + m, 0u);
  if (powers == 0) return;
  if (method == projection_method::plain) {
    plain(w, g, n, powers, out, k);
  } else {
    halving(w, g, n, powers, out, k, reflection_limit);
  }
}

void project_powers(const u32* w, const u32* g, i64 n, i64 m, u32* out, const series_kernels& k) {
  const bool few =
      std::min(n, m) < project_powers_plain_below || n <= project_powers_plain_to_terms;
  project_powers_by(few ? projection_method::plain : projection_method::halving, w, g, n, m, out,
                    k);
}

}  // namespace pathcount
