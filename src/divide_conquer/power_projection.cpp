#include "divide_conquer/power_projection.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "divide_conquer/binomial_powers.h"
#include "model/parity.h"
#include "series/product.h"
#include "series/short_names.h"

namespace pathcount {
namespace {

// (1 - z)^s one factor at a time.
void leaf(const u32* w, i64 m, u32* g) {
  std::vector<u32> power(sz(m), 0u);
  power[0] = 1;
  for (i64 s = 0; s < m; ++s) {
    if (s > 0) {
      for (i64 i = s; i >= 1; --i) power[sz(i)] -= power[sz(i - 1)];
    }
    u32 dot = 0;
    for (i64 i = 0; i <= s; ++i) dot += w[i] * power[sz(i)];
    g[s] = dot;
  }
}

void node(const u32* w, i64 m, u32* g, const series_kernels& k, i64 leaf_size,
          binomial_spectra& spectra) {
  if (m <= leaf_size) {
    if (m > 0) leaf(w, m, g);
    return;
  }
  const i64 m1 = tree_split(m), m2 = m - m1;
  node(w, m1, g, k, leaf_size, spectra);
  // sum_l c_l w[j + l] is coefficient j + m1 of w times c reversed; (1 - z)^m1
  // reversed is (-1)^m1 (1 - z)^m1.
  std::vector<u32> shifted(sz(m2));
  spectra.multiply(w, m, m1, m1, m2, shifted.data(), k);
  if (m1 % 2 != 0) {
    for (u32& c : shifted) c = 0u - c;
  }
  node(shifted.data(), m2, g + m1, k, leaf_size, spectra);
}

}  // namespace

void binomial_projection(const u32* w, i64 m, u32* g, const series_kernels& k, i64 leaf_size,
                         binomial_spectra* spectra) {
  assert(m >= 0 && leaf_size >= 1);
  if (spectra) {
    node(w, m, g, k, leaf_size, *spectra);
  } else {
    binomial_spectra own;
    node(w, m, g, k, leaf_size, own);
  }
}

void power_projection(const u32* w, i64 m, bool first_odd, u32* out, const series_kernels& k,
                      i64 leaf_size, binomial_spectra* spectra) {
  assert(m >= 0 && leaf_size >= 1);
  std::vector<u32> g(sz(m));
  binomial_projection(w, m, g.data(), k, leaf_size, spectra);
  // N_[r, r+t) (1 - z)^(m-1-t) = sum_i c_i(e) (1 - z)^(m-1-t+first+i), e = odd rows in [r, r+t).
  const i64 p = first_odd ? 1 : 0;
  one_plus_z_walk c;
  for (i64 t = 0; t < m; ++t) {
    if (odd_rows(p, p + t) > c.e) c.next();
    const u32* base = g.data() + (m - 1 - t + c.first);
    u32 sum = 0;
    for (int i = 0; i < c.terms; ++i) sum += c.coefficient[sz(i)] * base[i];
    out[t] = sum;
  }
}

}  // namespace pathcount
