// Newton's step for 1 / a: with g = 1 / a mod z^h, g (2 - a g) = 1 / a mod
// z^2h. a g is 1 + z^h e, so only e is multiplied by g again.
#include "series/series_inverse.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "series/binomial.h"
#include "series/product.h"
#include "series/short_names.h"

namespace pathcount {

void inverse_series(const u32* a, i64 n, u32* out, const series_kernels& k) {
  assert(n >= 1 && (a[0] & 1u) == 1u && out != a);
  out[0] = inverse_odd(a[0]);
  extend_inverse_series(a, n, out, 1, k);
}

void extend_inverse_series(const u32* a, i64 n, u32* out, i64 known, const series_kernels& k) {
  assert(n >= 1 && known >= 1 && known <= n && (a[0] & 1u) == 1u && out != a);
  std::vector<u32> e(sz(n - known));
  for (i64 h = known; h < n;) {
    const i64 next = std::min(2 * h, n);
    // e = [z^h .. z^next) of a g, then g -= z^h g e.
    multiply_window(a, next, out, h, h, next - h, e.data(), k);
    multiply_window(out, h, e.data(), next - h, 0, next - h, out + h, k);
    for (i64 j = h; j < next; ++j) out[j] = 0u - out[j];
    h = next;
  }
}

}  // namespace pathcount
