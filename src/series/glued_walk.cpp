// The series of the glue: the first passage F by Newton's steps on w, the b-th
// root of v = (1 + F) / (1 - F)^2 for a period R = 2h / b of b columns (b = 1
// for a period of one; b odd, so that roots of order b exist modulo 2^32). Then
// F = t w^h, and v = (1 + F) / (1 - F)^2 is one equation in w with two powers
// of w in it; every other series is (1 + F)^o (1 - F)^e = w^(b o) (1 - F)^(e +
// 2o), with w^a = P^q w^(a - q h), P = F / t.
#include "series/glued_walk.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <utility>
#include <vector>

#include "control/stop.h"
#include "series/binomial.h"
#include "series/product.h"
#include "series/project_powers.h"
#include "series/repeating_blocks.h"
#include "series/series_inverse.h"
#include "series/short_names.h"

namespace pathcount {

namespace {

using series = std::vector<u32>;

class series_ops {
 public:
  explicit series_ops(const series_kernels& k) : k_(k) {}

  // x y mod z^n, x and y of at least n terms.
  series times(const series& x, const series& y, i64 n) const {
    series out(sz(n));
    multiply_truncated(x.data(), y.data(), n, out.data(), k_);
    return out;
  }

  // x^e mod z^n, x of at least n terms.
  series power(const series& x, std::uint64_t e, i64 n) const {
    series result(sz(n), 0u), base(x.begin(), x.begin() + n);
    result[0] = 1;
    bool one = true;  // result is still 1
    for (; e != 0; e >>= 1) {
      if ((e & 1) != 0) {
        result = one ? base : times(result, base, n);
        one = false;
      }
      if (e > 1) base = times(base, base, n);
      poll_stop();
    }
    return result;
  }

  // 1 / x mod z^n, x[0] odd.
  series inverse(const series& x, i64 n) const {
    series out(sz(n));
    inverse_series(x.data(), n, out.data(), k_);
    return out;
  }

  // The b-th root of x mod z^n with constant term 1, x[0] = 1 and b odd (so
  // that b and every y^(b-1) are units): Newton's steps y -= (y^b - x) / (b
  // y^(b-1)), each doubling the terms that are right.
  series root(const series& x, i64 b, i64 n) const {
    assert(x[0] == 1 && b >= 1 && b % 2 == 1);
    const u32 over_b = inverse_odd(static_cast<u32>(b));
    series y{1u};
    for (i64 m = 1; m < n;) {
      const i64 next = std::min(2 * m, n), h = next - m;
      y.resize(sz(next), 0u);
      const series lower = power(y, static_cast<std::uint64_t>(b - 1), next);  // y^(b-1)
      const series yb = times(lower, y, next);
      series miss(sz(h));  // y^b - x, zero below z^m: its terms m .. next - 1
      for (i64 j = 0; j < h; ++j) miss[sz(j)] = yb[sz(m + j)] - x[sz(m + j)];
      const series step = times(miss, inverse(lower, h), h);
      for (i64 j = 0; j < h; ++j) y[sz(m + j)] -= over_b * step[sz(j)];
      m = next;
    }
    return y;
  }

