#include "divide_conquer/composition.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "divide_conquer/binomial_powers.h"
#include "model/parity.h"
#include "series/product.h"
#include "series/short_names.h"

namespace pathcount {
namespace {

// Horner's rule: h = sigma_0 + (1 - z) (sigma_1 + (1 - z) (...)), h over sigma
// (sigma read from a copy).
void leaf(u32* h, i64 m) {
  const std::vector<u32> sigma(h, h + m);
  std::fill(h, h + m, 0u);
  for (i64 u = m - 1; u >= 0; --u) {
    // h <- h (1 - z) + sigma_u; h has degree below m - 1 - u here.
    for (i64 i = m - 1 - u; i >= 1; --i) h[i] -= h[i - 1];
    h[0] += sigma[sz(u)];
  }
}

// H over sigma, in place: each child turns its own part into its H, then
// H = H_left + (1 - z)^m1 H_right. A path down the tree holds one product's
// output at a time.
void node(u32* h, i64 m, const series_kernels& k, i64 leaf_size, binomial_spectra& spectra) {
  if (m <= leaf_size) {
    if (m > 0) leaf(h, m);
    return;
  }
  const i64 m1 = tree_split(m), m2 = m - m1;
  node(h, m1, k, leaf_size, spectra);
  node(h + m1, m2, k, leaf_size, spectra);
  std::vector<u32> part(sz(m));
  spectra.multiply(h + m1, m2, m1, 0, m, part.data(), k);
  for (i64 i = 0; i < m1; ++i) h[i] += part[sz(i)];
  std::copy(part.begin() + m1, part.end(), h + m1);
}

void tree(u32* h, i64 m, const series_kernels& k, i64 leaf_size, binomial_spectra* spectra) {
  if (spectra) {
    node(h, m, k, leaf_size, *spectra);
  } else {
    binomial_spectra own;
    node(h, m, k, leaf_size, own);
  }
}

}  // namespace

void binomial_composition(const u32* sigma, i64 m, u32* h, const series_kernels& k, i64 leaf_size,
                          binomial_spectra* spectra) {
  assert(m >= 0 && leaf_size >= 1);
  if (h != sigma) std::copy(sigma, sigma + m, h);
  tree(h, m, k, leaf_size, spectra);
}

void composition(const u32* s, i64 m, bool first_odd, u32* h, const series_kernels& k,
                 i64 leaf_size, binomial_spectra* spectra) {
  assert(m >= 0 && leaf_size >= 1);
  // s_t (1 + z)^e (1 - z)^t = sum_i s_t c_i(e) (1 - z)^(t + first + i), e the odd
  // rows in [r + t, r + m - 1); t + first + i <= t + e <= m - 1. sigma is made
  // in h, and the tree turns it into h.
  const i64 p = first_odd ? 1 : 0;
  std::fill(h, h + m, 0u);
  one_plus_z_walk c;  // e grows as t goes down
  for (i64 t = m - 1; t >= 0; --t) {
    if (odd_rows(p + t, p + m - 1) > c.e) c.next();
    u32* base = h + (t + c.first);
    for (int i = 0; i < c.terms; ++i) base[i] += s[t] * c.coefficient[sz(i)];
  }
  tree(h, m, k, leaf_size, spectra);
}

}  // namespace pathcount
