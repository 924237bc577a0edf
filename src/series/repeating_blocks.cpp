// The online product of the kappas: a half's kappas reach the next half through
// one product with each Q_rho of its residue class; small halves directly.
#include "series/repeating_blocks.h"

#include <algorithm>
#include <cassert>

#include "control/stop.h"
#include "series/product.h"
#include "series/short_names.h"

namespace pathcount {

namespace {

class kappa_solver {
 public:
  kappa_solver(const std::vector<const u32*>& q, const series_kernels& k, u32* acc)
      : q_(q), period_(static_cast<i64>(q.size())), k_(k), acc_(acc) {}

  // On entry acc[lo, hi) holds c less the parts of the kappas below lo; on
  // return acc[lo, hi) holds the kappas themselves.
  void solve(i64 lo, i64 hi) {
    // Below this the quadratic loop is cheaper than L products.
    const i64 leaf = std::max<i64>(128, 32 * period_);
    if (hi - lo <= leaf) {
      for (i64 l = lo; l < hi; ++l) {
        const u32 kappa = acc_[l];
        const u32* g = q_[sz(l % period_)];
        for (i64 j = l + 1; j < hi; ++j) acc_[j] -= kappa * g[j - l];
      }
      return;
    }
    const i64 mid = lo + (hi - lo) / 2;
    solve(lo, mid);
    poll_stop();
    add_parts(lo, mid, mid, hi - mid, -1);
    solve(mid, hi);
  }

  // acc[from, from + count) += sign * [t^j] sum over l in [lo, mid) of kappa_l
  // t^l Q_(l mod L), the kappas read from `kappas`.
  void add_parts(i64 lo, i64 mid, i64 from, i64 count, int sign, const u32* kappas = nullptr,
                 u32* into = nullptr) {
    const u32* kap = kappas == nullptr ? acc_ : kappas;
    u32* dst = into == nullptr ? acc_ + from : into;
    const i64 len = mid - lo, reach = from + count - lo;
    x_.assign(sz(len), 0u);
    part_.resize(sz(count));
    for (i64 rho = 0; rho < period_; ++rho) {
      // The kappas of residue rho: l = lo + i with l = rho mod L.
      const i64 first = ((rho - lo) % period_ + period_) % period_;
      if (first >= len) continue;
      for (i64 i = first; i < len; i += period_) x_[sz(i)] = kap[lo + i];
      multiply_window(x_.data(), len, q_[sz(rho)], reach, from - lo, count, part_.data(), k_);
      for (i64 i = first; i < len; i += period_) x_[sz(i)] = 0;
      if (sign < 0) {
        for (i64 j = 0; j < count; ++j) dst[j] -= part_[sz(j)];
      } else {
        for (i64 j = 0; j < count; ++j) dst[j] += part_[sz(j)];
      }
    }
  }

 private:
  const std::vector<const u32*>& q_;
  i64 period_;
  const series_kernels& k_;
  u32* acc_;
  std::vector<u32> x_, part_;
};

}  // namespace

void step_repeating_blocks(const std::uint32_t* c, std::int64_t n,
                           const std::vector<const std::uint32_t*>& q, const std::uint32_t* last,
                           std::int64_t out_terms, std::uint32_t* out, const series_kernels& k) {
  assert(n >= 0 && out_terms >= 0 && !q.empty());
#ifndef NDEBUG
  for (const u32* g : q) assert(g[0] == 1);
#endif
  assert((last == nullptr) == (n % static_cast<i64>(q.size()) == 0));
  std::vector<u32> kappas(c, c + n);
  kappa_solver solver(q, k, kappas.data());
  solver.solve(0, n);
  // c's terms n .. n + out_terms - 1 less the kappas' parts there.
  std::copy(c + n, c + n + out_terms, out);
  if (n > 0 && out_terms > 0) solver.add_parts(0, n, n, out_terms, -1, kappas.data(), out);
  if (last != nullptr && out_terms > 0) multiply_truncated(out, last, out_terms, out, k);
}

}  // namespace pathcount