 private:
  const series_kernels& k_;
};

// t x mod t^n.
series shifted(const series& x, i64 n) {
  series out(sz(n), 0u);
  for (i64 j = 1; j < n; ++j) out[sz(j)] = x[sz(j - 1)];
  return out;
}

// 1 - x.
series one_minus(const series& x) {
  series out(x.size());
  for (std::size_t j = 0; j < x.size(); ++j) out[j] = (j == 0 ? 1u : 0u) - x[j];
  return out;
}

// w with w^b = v = (1 + F) / (1 - F)^2 mod t^n, F = t w^a (so that phi(F) =
// v^(a / b), R = 2a / b, b odd), and P = w^a: Newton's steps on psi(w) = w^b (1
// - X)^2 - 1 - X, X = t w^a, whose derivative b w^(b-1) (1 - X)^2 - a t
// w^(a-1) (2 w^b (1 - X) + 1) is b at t = 0, a unit. The last step's w^a moves
// with its step s t^m as w^a - a w^(a-1) s t^m: P costs one product of the
// step's length, not a power.
struct root_and_power {
  series w, p;
};
root_and_power solve_w(i64 a, i64 b, i64 n, const series_ops& ops) {
  assert(a >= 1 && b >= 1 && b % 2 == 1 && n >= 1);
  series w{1u}, p{1u};
  for (i64 m = 1; m < n;) {
    // psi(w) vanishes below t^m, so the step needs the derivative only to
    // t^(next - m): psi's new terms over it, one product of that length.
    const i64 next = std::min(2 * m, n), h = next - m;
    w.resize(sz(next), 0u);
    const series below = ops.power(w, static_cast<std::uint64_t>(a - 1), next);  // w^(a-1)
    p = a == 1 ? w : ops.times(below, w, next);                                  // w^a
    const series x = shifted(p, next);                                           // X
    const series one_less = one_minus(x);
    const series square = ops.times(one_less, one_less, next);
    series lower;  // w^(b-1), for b > 1
    if (b > 1) lower = ops.power(w, static_cast<std::uint64_t>(b - 1), next);
    const series wb = b == 1 ? w : ops.times(lower, w, next);  // w^b
    const series wb_square = ops.times(wb, square, next);
    series psi(sz(h));  // psi's terms m .. next - 1
    for (i64 j = 0; j < h; ++j) psi[sz(j)] = wb_square[sz(m + j)] - x[sz(m + j)];
    const series wb_one_less = ops.times(wb, one_less, h);
    series slope(sz(h));
    for (i64 j = 0; j < h; ++j) slope[sz(j)] = 2 * wb_one_less[sz(j)] + (j == 0 ? 1u : 0u);
    const series d = ops.times(shifted(below, h), slope, h);
    const series first = b == 1 ? square : ops.times(lower, square, h);
    for (i64 j = 0; j < h; ++j)
      slope[sz(j)] = static_cast<u32>(b) * first[sz(j)] - static_cast<u32>(a) * d[sz(j)];
    const series step = ops.times(psi, ops.inverse(slope, h), h);
    for (i64 j = 0; j < h; ++j) w[sz(m + j)] -= step[sz(j)];
    if (next == n) {
      const series moved = ops.times(below, step, h);
      for (i64 j = 0; j < h; ++j) p[sz(m + j)] -= static_cast<u32>(a) * moved[sz(j)];
    }
    m = next;
  }
  return {std::move(w), std::move(p)};
}

// (1 + F)^o (1 - F)^b as w^(b' o) (1 - F)^(b + 2o) (v = w^b'), w^a as P^q
// w^(a - q h) with P = w^h and q the nearest whole number of a / h: a few
// products and inverses whatever a.
struct powers_of {
  const series_ops& ops;
  const series &w, &big, &one_less;  // w, P = w^h = F / t, 1 - F
  i64 half;                          // h

  // x^e mod t^n for any whole e (an inverse when e < 0).
  series signed_power(const series& x, i64 e, i64 n) const {
    const series p = ops.power(x, static_cast<std::uint64_t>(e < 0 ? -e : e), n);
    return e < 0 ? ops.inverse(p, n) : p;
  }

  // w^a (1 - F)^e mod t^n.
  series kernel(i64 a, i64 e, i64 n) const {
    const i64 q = (a >= 0 ? a + half / 2 : a - half / 2) / half, rest = a - q * half;
    series x = signed_power(big, q, n);
    if (rest != 0) x = ops.times(x, signed_power(w, rest, n), n);
    if (e != 0) x = ops.times(x, signed_power(one_less, e, n), n);
    return x;
  }
};

// w^a (1 - F)^e for the small exponents of a changed run's D = G / phi (a = b o
// - h with o about half its rows, so |a| small and |e| <= 1): w^(+-2^j) for
// 2^j < 64 and 1 / (1 - F) made once each, at the first (the longest)
// precision asked, so that one costs popcount(|a|) products and not the
// squarings of a power each.
class small_powers {
 public:
  static constexpr i64 limit = 64;  // |a| below this, |e| <= 1
  small_powers(const series_ops& ops, const series& w, const series& one_less)
      : ops_(ops), w_(w), one_less_(one_less) {}

  static bool covers(i64 a, i64 e) { return a > -limit && a < limit && e >= -1 && e <= 1; }

  // Precondition: covers(a, e); n at most the length of v and at most that of
  // every earlier call's (the chain asks for ever fewer terms).
  series kernel(i64 a, i64 e, i64 n) {
    assert(covers(a, e));
    series x;
    const bool negative = a < 0;
    const i64 bits = negative ? -a : a;
    for (int j = 0; (i64{1} << j) <= bits; ++j) {
      if ((bits >> j & 1) == 0) continue;
      const series& g = of_v(j, negative, n);
      x = x.empty() ? series(g.begin(), g.begin() + n) : ops_.times(x, g, n);
    }
    if (e != 0) {
      if (one_less_inverse_.empty()) one_less_inverse_ = ops_.inverse(one_less_, n);
      const series& f = e > 0 ? one_less_ : one_less_inverse_;
      x = x.empty() ? series(f.begin(), f.begin() + n) : ops_.times(x, f, n);
    }
    if (x.empty()) {
      x.assign(sz(n), 0u);
      x[0] = 1;
    }
    return x;
  }

