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

// (1 - z)^s one factor at a time, g over w: w is read from a copy.
void leaf(u32* w, i64 m) {
  const std::vector<u32> in(w, w + m);
  std::vector<u32> power(sz(m), 0u);
  power[0] = 1;
  for (i64 s = 0; s < m; ++s) {
    if (s > 0) {
      for (i64 i = s; i >= 1; --i) power[sz(i)] -= power[sz(i - 1)];
    }
    u32 dot = 0;
    for (i64 i = 0; i <= s; ++i) dot += in[sz(i)] * power[sz(i)];
    w[s] = dot;
  }
}

// g over w, in place: the node's product reads all of w first, its values
// replace w's upper part, and each child then works on its own part. A path
// down the tree holds one product's output at a time.
void node(u32* w, i64 m, const series_kernels& k, i64 leaf_size, binomial_spectra& spectra) {
  if (m <= leaf_size) {
    if (m > 0) leaf(w, m);
    return;
  }
  const i64 m1 = tree_split(m), m2 = m - m1;
  {
    // sum_l c_l w[j + l] is coefficient j + m1 of w times c reversed; (1 - z)^m1
    // reversed is (-1)^m1 (1 - z)^m1.
    std::vector<u32> shifted(sz(m2));
    spectra.multiply(w, m, m1, m1, m2, shifted.data(), k);
    for (i64 i = 0; i < m2; ++i) w[m1 + i] = m1 % 2 != 0 ? 0u - shifted[sz(i)] : shifted[sz(i)];
  }
  node(w, m1, k, leaf_size, spectra);
  node(w + m1, m2, k, leaf_size, spectra);
}

void tree(u32* w, i64 m, const series_kernels& k, i64 leaf_size, binomial_spectra* spectra) {
  if (spectra) {
    node(w, m, k, leaf_size, *spectra);
  } else {
    binomial_spectra own;
    node(w, m, k, leaf_size, own);
  }
}

// out[t] (+)= the t-th value from g (the tree's output), `add` saying which.
void from_binomials(const u32* g, i64 m, bool first_odd, u32* out, bool add) {
  // N_[r, r+t) (1 - z)^(m-1-t) = sum_i c_i(e) (1 - z)^(m-1-t+first+i), e = odd rows in [r, r+t).
  const i64 p = first_odd ? 1 : 0;
  one_plus_z_walk c;
  for (i64 t = 0; t < m; ++t) {
    if (odd_rows(p, p + t) > c.e) c.next();
    const u32* base = g + (m - 1 - t + c.first);
    u32 sum = 0;
    for (int i = 0; i < c.terms; ++i) sum += c.coefficient[sz(i)] * base[i];
    out[t] = add ? out[t] + sum : sum;
  }
}

}  // namespace

void binomial_projection(const u32* w, i64 m, u32* g, const series_kernels& k, i64 leaf_size,
                         binomial_spectra* spectra) {
  assert(m >= 0 && leaf_size >= 1);
  if (g != w) std::copy(w, w + m, g);
  tree(g, m, k, leaf_size, spectra);
}

void power_projection(const u32* w, i64 m, bool first_odd, u32* out, const series_kernels& k,
                      i64 leaf_size, binomial_spectra* spectra) {
  assert(m >= 0 && leaf_size >= 1);
  std::vector<u32> g(w, w + m);
  tree(g.data(), m, k, leaf_size, spectra);
  from_binomials(g.data(), m, first_odd, out, false);
}

void add_power_projection(u32* w, i64 m, bool first_odd, u32* out, const series_kernels& k,
                          i64 leaf_size, binomial_spectra* spectra) {
  assert(m >= 0 && leaf_size >= 1);
  tree(w, m, k, leaf_size, spectra);
  from_binomials(w, m, first_odd, out, true);
}

}  // namespace pathcount
