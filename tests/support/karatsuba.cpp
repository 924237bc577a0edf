// Karatsuba down to schoolbook leaves, the whole product or its low half.
#include "support/karatsuba.h"

#include <algorithm>
#include <vector>

#include "series/product.h"
#include "series/short_names.h"

namespace pathcount::testing {
namespace {

i64 karatsuba_scratch(i64 n) {
  i64 s = 0;
  for (; n >= karatsuba_leaf; n = (n + 1) / 2) s += 4 * ((n + 1) / 2) - 1;
  return s;
}

// out[0, 2n - 1) = a * b, both of n coefficients. With a = a0 + z^m a1 (and b):
// a b = a0 b0 + z^m ((a0 + a1)(b0 + b1) - a0 b0 - a1 b1) + z^2m a1 b1, exact in
// any commutative ring, so directly modulo 2^32.
void karatsuba(const u32* a, const u32* b, i64 n, u32* out, u32* scratch, const series_kernels& k) {
  if (n < karatsuba_leaf) {
    multiply_window_by(product_method::schoolbook, a, n, b, n, 0, 2 * n - 1, out, k);
    return;
  }
  const i64 m = (n + 1) / 2, h = n - m;
  karatsuba(a, b, m, out, scratch, k);
  out[2 * m - 1] = 0;
  karatsuba(a + m, b + m, h, out + 2 * m, scratch, k);
  u32* sa = scratch;
  u32* sb = scratch + m;
  u32* mid = scratch + 2 * m;
  for (i64 i = 0; i < m; ++i) {
    sa[i] = a[i] + (i < h ? a[m + i] : 0);
    sb[i] = b[i] + (i < h ? b[m + i] : 0);
  }
  karatsuba(sa, sb, m, mid, scratch + 4 * m - 1, k);
  for (i64 i = 0; i < 2 * m - 1; ++i) mid[i] -= out[i];
  for (i64 i = 0; i < 2 * h - 1; ++i) mid[i] -= out[2 * m + i];
  for (i64 i = 0; i < 2 * m - 1; ++i) out[m + i] += mid[i];
}

i64 karatsuba_low_scratch(i64 n) {
  if (n < karatsuba_leaf) return 0;
  const i64 m = (n + 1) / 2, h = n - m;
  return std::max(2 * m - 1 + karatsuba_scratch(m), h + karatsuba_low_scratch(h));
}

// out[0, n) = a * b mod z^n: a0 b0 in full, then the low halves of a0 b1 and a1 b0.
void karatsuba_low(const u32* a, const u32* b, i64 n, u32* out, u32* scratch,
                   const series_kernels& k) {
  if (n < karatsuba_leaf) {
    multiply_window_by(product_method::schoolbook, a, n, b, n, 0, n, out, k);
    return;
  }
  const i64 m = (n + 1) / 2, h = n - m;
  karatsuba(a, b, m, scratch, scratch + 2 * m - 1, k);
  const i64 low = std::min(n, 2 * m - 1);
  std::copy(scratch, scratch + low, out);
  std::fill(out + low, out + n, 0u);
  u32* t = scratch;
  karatsuba_low(a, b + m, h, t, scratch + h, k);
  for (i64 i = 0; i < h; ++i) out[m + i] += t[i];
  karatsuba_low(a + m, b, h, t, scratch + h, k);
  for (i64 i = 0; i < h; ++i) out[m + i] += t[i];
}

// The whole product; the longer factor in pieces as long as the shorter.
void karatsuba_full(const u32* a, i64 na, const u32* b, i64 nb, u32* out, const series_kernels& k) {
  if (na < nb) {
    std::swap(a, b);
    std::swap(na, nb);
  }
  if (nb < karatsuba_leaf) {
    multiply_window_by(product_method::schoolbook, a, na, b, nb, 0, na + nb - 1, out, k);
    return;
  }
  std::vector<u32> work(static_cast<std::size_t>(2 * nb - 1 + karatsuba_scratch(nb)));
  std::fill(out, out + na + nb - 1, 0u);
  for (i64 s = 0; s < na; s += nb) {
    const i64 len = std::min(nb, na - s);
    if (len == nb) {
      karatsuba(a + s, b, nb, work.data(), work.data() + 2 * nb - 1, k);
    } else {
      karatsuba_full(b, nb, a + s, len, work.data(), k);
    }
    for (i64 i = 0; i < len + nb - 1; ++i) out[s + i] += work[static_cast<std::size_t>(i)];
  }
}

}  // namespace

void karatsuba_window(const u32* a, i64 na, const u32* b, i64 nb, i64 first, i64 count, u32* out,
                      const series_kernels& k) {
  if (first == 0 && na == count && nb == count && count > 0) {
    std::vector<u32> scratch(static_cast<std::size_t>(karatsuba_low_scratch(count)));
    karatsuba_low(a, b, count, out, scratch.data(), k);
    return;
  }
  std::fill(out, out + count, 0u);
  if (na == 0 || nb == 0) return;
  std::vector<u32> full(static_cast<std::size_t>(na + nb - 1));
  karatsuba_full(a, na, b, nb, full.data(), k);
  for (i64 j = 0; j < count && first + j < na + nb - 1; ++j)
    out[j] = full[static_cast<std::size_t>(first + j)];
}

}  // namespace pathcount::testing
