// The odd chain: blocks one at a time by the division by u, and runs of
// blocks whose kernels repeat (the period's pairs, stretches) by the online
// product of their kappas.
#include "series/odd_glued_walk.h"

#include <algorithm>
#include <cassert>
#include <deque>
#include <utility>
#include <vector>

#include "control/stop.h"
#include "series/kernel_factor.h"
#include "series/odd_kernels.h"
#include "series/product.h"
#include "series/quadratic_algebra.h"
#include "series/series_inverse.h"
#include "series/short_names.h"

namespace pathcount {

namespace {

// The kappas of a run of periods: level l (one power of t) has kappa1_l and
// kappa2_l, with the factors q1[l mod P] and q2[l mod P]. On entry ra and rb
// hold x's parts to the levels solved; kappa1 = ra[l] and kappa2 = rb[l] -
// q1.b[0] kappa1 once the earlier kappas' parts are off. Halves, the lower
// one's part in the upper one by 4 P products; small halves directly.
class level_kappas {
 public:
  level_kappas(const std::vector<quad_element>& q1, const std::vector<quad_element>& q2,
               std::vector<u32>& ra, std::vector<u32>& rb, const series_kernels& k)
      : q1_(q1),
        q2_(q2),
        p_(static_cast<i64>(q1.size())),
        ra_(ra),
        rb_(rb),
        k1_(ra.size()),
        k2_(ra.size()),
        k_(k) {}

  void solve(i64 lo, i64 hi) {
    const i64 leaf = std::max<i64>(96, 24 * p_);
    if (hi - lo <= leaf) {
      for (i64 l = lo; l < hi; ++l) {
        const quad_element &f1 = q1_[sz(l % p_)], &f2 = q2_[sz(l % p_)];
        const u32 c1 = ra_[sz(l)], c2 = rb_[sz(l)] - f1.b[0] * c1;
        k1_[sz(l)] = c1;
        k2_[sz(l)] = c2;
        for (i64 j = l; j < hi; ++j) {
          ra_[sz(j)] -= c1 * f1.a[sz(j - l)] + c2 * f2.a[sz(j - l)];
          rb_[sz(j)] -= c1 * f1.b[sz(j - l)] + c2 * f2.b[sz(j - l)];
        }
      }
      return;
    }
    const i64 mid = lo + (hi - lo) / 2;
    solve(lo, mid);
    poll_stop();
    subtract_parts(lo, mid, mid, hi - mid, ra_.data() + mid, rb_.data() + mid);
    solve(mid, hi);
  }

  // a[0, count) -= [t^(from + j)] sum over l in [lo, mid) of t^l (kappa1_l q1 +
  // kappa2_l q2), the a parts; b the b parts.
  void subtract_parts(i64 lo, i64 mid, i64 from, i64 count, u32* a, u32* b) {
    const i64 len = mid - lo, reach = from + count - lo;
    part_.resize(sz(count));
    x_.assign(sz(len), 0u);
    for (i64 rho = 0; rho < p_; ++rho) {
      const i64 at = ((rho - lo) % p_ + p_) % p_;  // the first l = lo + at of residue rho
      if (at >= len) continue;
      const struct {
        const std::vector<u32>& kappa;
        const std::vector<u32>& q;
        u32* out;
      } terms[] = {{k1_, q1_[sz(rho)].a, a},
                   {k2_, q2_[sz(rho)].a, a},
                   {k1_, q1_[sz(rho)].b, b},
                   {k2_, q2_[sz(rho)].b, b}};
      for (const auto& t : terms) {
        for (i64 i = at; i < len; i += p_) x_[sz(i)] = t.kappa[sz(lo + i)];
        multiply_window(x_.data(), len, t.q.data(), reach, from - lo, count, part_.data(), k_);
        for (i64 j = 0; j < count; ++j) t.out[j] -= part_[sz(j)];
      }
      for (i64 i = at; i < len; i += p_) x_[sz(i)] = 0;
    }
  }