 private:
  // w^(2^j), or its inverse, of at least n terms.
  const series& of_v(int j, bool negative, i64 n) {
    if (j == 0 && !negative) return w_;
    series& x = (negative ? inverse_ : power_)[sz(j)];
    if (x.empty()) {
      if (j == 0) {
        x = ops_.inverse(w_, n);
      } else {
        const series& below = of_v(j - 1, negative, n);
        x = ops_.times(below, below, n);
      }
    }
    assert(static_cast<i64>(x.size()) >= n);
    return x;
  }

  const series_ops& ops_;
  const series &w_, &one_less_;
  std::array<series, 6> power_, inverse_;  // w^(2^j), w^-(2^j)
  series one_less_inverse_;
};

}  // namespace

void first_passage_series(std::int64_t period, std::int64_t n, std::uint32_t* out,
                          const series_kernels& k) {
  assert(period >= 2 && period % 2 == 0 && n >= 1);
  const series_ops ops(k);
  const series f = shifted(solve_w(period / 2, 1, n, ops).p, n);
  std::copy(f.begin(), f.end(), out);
}

std::uint32_t periodic_glued_count(const periodic_box& b, const series_kernels& k) {
  const i64 r = b.period, w = b.width, w0 = b.start_width;
  const std::vector<block_defect>& defects = b.defects;
  assert(r >= 2 && r % 2 == 0 && b.above >= 1 && w0 >= 1 && w0 <= w);
  assert(b.period_columns >= 1 && b.period_columns % 2 == 1);
  assert(b.odd_above >= 0 && b.odd_above <= b.above);
  assert(b.start_rows >= 1 && b.start_odd >= 0 && b.start_odd < b.start_rows);
  for (std::size_t j = 0; j < defects.size(); ++j) {
    assert(defects[j].block >= w0 && defects[j].block < w && defects[j].rows >= 1);
    assert(defects[j].odd >= 0 && defects[j].odd <= defects[j].rows);
    assert(j == 0 || defects[j - 1].block < defects[j].block);
  }
  const series_ops ops(k);
  // R = 2 half / columns; v = w^columns.
  const i64 half = r / 2, columns = b.period_columns, precision = w + 1;
  // F = t P, P = w^half, to t^(w + 1).
  const auto [root, big] = solve_w(half, columns, precision, ops);
  poll_stop();
  const series one_less = one_minus(shifted(big, precision));  // 1 - F
  const powers_of pw{ops, root, big, one_less, half};
  // c = E(F) - 1 (its term 0 is never read), then down the blocks: a block
  // with kernel G = phi D drops c's term 0, divides by t and multiplies by
  // D(F) = G(F) / P; D = 1 for the period's blocks, which only shift c.
  // (E's small powers of w are made at the longest precision, which the
  // changed blocks' then share.)
  small_powers small(ops, root, one_less);
  const i64 top_a = columns * b.odd_above, top_e = 2 * b.odd_above - b.above;
  series c = small_powers::covers(top_a, top_e) ? small.kernel(top_a, top_e, precision)
                                                : pw.kernel(top_a, top_e, precision);
  poll_stop();
  // Rounding changes runs to a few lengths only: each D(F) (and, for the
  // repeating stretches, 1 / D(F)) is made once (at the longest, the highest
  // block, as the chain goes down), so that a changed block costs one product.
  struct kept_kernel {
    block_kernel kind;
    bool inverse;
    series d;  // D(F) or 1 / D(F)
  };
  constexpr std::size_t max_kept = 16;  // bounds their memory at 16 series of W
  std::vector<kept_kernel> kept;
  series made;
  // D(F) (or its inverse) to t^m, kept where there is room; `made` holds it otherwise.
  const auto factor = [&](const block_kernel& kind, bool inverse, i64 m) -> const series& {
    for (const kept_kernel& x : kept)
      if (x.kind == kind && x.inverse == inverse && static_cast<i64>(x.d.size()) >= m) return x.d;
    const i64 a = (inverse ? -1 : 1) * (columns * kind.odd - half),
              e = (inverse ? -1 : 1) * (2 * kind.odd - kind.rows);  // D = w^a (1 - F)^e
    made = small_powers::covers(a, e) ? small.kernel(a, e, m) : pw.kernel(a, e, m);
    if (kept.size() >= max_kept) return made;
    kept.push_back({kind, inverse, std::move(made)});
    return kept.back().d;
  };
  // The events bottom first: changed blocks and stretches, by their first block.
  struct event {
    i64 first, blocks;
    const block_defect* defect;
    const block_stretch* stretch;
  };
  std::vector<event> events;
  for (const block_defect& d : defects) events.push_back({d.block, 1, &d, nullptr});
  for (const block_stretch& s : b.stretches) events.push_back({s.first, s.blocks, nullptr, &s});
  std::sort(events.begin(), events.end(),
            [](const event& x, const event& y) { return x.first < y.first; });
  i64 done_from = w;  // blocks done_from .. w - 1 are in c
  for (std::size_t j = events.size(); j-- > 0;) {
    const event& ev = events[j];
    assert(ev.first + ev.blocks <= done_from);
    const i64 after = done_from - (ev.first + ev.blocks);  // the period's blocks between
    assert(columns == 1 || after == 0);  // a period of more columns has no such block
    const i64 m = ev.first + 1;          // c' to t^m: for the blocks below and the start row
    if (ev.defect != nullptr) {
      // c' = D(F) H / t, H = sum over k >= 1 of c_(after + k) t^k.
      const block_defect& d = *ev.defect;
      const series* g = &factor({d.rows, d.odd}, false, m);
      series h(sz(m));  // H / t
      for (i64 i = 0; i < m; ++i) h[sz(i)] = c[sz(after + 1 + i)];
      c = ops.times(*g, h, m);
    } else {
      const block_stretch& s = *ev.stretch;
      const i64 period = static_cast<i64>(s.pattern.size()), n = s.blocks, terms = n + m;
      // The highest block first: D_i is block first + n - i's (the pattern
      // goes on below a stretch shorter than its period: Q_rho for rho <= n
      // alone is read).
      const auto kind = [&](i64 i) { return s.pattern[sz(((n - i) % period + period) % period)]; };
      std::vector<series> q(sz(period));
      q[0].assign(sz(terms), 0u);
      q[0][0] = 1;
      for (i64 rho = 1; rho < period; ++rho)
        q[sz(rho)] = ops.times(q[sz(rho - 1)], factor(kind(rho), true, terms), terms);
      series last;
      if (n % period != 0) last = ops.inverse(q[sz(n % period)], m);
      std::vector<const u32*> qs;
      for (const series& x : q) qs.push_back(x.data());
      series next(sz(m));
      step_repeating_blocks(c.data() + after, n, qs, last.empty() ? nullptr : last.data(), m,
                            next.data(), k);
      c = std::move(next);
    }
    done_from = ev.first;
    poll_stop();
  }
  const i64 after = done_from - w0;
  assert(columns == 1 || after == 0);
  // The start's row: the first run's last row holds N(t) = [u^(w0 - 1 - t)]
  // (1 + u)^o (1 - u)^-rows at slack t < w0, and the count is
  // sum over k of H[k] <N, [u^(t + 1)] g^k>, a power projection of g = u / phi
  // (for a start on a corner, N = 1 and the sum is H[1]).
  if (w0 == 1) return c[sz(after + 1)];
  const i64 terms = w0 + 1;
  const binomial_rows rows(terms);
  series p(sz(w0)), q(sz(w0));
  rows.fill_power(b.start_odd, w0, p.data());
  rows.fill(b.start_rows - 1, w0, q.data());
  const series row = ops.times(p, q, w0);
  series wv(sz(terms), 0u), g(sz(terms), 0u);
  for (i64 t = 0; t < w0; ++t) wv[sz(t + 1)] = row[sz(w0 - 1 - t)];
  {
    // g = u (1 - u)^R (1 + u)^-(R/2): with R = 2h / b, the b-th root of (1 -
    // u)^(2h) (1 + u)^-h.
    series a(sz(w0)), e(sz(w0));
    rows.fill_power(r, w0, a.data());
    rows.fill(half - 1, w0, e.data());
    for (i64 j = 1; j < w0; j += 2) {
      a[sz(j)] = 0u - a[sz(j)];
      e[sz(j)] = 0u - e[sz(j)];
    }
    const series x = ops.times(a, e, w0), y = columns == 1 ? x : ops.root(x, columns, w0);
    for (i64 j = 0; j < w0; ++j) g[sz(j + 1)] = y[sz(j)];
  }
  series projected(sz(terms));
  project_powers(wv.data(), g.data(), terms, terms, projected.data(), k);
  u32 count = 0;
  for (i64 j = 1; j <= w0; ++j) count += c[sz(after + j)] * projected[sz(j)];
  return count;
}

}  // namespace pathcount
