// The projection of g's powers: the powers one at a time, and the halving steps
// (series/project_powers.h), each step's two products on one transform of Q
// where the transform pays (even_parts_by_reflection, series/product.h).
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

// Packs s at z^(a + b S) into z (zeros between the rows), negating odd powers of
// x when `negate_odd`: the packed length (s.ys - 1) S + s.xs.
void pack(const bivariate& s, i64 stride, bool negate_odd, std::vector<u32>& z) {
  const i64 len = (s.ys - 1) * stride + s.xs;
  z.assign(sz(len), 0u);
  for (i64 b = 0; b < s.ys; ++b) {
    const u32* row = s.c.data() + b * s.xs;
    u32* dst = z.data() + b * stride;
    for (i64 a = 0; a < s.xs; ++a) dst[a] = negate_odd && (a & 1) != 0 ? 0u - row[a] : row[a];
  }
}

// The rows of a packed product: row b of y from z[b row_stride + offset], its
// terms `step` apart, xs of them in each of ys rows.
void unpack(const u32* z, i64 row_stride, i64 offset, i64 step, i64 xs, i64 ys, bivariate& s) {
  s.xs = xs;
  s.ys = ys;
  s.c.resize(sz(xs * ys));
  for (i64 b = 0; b < ys; ++b) {
    const u32* src = z + b * row_stride + offset;
    u32* row = s.c.data() + b * xs;
    for (i64 i = 0; i < xs; ++i) row[i] = src[step * i];
  }
}

class halving_steps {
 public:
  explicit halving_steps(const series_kernels& k) : k_(k) {}

  // One step: P <- the parity-of-(xs - 1) part of P Q(-x, y), Q <- Q Q(-x, y)'s
  // even part, both in x^2 and to xs' = ceil(xs / 2) terms, y below `powers`.
  void step(bivariate& p, bivariate& q, i64 powers) {
    const i64 xs = p.xs, half = (xs + 1) / 2, parity = (xs - 1) & 1;
    const i64 stride = 2 * xs;  // above both products' degree in x, 2 xs - 2; even
    const i64 vy = std::min(2 * q.ys - 1, powers), uy = std::min(p.ys + q.ys - 1, powers);
    pack(q, stride, false, plus_);
    pack(p, stride, false, num_);
    // Q is the longer (p.ys <= q.ys): its product's length decides.
    const i64 nq = static_cast<i64>(plus_.size()), np = static_cast<i64>(num_.size());
    const int log_n = reflection_log(nq);
    // Packed, z^(2t) is x^(2i) y^b for t = i + b xs (the stride is even), and the
    // odd part of P Q(-x, y) the even part of z P Q(-x, y).
    const i64 v_count = (vy - 1) * xs + half, u_count = (uy - 1) * xs + parity + half;
    if (log_n <= transform_memory_log && transform_pays(nq, nq, 0, 2 * v_count, k_, 0.5)) {
      v_.resize(sz(v_count));
      u_.resize(sz(u_count));
      even_parts_by_reflection(plus_.data(), nq, num_.data(), np, parity, v_count, v_.data(),
                               u_count, u_.data(), k_);
      unpack(v_.data(), xs, 0, 1, half, vy, q);
      unpack(u_.data(), xs, parity, 1, half, uy, p);
      return;
    }
    pack(q, stride, true, minus_);
    v_.resize(sz(2 * v_count));
    u_.resize(sz(2 * u_count));
    multiply_window(plus_.data(), nq, minus_.data(), nq, 0, 2 * v_count, v_.data(), k_);
    multiply_window(num_.data(), np, minus_.data(), nq, 0, 2 * u_count, u_.data(), k_);
    unpack(v_.data(), stride, 0, 2, half, vy, q);
    unpack(u_.data(), stride, parity, 2, half, uy, p);
  }

 private:
  const series_kernels& k_;
  std::vector<u32> minus_, plus_, num_, v_, u_;
};

// The first step on its own where the transform pays: with Q = 1 - y g, Q Q(-x, y)
// is 1 - y (g(x) + g(-x)) + y^2 g(x) g(-x) and P Q(-x, y) is P - y P g(-x), one
// reflection of g and P of n terms each (a transform of 2n where the packed
// product takes 6n). Whether it was made.
bool first_step(bivariate& p, bivariate& q, const u32* g, i64 powers, const series_kernels& k) {
  const i64 xs = p.xs, half = (xs + 1) / 2, parity = (xs - 1) & 1;
  if (xs < 2 || powers < 2 || reflection_log(xs) > transform_memory_log ||
      !transform_pays(xs, xs, 0, 2 * half, k, 0.5)) {
    return false;
  }
  std::vector<u32> gg(sz(half)), pg(sz(parity + half));
  even_parts_by_reflection(g, xs, p.c.data(), xs, parity, half, gg.data(), parity + half, pg.data(),
                           k);
  const i64 vy = std::min<i64>(3, powers);
  bivariate v{half, vy, std::vector<u32>(sz(half * vy), 0u)};
  v.c[0] = 1;
  for (i64 i = 0; i < half; ++i) v.c[sz(half + i)] = 0u - 2u * g[2 * i];
  if (vy == 3) std::copy(gg.begin(), gg.end(), v.c.begin() + 2 * half);
  bivariate u{half, 2, std::vector<u32>(sz(2 * half))};
  for (i64 i = 0; i < half; ++i) {
    u.c[sz(i)] = p.c[sz(parity + 2 * i)];
    u.c[sz(half + i)] = 0u - pg[sz(parity + i)];
  }
  p = std::move(u);
  q = std::move(v);
  return true;
}

void halving(const u32* w, const u32* g, i64 n, i64 powers, u32* out, const series_kernels& k) {
  bivariate p{n, 1, std::vector<u32>(w, w + n)};
  std::reverse(p.c.begin(), p.c.end());
  bivariate q{n, std::min<i64>(2, powers), std::vector<u32>(sz(2 * n), 0u)};
  q.c[0] = 1;
  for (i64 a = 0; a < n; ++a) q.c[sz(n + a)] = 0u - g[a];
  q.c.resize(sz(q.xs * q.ys));
  {
    halving_steps steps(k);
    if (p.xs > 1 && !first_step(p, q, g, powers, k)) steps.step(p, q, powers);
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
                       const series_kernels& k) {
  assert(n >= 0 && m >= 0 && (n == 0 || g[0] == 0));
  // g^j has no term below x^j: the powers from n on project to 0.
  const i64 powers = std::min(n, m);
  std::fill(out + powers, out + m, 0u);
  if (powers == 0) return;
  if (method == projection_method::plain) {
    plain(w, g, n, powers, out, k);
  } else {
    halving(w, g, n, powers, out, k);
  }
}

void project_powers(const u32* w, const u32* g, i64 n, i64 m, u32* out, const series_kernels& k) {
  const bool few =
      std::min(n, m) < project_powers_plain_below || n <= project_powers_plain_to_terms;
  project_powers_by(few ? projection_method::plain : projection_method::halving, w, g, n, m, out,
                    k);
}

}  // namespace pathcount