 private:
  const std::vector<quad_element>&q1_, &q2_;
  i64 p_;
  std::vector<u32>&ra_, &rb_;
  std::vector<u32> k1_, k2_, part_, x_;
  const series_kernels& k_;
};

// The chain's algebra and the steps it takes.
class odd_chain {
 public:
  odd_chain(const periodic_box& b, const series_kernels& k)
      : r_(b.period),
        precision_((b.width - 1) / 2 + 3),
        factor_(factor_kernel(r_, precision_ + 1, k)),
        alg_(factor_.e1.data(), factor_.e2.data(), precision_, k),
        kernels_(alg_, factor_, r_),
        k_(k) {
    // e1 = t r1, e2 = t r2 (r2 a unit).
    r1_.resize(sz(precision_));
    std::vector<u32> r2(sz(precision_));
    for (i64 j = 0; j < precision_; ++j) {
      r1_[sz(j)] = factor_.e1[sz(j + 1)];
      r2[sz(j)] = factor_.e2[sz(j + 1)];
    }
    inv_r2_.resize(sz(precision_));
    inverse_series(r2.data(), precision_, inv_r2_.data(), k);
    r1_over_r2_.resize(sz(precision_));
    alg_.product(r1_.data(), inv_r2_.data(), r1_over_r2_.data());
    work_.resize(sz(precision_));
    shifted_.resize(sz(precision_));
  }

  quad_element top(const periodic_box& b) {
    // g = (E - 1) / u.
    quad_element x = kernels_.power(b.odd_above, b.above);
    x.a[0] -= 1;
    over_u(x);
    return x;
  }

  // x = (x - x(0)) / u, x(0) = x.a[0]: with y = alpha + beta u, alpha(0) = 0,
  // y / u = (alpha r1 / r2 + beta) - (alpha / t) / r2 u.
  void over_u(quad_element& x) {
    x.a[0] = 0;
    alg_.product(x.a.data(), r1_over_r2_.data(), work_.data());
    for (i64 j = 0; j + 1 < precision_; ++j) shifted_[sz(j)] = x.a[sz(j + 1)];
    shifted_[sz(precision_ - 1)] = 0;
    for (i64 j = 0; j < precision_; ++j) x.a[sz(j)] = work_[sz(j)] + x.b[sz(j)];
    alg_.product(shifted_.data(), inv_r2_.data(), x.b.data());
    for (u32& v : x.b) v = 0u - v;
  }

  // One block: x = (G x - x(0)) / u.
  void block(quad_element& x, const block_kernel& g) {
    const u32 at0 = x.a[0];
    alg_.multiply(x, kernel(g), x);
    x.a[0] -= at0;
    over_u(x);
  }

  // `periods` periods of the kernels `pattern` (the highest block first),
  // which multiply to Phi^(L/2), L = pattern.size() even.
  void periods(quad_element& x, const std::vector<block_kernel>& pattern, i64 periods) {
    const i64 l = static_cast<i64>(pattern.size()), p = l / 2, levels = periods * p;
    assert(l % 2 == 0 && l >= 2);
    if (levels <= 0) return;
    // B_i = Phi^floor((i - 1) / 2) / (G_1 ... G_i); q1 the odd i's, q2 = u B_i
    // the even i's.
    std::vector<quad_element> q1(sz(p)), q2(sz(p));
    quad_element running = inverse_kernel(pattern[0]);
    for (i64 i = 1; i <= l; ++i) {
      if (i > 1) {
        alg_.multiply(running, inverse_kernel(pattern[sz(i - 1)]), running);
        if (i % 2 == 1) alg_.multiply(running, kernels_.phi(), running);
      }
      if (i % 2 == 1) {
        q1[sz((i - 1) / 2)] = running;
      } else {
        q2[sz((i - 1) / 2)] = running;
        alg_.times_u(q2[sz((i - 1) / 2)]);
      }
    }
    const i64 solved = std::min(levels, precision_);
    std::vector<u32> ra(x.a.begin(), x.a.begin() + solved), rb(x.b.begin(), x.b.begin() + solved);
    level_kappas kappas(q1, q2, ra, rb, k_);
    kappas.solve(0, solved);
    quad_element next = alg_.constant(0, 0);
    const i64 kept = precision_ - solved;
    for (i64 i = 0; i < kept; ++i) {
      next.a[sz(i)] = x.a[sz(solved + i)];
      next.b[sz(i)] = x.b[sz(solved + i)];
    }
    if (kept > 0) kappas.subtract_parts(0, solved, solved, kept, next.a.data(), next.b.data());
    x = std::move(next);
  }

