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

// Horner's rule: h = sigma_0 + (1 - z) (sigma_1 + (1 - z) (...)).
void leaf(const u32* sigma, i64 m, u32* h) {
  std::fill(h, h + m, 0u);
  for (i64 u = m - 1; u >= 0; --u) {
    // h <- h (1 - z) + sigma_u; h has degree below m - 1 - u here.
    for (i64 i = m - 1 - u; i >= 1; --i) h[i] -= h[i - 1];
    h[0] += sigma[u];
  }
}

void node(const u32* sigma, i64 m, u32* h, const series_kernels& k, i64 leaf_size,
          binomial_spectra& spectra) {
  if (m <= leaf_size) {
    if (m > 0) leaf(sigma, m, h);
    return;
  }
  const i64 m1 = tree_split(m), m2 = m - m1;
  // The product's output is made once both children are done, so that a path
  // down the tree holds only the right halves.
  std::vector<u32> right(sz(m2));
  node(sigma, m1, h, k, leaf_size, spectra);
  std::fill(h + m1, h + m, 0u);
  node(sigma + m1, m2, right.data(), k, leaf_size, spectra);
  std::vector<u32> part(sz(m));
  spectra.multiply(right.data(), m2, m1, 0, m, part.data(), k);
  for (i64 i = 0; i < m; ++i) h[i] += part[sz(i)];
}

}  // namespace

void binomial_composition(const u32* sigma, i64 m, u32* h, const series_kernels& k, i64 leaf_size,
                          binomial_spectra* spectra) {
  assert(m >= 0 && leaf_size >= 1);
  if (spectra) {
    node(sigma, m, h, k, leaf_size, *spectra);
  } else {
    binomial_spectra own;
    node(sigma, m, h, k, leaf_size, own);
  }
}

void composition(const u32* s, i64 m, bool first_odd, u32* h, const series_kernels& k,
                 i64 leaf_size, binomial_spectra* spectra) {
  assert(m >= 0 && leaf_size >= 1);
  // s_t (1 + z)^e (1 - z)^t = sum_i s_t c_i(e) (1 - z)^(t + first + i), e the odd
  // rows in [r + t, r + m - 1); t + first + i <= t + e <= m - 1.
  const i64 p = first_odd ? 1 : 0;
  std::vector<u32> sigma(sz(m), 0u);
  one_plus_z_walk c;  // e grows as t goes down
  for (i64 t = m - 1; t >= 0; --t) {
    if (odd_rows(p + t, p + m - 1) > c.e) c.next();
    u32* base = sigma.data() + (t + c.first);
    for (int i = 0; i < c.terms; ++i) base[i] += s[t] * c.coefficient[sz(i)];
  }
  binomial_composition(sigma.data(), m, h, k, leaf_size, spectra);
}

}  // namespace pathcount