 private:
  const quad_element& kernel(const block_kernel& g) {
    for (const auto& x : kernels_made_)
      if (x.first == g) return x.second;
    kernels_made_.push_back({g, kernels_.power(g.odd, g.rows)});
    return kernels_made_.back().second;
  }
  // 1 / G, kept.
  const quad_element& inverse_kernel(const block_kernel& g) {
    for (const auto& x : inverses_made_)
      if (x.first == g) return x.second;
    quad_element z = alg_.inverse(kernel(g));
    inverses_made_.push_back({g, std::move(z)});
    return inverses_made_.back().second;
  }

  i64 r_, precision_;
  kernel_factor factor_;
  quadratic_algebra alg_;
  odd_kernels kernels_;
  const series_kernels& k_;
  std::vector<u32> r1_, inv_r2_, r1_over_r2_, work_, shifted_;
  // Stable: a made kernel is read in place while others are made.
  std::deque<std::pair<block_kernel, quad_element>> kernels_made_, inverses_made_;
};

}  // namespace

std::uint32_t periodic_odd_glued_count(const periodic_box& b, const series_kernels& k) {
  const i64 r = b.period, m = (r - 1) / 2, n = b.width - 1;
  assert(r >= 1 && r % 2 == 1 && b.width >= 1 && b.above >= 1 && b.start_width == 1);
  odd_chain chain(b, k);
  poll_stop();
  // The events bottom first: changed blocks (as stretches of one block of
  // period 1) and stretches.
  struct event {
    i64 first, blocks;
    std::vector<block_kernel> pattern;  // from the first block up
  };
  std::vector<event> events;
  for (const block_defect& d : b.defects) events.push_back({d.block, 1, {{d.rows, d.odd}}});
  for (const block_stretch& s : b.stretches) events.push_back({s.first, s.blocks, s.pattern});
  std::sort(events.begin(), events.end(),
            [](const event& x, const event& y) { return x.first < y.first; });
  // The start's row parity of the period's blocks after each event: block 1 starts at an odd row
  // when odd_first = m + 1, and every block of odd length flips the next one's.
  std::vector<i64> parity_after(events.size());
  i64 parity = b.odd_first - m, from = 1;
  for (std::size_t j = 0; j < events.size(); ++j) {
    const event& e = events[j];
    parity ^= (e.first - from) & 1;  // the period's blocks from .. first - 1
    for (i64 i = 0; i < e.blocks; ++i) parity ^= e.pattern[sz(i) % e.pattern.size()].rows & 1;
    parity_after[j] = parity;
    from = e.first + e.blocks;
  }
  const auto periodic = [&](i64 p) { return block_kernel{r, m + (p & 1)}; };
  // Blocks lo .. hi (the highest first), the one at lo of kind pattern[0].
  const auto run = [&](quad_element& x, i64 lo, i64 hi, const std::vector<block_kernel>& pattern) {
    const i64 l = static_cast<i64>(pattern.size());
    // The highest blocks one by one until whole periods (an even number of
    // blocks, for the pairs) are left.
    const i64 whole = l % 2 == 0 ? l : 2 * l;
    i64 top = hi;
    while ((top - lo + 1) % whole != 0) {
      chain.block(x, pattern[sz((top - lo) % l)]);
      --top;
    }
    if (top < lo) return;
    std::vector<block_kernel> down(sz(whole));  // the highest first
    for (i64 i = 0; i < whole; ++i) down[sz(i)] = pattern[sz((top - i - lo) % l)];
    chain.periods(x, down, (top - lo + 1) / whole);
  };
  quad_element x = chain.top(b);
  i64 top = n;  // the highest block not yet taken
  for (std::size_t j = events.size() + 1; j-- > 0;) {
    // The period's blocks above event j - 1 (below the one above).
    const i64 below = j == 0 ? 0 : events[j - 1].first + events[j - 1].blocks - 1;
    if (top > below) {
      const i64 p0 = j == 0 ? b.odd_first - m : parity_after[j - 1];
      run(x, below + 1, top, {periodic(p0), periodic(p0 + 1)});
    }
    if (j > 0) {
      const event& e = events[j - 1];
      run(x, e.first, e.first + e.blocks - 1, e.pattern);
      top = e.first - 1;
    }
    poll_stop();
  }
  return x.a[0];
}

}  // namespace pathcount
