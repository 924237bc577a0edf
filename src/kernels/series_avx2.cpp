// AVX2 series kernels: 8 lanes of 32 bits. Reached only through
// its kernel set (avx2_kernels), after that set's CPU check.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "kernels/series_kernels.h"
#include "kernels/series_ops.h"
#include "kernels/tuning.h"

#define PATHCOUNT_AVX2 __attribute__((target("avx2")))

namespace pathcount {
namespace {

// mont_mul lane by lane: 64-bit products of the even lanes and (shifted down) of
// the odd lanes; t - m p has a zero low half, so its high half is the result.
PATHCOUNT_AVX2 inline __m256i mont(__m256i a, __m256i b, __m256i p, __m256i p_inv) {
  const __m256i t_even = _mm256_mul_epu32(a, b);
  const __m256i t_odd = _mm256_mul_epu32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32));
  const __m256i m_even = _mm256_mul_epu32(t_even, p_inv);
  const __m256i m_odd = _mm256_mul_epu32(t_odd, p_inv);
  const __m256i d_even = _mm256_sub_epi64(t_even, _mm256_mul_epu32(m_even, p));
  const __m256i d_odd = _mm256_sub_epi64(t_odd, _mm256_mul_epu32(m_odd, p));
  const __m256i r = _mm256_blend_epi32(_mm256_srli_epi64(d_even, 32), d_odd, 0xAA);
  return _mm256_min_epu32(r, _mm256_add_epi32(r, p));  // (-p, p) -> [0, p)
}

// x in [0, 2p) -> [0, p): x - p wraps above x unless x >= p.
PATHCOUNT_AVX2 inline __m256i reduce_once(__m256i x, __m256i p) {
  return _mm256_min_epu32(x, _mm256_sub_epi32(x, p));
}

PATHCOUNT_AVX2 __m256i load(const std::uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
PATHCOUNT_AVX2 void store(std::uint32_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
PATHCOUNT_AVX2 __m256i splat(std::uint32_t c) {
  return _mm256_set1_epi32(static_cast<int>(c));
}

PATHCOUNT_AVX2 void axpy(std::uint32_t* out, const std::uint32_t* b, std::int64_t n,
                         std::uint32_t c) {
  const __m256i cv = splat(c);
  std::int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    store(out + i, _mm256_add_epi32(load(out + i), _mm256_mullo_epi32(cv, load(b + i))));
  }
  for (; i < n; ++i) out[i] += c * b[i];
}

PATHCOUNT_AVX2 void mul_add(std::uint32_t* out, const std::uint32_t* a, const std::uint32_t* b,
                            std::int64_t n) {
  std::int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    store(out + i, _mm256_add_epi32(load(out + i), _mm256_mullo_epi32(load(a + i), load(b + i))));
  }
  for (; i < n; ++i) out[i] += a[i] * b[i];
}

// Eight outputs per register, the taps' products summed in it.
PATHCOUNT_AVX2 void short_conv(std::uint32_t* out, const std::uint32_t* q, int taps,
                               const std::uint32_t* r, std::int64_t n) {
  std::int64_t j = 0;
  for (; j + 8 <= n; j += 8) {
    __m256i acc = _mm256_setzero_si256();
    for (int t = 0; t < taps; ++t)
      acc = _mm256_add_epi32(acc, _mm256_mullo_epi32(splat(q[t]), load(r + j + taps - 1 - t)));
    store(out + j, acc);
  }
  for (; j < n; ++j) {
    std::uint32_t sum = 0;
    for (int t = 0; t < taps; ++t) sum += q[t] * r[j + taps - 1 - t];
    out[j] = sum;
  }
}

PATHCOUNT_AVX2 inline __m256i masked_load(const std::uint32_t* p, __m256i m) {
  return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), m);
}

PATHCOUNT_AVX2 void varying_conv(const std::uint32_t* c, std::int64_t stride,
                                 const std::uint32_t* r, std::int64_t n, std::uint32_t* same,
                                 std::uint32_t* next) {
  // The last block masked: lanes past n load 0 and are not stored.
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (std::int64_t j = 0; j < n; j += 8) {
    const __m256i m = _mm256_cmpgt_epi32(
        splat(static_cast<std::uint32_t>(std::min<std::int64_t>(n - j, 8))), lane);
    __m256i a = _mm256_setzero_si256(), b = a;
    __m256i y =
        masked_load(r + j + 32, m);  // r[j + 32 - t] at t = 0; r[j + 31 - t] is that at t + 1
    for (int t = 0; t < 32; ++t) {
      const __m256i x = masked_load(r + j + 31 - t, m);
      const __m256i k = masked_load(c + t * stride + j, m);
      a = _mm256_add_epi32(a, _mm256_mullo_epi32(k, x));
      b = _mm256_add_epi32(b, _mm256_mullo_epi32(k, y));
      y = x;
    }
    _mm256_maskstore_epi32(reinterpret_cast<int*>(same + j), m, a);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(next + j), m, b);
  }
}

// b read backwards: load 8 values ending at b_last - i and reverse the lanes.
PATHCOUNT_AVX2 std::uint32_t dot_reversed(const std::uint32_t* a, const std::uint32_t* b_last,
                                          std::int64_t n) {
  const __m256i rev = _mm256_set_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i acc0 = _mm256_setzero_si256(), acc1 = _mm256_setzero_si256();
  std::int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i b0 = _mm256_permutevar8x32_epi32(load(b_last - i - 7), rev);
    const __m256i b1 = _mm256_permutevar8x32_epi32(load(b_last - i - 15), rev);
    acc0 = _mm256_add_epi32(acc0, _mm256_mullo_epi32(load(a + i), b0));
    acc1 = _mm256_add_epi32(acc1, _mm256_mullo_epi32(load(a + i + 8), b1));
  }
  if (i + 8 <= n) {
    const __m256i b0 = _mm256_permutevar8x32_epi32(load(b_last - i - 7), rev);
    acc0 = _mm256_add_epi32(acc0, _mm256_mullo_epi32(load(a + i), b0));
    i += 8;
  }
  const __m256i acc = _mm256_add_epi32(acc0, acc1);
  __m128i s = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
  auto sum = static_cast<std::uint32_t>(_mm_cvtsi128_si32(s));
  for (; i < n; ++i) sum += a[i] * *(b_last - i);
  return sum;
}

}  // namespace

namespace series_ops {

// Eight values of b, or for the last vector of a block only the lanes in
// `live` (the others read nothing and are 0).
PATHCOUNT_AVX2 inline __m256i window_load(const std::uint32_t* p, bool last, __m256i live) {
  return last ? _mm256_maskload_epi32(reinterpret_cast<const int*>(p), live) : load(p);
}

// out[0, 8 V) += the window's sums over i in [i0, i1), V vectors of outputs
// sharing each broadcast a[i]. Masked: the last vector reaches past the end of
// b for i < safe, where it reads only the lanes in `live`; from there on its
// reads stay inside b, and the lanes past the window's end sum values nobody
// reads (out has room for all 8 V). Two sets of accumulators, for even and odd
// i, keep the additions from waiting on each other when V is small.
template <int Stride, int V, bool Masked>
PATHCOUNT_AVX2 void window_block(const std::uint32_t* a, std::int64_t i0, std::int64_t i1,
                                 const std::uint32_t* bj, std::uint32_t* out, __m256i live,
                                 std::int64_t safe) {
  __m256i s[2][V];
  for (int v = 0; v < V; ++v) s[0][v] = s[1][v] = _mm256_setzero_si256();
  std::int64_t i = i0;
  if constexpr (Masked) {
    for (const std::int64_t end = std::min(i1, safe); i < end; ++i) {
      const __m256i a0 = splat(a[i]);
      for (int v = 0; v < V; ++v)
        s[0][v] = _mm256_add_epi32(
            s[0][v],
            _mm256_mullo_epi32(a0, window_load(bj - Stride * i + 8 * v, v == V - 1, live)));
    }
  }
  for (; i + 2 <= i1; i += 2) {
    const __m256i a0 = splat(a[i]), a1 = splat(a[i + 1]);
    for (int v = 0; v < V; ++v) {
      s[0][v] = _mm256_add_epi32(s[0][v], _mm256_mullo_epi32(a0, load(bj - Stride * i + 8 * v)));
      s[1][v] =
          _mm256_add_epi32(s[1][v], _mm256_mullo_epi32(a1, load(bj - Stride * (i + 1) + 8 * v)));
    }
  }
  if (i < i1) {
    const __m256i a0 = splat(a[i]);
    for (int v = 0; v < V; ++v)
      s[0][v] = _mm256_add_epi32(s[0][v], _mm256_mullo_epi32(a0, load(bj - Stride * i + 8 * v)));
  }
  for (int v = 0; v < V; ++v)
    store(out + 8 * v, _mm256_add_epi32(load(out + 8 * v), _mm256_add_epi32(s[0][v], s[1][v])));
}

// Four vectors of outputs at a time: each a[i] is broadcast once and meets the
// 32 values of b from b[n - 1 - i + j] on, so a and the window of b are read once
// per 32 outputs rather than once per output; the last outputs in one pass of up
// to four vectors, the last of them masked. a is taken a chunk at a time for all
// the outputs, so that the chunk and the part of b it meets stay in the
// first-level cache however long a is.
// Stride 1: window_dots; stride 2: window_dots_by_two (b read every other term).
template <int Stride>
PATHCOUNT_AVX2 void window_dots_strided(const std::uint32_t* a, std::int64_t n,
                                        const std::uint32_t* b, std::int64_t count,
                                        std::uint32_t* out) {
  constexpr std::int64_t chunk = tuning::window_chunk;
  const __m256i live = _mm256_cmpgt_epi32(splat(static_cast<std::uint32_t>(count % 8)),
                                          _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const std::int64_t full = count / 32 * 32, rest = count - full;
  const int vectors = static_cast<int>((rest + 7) / 8);
  const bool masked = rest % 8 != 0;
  // The outputs past the full blocks go through a copy with room for four whole
  // vectors. The last vector's reads pass the end of b by 8 vectors - rest
  // values at i = 0, by Stride fewer each i after: masked until `safe`.
  alignas(32) std::uint32_t tail[32] = {};
  const std::int64_t safe = (8 * vectors - rest + Stride - 1) / Stride;
  for (std::int64_t t = 0; t < rest; ++t) tail[t] = out[full + t];
  for (std::int64_t i0 = 0; i0 < n; i0 += chunk) {
    const std::int64_t i1 = std::min(n, i0 + chunk);
    for (std::int64_t j = 0; j < full; j += 32) {
      __m256i s0 = load(out + j), s1 = load(out + j + 8), s2 = load(out + j + 16),
              s3 = load(out + j + 24);
      const std::uint32_t* bj = b + Stride * (n - 1) + j;
      for (std::int64_t i = i0; i < i1; ++i) {
        const __m256i ai = splat(a[i]);
        s0 = _mm256_add_epi32(s0, _mm256_mullo_epi32(ai, load(bj - Stride * i)));
        s1 = _mm256_add_epi32(s1, _mm256_mullo_epi32(ai, load(bj - Stride * i + 8)));
        s2 = _mm256_add_epi32(s2, _mm256_mullo_epi32(ai, load(bj - Stride * i + 16)));
        s3 = _mm256_add_epi32(s3, _mm256_mullo_epi32(ai, load(bj - Stride * i + 24)));
      }
      store(out + j, s0);
      store(out + j + 8, s1);
      store(out + j + 16, s2);
      store(out + j + 24, s3);
    }
    const std::uint32_t* bj = b + Stride * (n - 1) + full;
    switch (vectors * 2 + (masked ? 1 : 0)) {
      case 2:
        window_block<Stride, 1, false>(a, i0, i1, bj, tail, live, safe);
        break;
      case 3:
        window_block<Stride, 1, true>(a, i0, i1, bj, tail, live, safe);
        break;
      case 4:
        window_block<Stride, 2, false>(a, i0, i1, bj, tail, live, safe);
        break;
      case 5:
        window_block<Stride, 2, true>(a, i0, i1, bj, tail, live, safe);
        break;
      case 6:
        window_block<Stride, 3, false>(a, i0, i1, bj, tail, live, safe);
        break;
      case 7:
        window_block<Stride, 3, true>(a, i0, i1, bj, tail, live, safe);
        break;
      case 9:
        window_block<Stride, 4, true>(a, i0, i1, bj, tail, live, safe);
        break;
      default:
        break;  // no outputs past the full blocks
    }
  }
  for (std::int64_t t = 0; t < rest; ++t) out[full + t] = tail[t];
}

PATHCOUNT_AVX2 void window_dots_avx2(const std::uint32_t* a, std::int64_t n, const std::uint32_t* b,
                                     std::int64_t count, std::uint32_t* out) {
  window_dots_strided<1>(a, n, b, count, out);
}

PATHCOUNT_AVX2 void window_dots_by_two_avx2(const std::uint32_t* a, std::int64_t n,
                                            const std::uint32_t* b, std::int64_t count,
                                            std::uint32_t* out) {
  window_dots_strided<2>(a, n, b, count, out);
}

}  // namespace series_ops

namespace {

// ---- Products by fixed factors ---------------------------------------------
// Shoup's form of a factor w < p: w itself and k = floor(w 2^32 / p). For any
// 32-bit x, q = floor(x k / 2^32) is floor(x w / p) or one less, so x w - q p,
// computed modulo 2^32, is x w mod p or that plus p: four multiplications
// (two for the high halves of x k, two low products) and no reduction of x.
// k_odd is k moved down to the even lanes, for the odd lanes' products.
struct alignas(32) lanes {
  std::uint32_t v[8];
};
struct shoup_lanes {
  lanes w, k, k_odd;
};

struct shoup_factor {
  __m256i w, k, k_odd;
};

PATHCOUNT_AVX2 inline __m256i odd_down(__m256i x) {
  return _mm256_srli_epi64(x, 32);
}

// x w mod p in [0, 2p), for any 32-bit x.
PATHCOUNT_AVX2 inline __m256i shoup_lazy(__m256i x, const shoup_factor& f, __m256i p) {
  const __m256i q_even = _mm256_mul_epu32(x, f.k);
  const __m256i q_odd = _mm256_mul_epu32(odd_down(x), f.k_odd);
  const __m256i q = _mm256_blend_epi32(odd_down(q_even), q_odd, 0xAA);
  return _mm256_sub_epi32(_mm256_mullo_epi32(x, f.w), _mm256_mullo_epi32(q, p));
}

// The same in [0, p).
PATHCOUNT_AVX2 inline __m256i shoup_mul(__m256i x, const shoup_factor& f, __m256i p) {
  return reduce_once(shoup_lazy(x, f, p), p);
}

// The Shoup form of W / R mod p, for W < p in Montgomery form: m = W p^-1 mod
// 2^32 makes W - m p = -hi(m p) 2^32 exactly, so w = p - hi(m p) (p for W = 0,
// hence the last reduction), and w 2^32 = W + (2^32 - m) p gives k = -m.
PATHCOUNT_AVX2 inline shoup_factor shoup_of_mont(__m256i mont_w, __m256i p, __m256i p_inv) {
  const __m256i m = _mm256_mullo_epi32(mont_w, p_inv);
  const __m256i hi =
      _mm256_blend_epi32(odd_down(_mm256_mul_epu32(m, p)), _mm256_mul_epu32(odd_down(m), p), 0xAA);
  const __m256i k = _mm256_sub_epi32(_mm256_setzero_si256(), m);
  return {reduce_once(_mm256_sub_epi32(p, hi), p), k, odd_down(k)};
}

PATHCOUNT_AVX2 inline void store_factor(shoup_lanes& l, const shoup_factor& f) {
  store(l.w.v, f.w);
  store(l.k.v, f.k);
  store(l.k_odd.v, f.k_odd);
}

PATHCOUNT_AVX2 void mul_const(std::uint32_t* dst, const std::uint32_t* src, std::int64_t n,
                              std::uint32_t c, const ntt_prime& q) {
  const __m256i p = splat(q.p);
  const shoup_factor f = shoup_of_mont(splat(c), p, splat(q.p_inv));
  std::int64_t i = 0;
  for (; i + 8 <= n; i += 8) store(dst + i, shoup_mul(load(src + i), f, p));
  scalar_series.mul_const(dst + i, src + i, n - i, c, q);
}

// ---- Roots of the transform -------------------------------------------------
// Two ways to multiply by a vector of the table's roots roots[i, i + 8):
// - `shoup_roots` reads them in Shoup's form from a copy made for the call
//   (4 multiplications a product), for the layers whose roots are read many
//   times: every layer of a block, and the layers above whose roots fit the copy;
// - `table_roots` reads the table itself and multiplies by Montgomery's rule
//   (6 multiplications, one of them for the root), for the top layers, whose
//   roots are read once or a few times each.
// Both take any 32-bit x and return x w mod p in [0, p). The products come K at
// a time, step by step, so that K independent chains sit side by side in the
// instruction stream.

// Roots up to this index are copied in Shoup's form (12 bytes a root).
constexpr std::int64_t shoup_roots_max = std::int64_t{1} << 15;

struct shoup_roots {
  const shoup_lanes* t;  // t[i / 8] holds roots[i, i + 8) for 8 <= i < the copy's end
  using factor = const shoup_lanes*;
  using cursor = const shoup_lanes*;
  cursor at(std::int64_t i) const { return t + i / 8; }
  // The factor v vectors on from c.
  static factor get(cursor c, std::int64_t v) { return c + v; }
  template <int K>
  PATHCOUNT_AVX2 static void mul(__m256i (&x)[K], const factor (&f)[K], __m256i p) {
    __m256i q_even[K], q_odd[K];
    for (int k = 0; k < K; ++k) q_even[k] = _mm256_mul_epu32(x[k], load(f[k]->k.v));
    for (int k = 0; k < K; ++k) q_odd[k] = _mm256_mul_epu32(odd_down(x[k]), load(f[k]->k_odd.v));
    for (int k = 0; k < K; ++k) q_even[k] = _mm256_blend_epi32(odd_down(q_even[k]), q_odd[k], 0xAA);
    for (int k = 0; k < K; ++k)
      x[k] = _mm256_sub_epi32(_mm256_mullo_epi32(x[k], load(f[k]->w.v)),
                              _mm256_mullo_epi32(q_even[k], p));
    for (int k = 0; k < K; ++k) x[k] = reduce_once(x[k], p);
  }
};

struct table_roots {
  const std::uint32_t* roots;
  __m256i p_inv;
  using factor = const std::uint32_t*;
  using cursor = const std::uint32_t*;
  cursor at(std::int64_t i) const { return roots + i; }
  static factor get(cursor c, std::int64_t v) { return c + 8 * v; }
  // m = x W p^-1 makes x W - m p a multiple of 2^32 in each lane, so the 64-bit
  // differences' high halves are x W / 2^32 mod p, in (-p, p).
  template <int K>
  PATHCOUNT_AVX2 void mul(__m256i (&x)[K], const factor (&f)[K], __m256i p) const {
    __m256i m[K], d_even[K], d_odd[K];
    for (int k = 0; k < K; ++k)
      m[k] = _mm256_mullo_epi32(x[k], _mm256_mullo_epi32(load(f[k]), p_inv));
    for (int k = 0; k < K; ++k)
      d_even[k] = _mm256_sub_epi64(_mm256_mul_epu32(x[k], load(f[k])), _mm256_mul_epu32(m[k], p));
    for (int k = 0; k < K; ++k)
      d_odd[k] = _mm256_sub_epi64(_mm256_mul_epu32(odd_down(x[k]), odd_down(load(f[k]))),
                                  _mm256_mul_epu32(odd_down(m[k]), p));
    for (int k = 0; k < K; ++k) {
      const __m256i r = _mm256_blend_epi32(odd_down(d_even[k]), d_odd[k], 0xAA);
      x[k] = _mm256_min_epu32(r, _mm256_add_epi32(r, p));  // (-p, p) -> [0, p)
    }
  }
};

// ---- Butterflies on values in [0, p), K at a time ---------------------------------
// Forward (decimation in frequency): (u, v) -> (u + v, (u - v) w).
template <class Roots, int K>
PATHCOUNT_AVX2 inline void forward_butterflies(const Roots& roots, __m256i (&u)[K], __m256i (&v)[K],
                                               const typename Roots::factor (&w)[K], __m256i p) {
  for (int k = 0; k < K; ++k) {
    const __m256i d = _mm256_add_epi32(_mm256_sub_epi32(u[k], v[k]), p);  // (0, 2p)
    u[k] = reduce_once(_mm256_add_epi32(u[k], v[k]), p);
    v[k] = d;
  }
  roots.mul(v, w, p);
}

// Inverse (decimation in time): (u, v) -> (u + v w, u - v w).
template <class Roots, int K>
PATHCOUNT_AVX2 inline void inverse_butterflies(const Roots& roots, __m256i (&u)[K], __m256i (&v)[K],
                                               const typename Roots::factor (&w)[K], __m256i p) {
  roots.mul(v, w, p);
  for (int k = 0; k < K; ++k) {
    const __m256i d = _mm256_sub_epi32(u[k], v[k]);
    u[k] = reduce_once(_mm256_add_epi32(u[k], v[k]), p);
    v[k] = _mm256_min_epu32(d, _mm256_add_epi32(d, p));
  }
}

// The same with w = 1 (the table's roots[1] is R mod p, 1 in Montgomery form).
template <int K>
PATHCOUNT_AVX2 inline void unit_butterflies(__m256i (&u)[K], __m256i (&v)[K], __m256i p) {
  for (int k = 0; k < K; ++k) {
    const __m256i d = _mm256_sub_epi32(u[k], v[k]);
    u[k] = reduce_once(_mm256_add_epi32(u[k], v[k]), p);
    v[k] = _mm256_min_epu32(d, _mm256_add_epi32(d, p));
  }
}

// ---- Passes over memory -------------------------------------------------------
// The loops count vectors, so that every address is a base plus the count.
// Layers h and h / 2 in one pass (h >= 16): the four values s + j + {0, 1, 2,
// 3} h / 2 meet in layer h by roots[h + j] and roots[h + j + h / 2], and in
// layer h / 2 by roots[h / 2 + j].
template <bool Inverse, class Roots>
PATHCOUNT_AVX2 void pass4(std::uint32_t* x, std::int64_t len, std::int64_t h, const Roots& roots,
                          __m256i p) {
  const std::int64_t g = h / 2, vectors = g / 8;
  const typename Roots::cursor r_low = roots.at(h), r_high = roots.at(h + g), r_next = roots.at(g);
  for (std::int64_t s = 0; s < len; s += 2 * h) {
    std::uint32_t* const y0 = x + s;
    std::uint32_t* const y1 = y0 + g;
    std::uint32_t* const y2 = y0 + h;
    std::uint32_t* const y3 = y2 + g;
    for (std::int64_t v = 0; v < vectors; ++v) {
      const typename Roots::factor next = Roots::get(r_next, v);
      const typename Roots::factor top[2] = {Roots::get(r_low, v), Roots::get(r_high, v)};
      const typename Roots::factor both[2] = {next, next};
      if constexpr (Inverse) {
        __m256i u[2] = {load(y0 + 8 * v), load(y2 + 8 * v)};
        __m256i w[2] = {load(y1 + 8 * v), load(y3 + 8 * v)};
        inverse_butterflies(roots, u, w, both, p);  // (a0, a1), (a2, a3)
        __m256i a[2] = {u[0], w[0]}, b[2] = {u[1], w[1]};
        inverse_butterflies(roots, a, b, top, p);  // (a0, a2), (a1, a3)
        store(y0 + 8 * v, a[0]);
        store(y1 + 8 * v, a[1]);
        store(y2 + 8 * v, b[0]);
        store(y3 + 8 * v, b[1]);
      } else {
        __m256i a[2] = {load(y0 + 8 * v), load(y1 + 8 * v)};
        __m256i b[2] = {load(y2 + 8 * v), load(y3 + 8 * v)};
        forward_butterflies(roots, a, b, top, p);  // (a0, a2), (a1, a3)
        __m256i u[2] = {a[0], b[0]}, w[2] = {a[1], b[1]};
        forward_butterflies(roots, u, w, both, p);  // (a0, a1), (a2, a3)
        store(y0 + 8 * v, u[0]);
        store(y1 + 8 * v, w[0]);
        store(y2 + 8 * v, u[1]);
        store(y3 + 8 * v, w[1]);
      }
    }
  }
}

// ---- The last three or four layers, in registers --------------------------------
// Sixteen values in two vectors A = x[0, 8), B = x[8, 16). Layer 8 (when the
// chunk takes it; otherwise the passes did) pairs A with B. Layer 4 pairs the halves of each: u =
// (A0-3, B0-3), v = (A4-7, B4-7) by two lane-crossing permutes. From there each layer regroups the
// last one's results with one pair of in-lane shuffles, never going back to the natural order until
// the end:
//   layer 2: u = (A0 A1 A4 A5 | B0 B1 B4 B5), v = (A2 A3 A6 A7 | B2 B3 B6 B7)
//            (64-bit unpacks of layer 4's u and v);
//   layer 1: u = (A0 A4 A2 A6 | ...), v = (A1 A5 A3 A7 | ...) (shufps of
//            layer 2's u and v);
// and back by 32-bit unpacks (to layer 2's order), 64-bit unpacks (layer 4's)
// and the permutes (natural). 12 shuffles for the last layers of 16 values. The
// inverse runs the same steps backwards. K chunks of 16 at a time.
struct small_roots {
  shoup_lanes w8, w4, w2, w1;  // the roots of each layer in the lanes' order above
  bool unit1;                  // roots[1] is R mod p: layer 1 multiplies by 1
};

PATHCOUNT_AVX2 inline __m256i shufps(__m256i a, __m256i b, int odd) {
  const __m256 fa = _mm256_castsi256_ps(a), fb = _mm256_castsi256_ps(b);
  return _mm256_castps_si256(odd ? _mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1))
                                 : _mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0)));
}

template <int K>
inline void splat_factor(shoup_roots::factor (&f)[K], const shoup_lanes& l) {
  for (int k = 0; k < K; ++k) f[k] = &l;
}

template <bool Deep, bool Unit1, int K>
PATHCOUNT_AVX2 inline void forward_chunks(std::uint32_t* x, const small_roots& r, __m256i p) {
  __m256i a[K], b[K], u[K], v[K];
  shoup_roots::factor f[K];
  for (int k = 0; k < K; ++k) a[k] = load(x + 16 * k), b[k] = load(x + 16 * k + 8);
  if constexpr (Deep) {
    splat_factor(f, r.w8);
    forward_butterflies(shoup_roots{}, a, b, f, p);
  }
  for (int k = 0; k < K; ++k) {
    u[k] = _mm256_permute2x128_si256(a[k], b[k], 0x20);
    v[k] = _mm256_permute2x128_si256(a[k], b[k], 0x31);
  }
  splat_factor(f, r.w4);
  forward_butterflies(shoup_roots{}, u, v, f, p);
  for (int k = 0; k < K; ++k) {
    a[k] = _mm256_unpacklo_epi64(u[k], v[k]);
    b[k] = _mm256_unpackhi_epi64(u[k], v[k]);
  }
  splat_factor(f, r.w2);
  forward_butterflies(shoup_roots{}, a, b, f, p);
  for (int k = 0; k < K; ++k) {
    u[k] = shufps(a[k], b[k], 0);
    v[k] = shufps(a[k], b[k], 1);
  }
  if constexpr (Unit1) {
    unit_butterflies(u, v, p);
  } else {
    splat_factor(f, r.w1);
    forward_butterflies(shoup_roots{}, u, v, f, p);
  }
  for (int k = 0; k < K; ++k) {
    a[k] = _mm256_unpacklo_epi32(u[k], v[k]);
    b[k] = _mm256_unpackhi_epi32(u[k], v[k]);
    u[k] = _mm256_unpacklo_epi64(a[k], b[k]);
    v[k] = _mm256_unpackhi_epi64(a[k], b[k]);
    store(x + 16 * k, _mm256_permute2x128_si256(u[k], v[k], 0x20));
    store(x + 16 * k + 8, _mm256_permute2x128_si256(u[k], v[k], 0x31));
  }
}

template <bool Deep, bool Unit1, int K>
PATHCOUNT_AVX2 inline void inverse_chunks(std::uint32_t* x, const small_roots& r, __m256i p) {
  __m256i a[K], b[K], u[K], v[K];
  shoup_roots::factor f[K];
  for (int k = 0; k < K; ++k) {
    a[k] = load(x + 16 * k);
    b[k] = load(x + 16 * k + 8);
    u[k] = _mm256_permute2x128_si256(a[k], b[k], 0x20);
    v[k] = _mm256_permute2x128_si256(a[k], b[k], 0x31);
    a[k] = _mm256_unpacklo_epi64(u[k], v[k]);
    b[k] = _mm256_unpackhi_epi64(u[k], v[k]);
    u[k] = shufps(a[k], b[k], 0);
    v[k] = shufps(a[k], b[k], 1);
  }
  if constexpr (Unit1) {
    unit_butterflies(u, v, p);
  } else {
    splat_factor(f, r.w1);
    inverse_butterflies(shoup_roots{}, u, v, f, p);
  }
  for (int k = 0; k < K; ++k) {
    a[k] = _mm256_unpacklo_epi32(u[k], v[k]);
    b[k] = _mm256_unpackhi_epi32(u[k], v[k]);
  }
  splat_factor(f, r.w2);
  inverse_butterflies(shoup_roots{}, a, b, f, p);
  for (int k = 0; k < K; ++k) {
    u[k] = _mm256_unpacklo_epi64(a[k], b[k]);
    v[k] = _mm256_unpackhi_epi64(a[k], b[k]);
  }
  splat_factor(f, r.w4);
  inverse_butterflies(shoup_roots{}, u, v, f, p);
  for (int k = 0; k < K; ++k) {
    a[k] = _mm256_permute2x128_si256(u[k], v[k], 0x20);
    b[k] = _mm256_permute2x128_si256(u[k], v[k], 0x31);
  }
  if constexpr (Deep) {
    splat_factor(f, r.w8);
    inverse_butterflies(shoup_roots{}, a, b, f, p);
  }
  for (int k = 0; k < K; ++k) {
    store(x + 16 * k, a[k]);
    store(x + 16 * k + 8, b[k]);
  }
}

// Chunks of 16 over x[0, n), four at a time (n is a multiple of 16): layers 8,
// 4, 2 and 1 (Deep) or 4, 2 and 1. Four chains of four layers side by side ran
// about a fifth faster than two (a chunk's layers follow each other), on a Zen 4.
template <bool Inverse, bool Deep, bool Unit1>
PATHCOUNT_AVX2 void last_layers(std::uint32_t* x, std::int64_t n, const small_roots& r, __m256i p) {
  std::int64_t s = 0;
  for (; s + 64 <= n; s += 64) {
    Inverse ? inverse_chunks<Deep, Unit1, 4>(x + s, r, p)
            : forward_chunks<Deep, Unit1, 4>(x + s, r, p);
  }
  for (; s < n; s += 16) {
    Inverse ? inverse_chunks<Deep, Unit1, 1>(x + s, r, p)
            : forward_chunks<Deep, Unit1, 1>(x + s, r, p);
  }
}

// The blocks: 2^transform_block_log values when that leaves an even number of
// layers above them, else twice as many, so that every pass above takes two
// layers (halving the block instead was no faster at 2^21 on a Zen 4).
inline std::int64_t block_for(std::int64_t n) {
  const int log_n = std::countr_zero(static_cast<std::uint64_t>(n));
  const int b = tuning::transform_block_log;
  return std::int64_t{1} << ((log_n - b) % 2 == 0 ? b : b + 1);
}

// ---- One call's copy of the roots ----------------------------------------------
// The Shoup forms of roots[8, end) and of the last layers', kept per thread so
// that calls do not allocate. The table may change between calls: a call whose
// prime and roots[8, end) are those the copy was made from (the products run
// two forward transforms and an inverse on one table) compares them and keeps
// the copy, 2 loads and 2 operations per 8 roots instead of about 14.
struct call_roots {
  std::vector<shoup_lanes> shoup;
  std::vector<lanes> source;  // the roots the copy was made from
  std::uint32_t p = 0;        // and their prime
  std::int64_t made = 0;      // the copy holds roots[8, made)
  std::int64_t end = 0;       // this call reads roots[8, end) from the copy
  small_roots small;
};

// roots[8, end) as they were when the copy was made.
PATHCOUNT_AVX2 bool same_roots(const call_roots& c, const std::uint32_t* roots, std::int64_t end) {
  __m256i diff = _mm256_setzero_si256();
  for (std::int64_t i = 8; i < end; i += 8) {
    diff = _mm256_or_si256(
        diff, _mm256_xor_si256(load(roots + i), load(c.source[static_cast<std::size_t>(i / 8)].v)));
  }
  return _mm256_testz_si256(diff, diff) != 0;
}

PATHCOUNT_AVX2 const call_roots& prepare_roots(const std::uint32_t* roots, std::int64_t n,
                                               const ntt_prime& q) {
  static thread_local call_roots c;
  const __m256i p = splat(q.p), p_inv = splat(q.p_inv);
  const std::int64_t end = std::min(n, std::max(shoup_roots_max, block_for(n)));
  c.end = end;
  if (c.p != q.p || c.made < end || !same_roots(c, roots, end)) {
    if (static_cast<std::int64_t>(c.shoup.size()) < end / 8) {
      c.shoup.resize(static_cast<std::size_t>(end / 8));
      c.source.resize(static_cast<std::size_t>(end / 8));
    }
    for (std::int64_t i = 8; i < end; i += 8) {
      const __m256i w = load(roots + i);
      store(c.source[static_cast<std::size_t>(i / 8)].v, w);
      store_factor(c.shoup[static_cast<std::size_t>(i / 8)], shoup_of_mont(w, p, p_inv));
    }
    c.p = q.p;
    c.made = end;
  }
  store_factor(c.small.w8, shoup_of_mont(load(roots + 8), p, p_inv));
  const __m256i w4 = _mm256_setr_epi32(static_cast<int>(roots[4]), static_cast<int>(roots[5]),
                                       static_cast<int>(roots[6]), static_cast<int>(roots[7]),
                                       static_cast<int>(roots[4]), static_cast<int>(roots[5]),
                                       static_cast<int>(roots[6]), static_cast<int>(roots[7]));
  store_factor(c.small.w4, shoup_of_mont(w4, p, p_inv));
  const __m256i w2 = _mm256_setr_epi32(static_cast<int>(roots[2]), static_cast<int>(roots[3]),
                                       static_cast<int>(roots[2]), static_cast<int>(roots[3]),
                                       static_cast<int>(roots[2]), static_cast<int>(roots[3]),
                                       static_cast<int>(roots[2]), static_cast<int>(roots[3]));
  store_factor(c.small.w2, shoup_of_mont(w2, p, p_inv));
  store_factor(c.small.w1, shoup_of_mont(splat(roots[1]), p, p_inv));
  c.small.unit1 = roots[1] == static_cast<std::uint32_t>((std::uint64_t{1} << 32) % q.p);
  return c;
}

// ---- Blocks and the walk above them ----------------------------------------------
// A block of 16 <= n values (in the first- and second-level caches with its
// roots): the layers from n / 2 down two at a time, then the last three or four
// in registers, whichever leaves an even number for the passes.
template <bool Unit1>
PATHCOUNT_AVX2 void forward_block(std::uint32_t* x, std::int64_t n, const call_roots& c,
                                  __m256i p) {
  const shoup_roots roots{c.shoup.data()};
  const bool deep = std::countr_zero(static_cast<std::uint64_t>(n)) % 2 == 0;
  const std::int64_t last = deep ? 16 : 8;  // the lowest layer of the passes
  for (std::int64_t h = n / 2; h >= last; h /= 4) pass4<false>(x, n, h, roots, p);
  deep ? last_layers<false, true, Unit1>(x, n, c.small, p)
       : last_layers<false, false, Unit1>(x, n, c.small, p);
}

template <bool Unit1>
PATHCOUNT_AVX2 void inverse_block(std::uint32_t* x, std::int64_t n, const call_roots& c,
                                  __m256i p) {
  const shoup_roots roots{c.shoup.data()};
  const bool deep = std::countr_zero(static_cast<std::uint64_t>(n)) % 2 == 0;
  deep ? last_layers<true, true, Unit1>(x, n, c.small, p)
       : last_layers<true, false, Unit1>(x, n, c.small, p);
  for (std::int64_t h = deep ? 32 : 16; h < n; h *= 4) pass4<true>(x, n, h, roots, p);
}

// Above the block: the top two layers in one pass over all n values, then each
// quarter on its own, so that the passes over the smaller parts run in the
// caches that hold them.
template <bool Unit1>
PATHCOUNT_AVX2 void forward_walk(std::uint32_t* x, std::int64_t n, std::int64_t block,
                                 const std::uint32_t* table, const call_roots& c, __m256i p,
                                 __m256i p_inv) {
  if (n <= block) {
    forward_block<Unit1>(x, n, c, p);
    return;
  }
  if (n <= c.end) {
    pass4<false>(x, n, n / 2, shoup_roots{c.shoup.data()}, p);
  } else {
    pass4<false>(x, n, n / 2, table_roots{table, p_inv}, p);
  }
  for (int i = 0; i < 4; ++i)
    forward_walk<Unit1>(x + i * (n / 4), n / 4, block, table, c, p, p_inv);
}

template <bool Unit1>
PATHCOUNT_AVX2 void inverse_walk(std::uint32_t* x, std::int64_t n, std::int64_t block,
                                 const std::uint32_t* table, const call_roots& c, __m256i p,
                                 __m256i p_inv) {
  if (n <= block) {
    inverse_block<Unit1>(x, n, c, p);
    return;
  }
  for (int i = 0; i < 4; ++i)
    inverse_walk<Unit1>(x + i * (n / 4), n / 4, block, table, c, p, p_inv);
  if (n <= c.end) {
    pass4<true>(x, n, n / 2, shoup_roots{c.shoup.data()}, p);
  } else {
    pass4<true>(x, n, n / 2, table_roots{table, p_inv}, p);
  }
}

PATHCOUNT_AVX2 void forward(std::uint32_t* x, std::int64_t n, const std::uint32_t* roots,
                            const ntt_prime& q) {
  if (n < 16) {
    for (std::int64_t h = n / 2; h >= 1; h /= 2)
      series_ops::scalar_forward_layer(x, n, h, roots, q);
    return;
  }
  const call_roots& c = prepare_roots(roots, n, q);
  const __m256i p = splat(q.p), p_inv = splat(q.p_inv);
  if (c.small.unit1) {
    forward_walk<true>(x, n, block_for(n), roots, c, p, p_inv);
  } else {
    forward_walk<false>(x, n, block_for(n), roots, c, p, p_inv);
  }
}

PATHCOUNT_AVX2 void inverse(std::uint32_t* x, std::int64_t n, const std::uint32_t* roots,
                            const ntt_prime& q) {
  if (n < 16) {
    for (std::int64_t h = 1; h < n; h *= 2) series_ops::scalar_inverse_layer(x, n, h, roots, q);
    return;
  }
  const call_roots& c = prepare_roots(roots, n, q);
  const __m256i p = splat(q.p), p_inv = splat(q.p_inv);
  if (c.small.unit1) {
    inverse_walk<true>(x, n, block_for(n), roots, c, p, p_inv);
  } else {
    inverse_walk<false>(x, n, block_for(n), roots, c, p, p_inv);
  }
}

PATHCOUNT_AVX2 void pointwise(std::uint32_t* x, const std::uint32_t* y, std::int64_t n,
                              const ntt_prime& q) {
  const __m256i p = splat(q.p), p_inv = splat(q.p_inv);
  std::int64_t i = 0;
  for (; i + 8 <= n; i += 8) store(x + i, mont(load(x + i), load(y + i), p, p_inv));
  scalar_series.pointwise(x + i, y + i, n - i, q);
}

PATHCOUNT_AVX2 void pointwise_add(std::uint32_t* acc, const std::uint32_t* x,
                                  const std::uint32_t* y, std::int64_t n, const ntt_prime& q) {
  const __m256i p = splat(q.p), p_inv = splat(q.p_inv);
  std::int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i t = mont(load(x + i), load(y + i), p, p_inv);
    store(acc + i, reduce_once(_mm256_add_epi32(load(acc + i), t), p));
  }
  scalar_series.pointwise_add(acc + i, x + i, y + i, n - i, q);
}

PATHCOUNT_AVX2 void crt(const std::uint32_t* r0, const std::uint32_t* r1, const std::uint32_t* r2,
                        std::uint32_t* out, std::int64_t n, const crt_constants& c) {
  const __m256i p0 = splat(c.q0.p), p1 = splat(c.q1.p), p2 = splat(c.q2.p);
  // The Montgomery products by the constants, in Shoup's form (the same values).
  const shoup_factor c01 = shoup_of_mont(splat(c.inv_p0_mod_p1), p1, splat(c.q1.p_inv));
  const shoup_factor c012 = shoup_of_mont(splat(c.inv_p0p1_mod_p2), p2, splat(c.q2.p_inv));
  const shoup_factor c12 = shoup_of_mont(splat(c.inv_p1_mod_p2), p2, splat(c.q2.p_inv));
  const __m256i p0p1 = splat(c.p0p1_mod_2_32);
  std::int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    // The scalar crt, lane by lane.
    const __m256i a = load(r0 + i);
    const __m256i a1 = reduce_once(a, p1);
    const __m256i t1 = shoup_mul(_mm256_sub_epi32(_mm256_add_epi32(load(r1 + i), p1), a1), c01, p1);
    const __m256i a2 = reduce_once(a, p2);
    const __m256i x = shoup_mul(_mm256_sub_epi32(_mm256_add_epi32(load(r2 + i), p2), a2), c012, p2);
    const __m256i y = shoup_mul(reduce_once(t1, p2), c12, p2);
    const __m256i d = _mm256_sub_epi32(x, y);
    const __m256i t2 = _mm256_min_epu32(d, _mm256_add_epi32(d, p2));
    store(out + i, _mm256_add_epi32(a, _mm256_add_epi32(_mm256_mullo_epi32(p0, t1),
                                                        _mm256_mullo_epi32(p0p1, t2))));
  }
  scalar_series.crt(r0 + i, r1 + i, r2 + i, out + i, n - i, c);
}

}  // namespace

const series_kernels avx2_series = {
    .name = "avx2",
    .axpy = axpy,
    .mul_add = mul_add,
    .short_conv = short_conv,
    .varying_conv = varying_conv,
    .dot_reversed = dot_reversed,
    .window_dots = series_ops::window_dots_avx2,
    .window_dots_by_two = series_ops::window_dots_by_two_avx2,
    .mul_const = mul_const,
    .forward = forward,
    .inverse = inverse,
    .pointwise = pointwise,
    .pointwise_add = pointwise_add,
    .crt = crt,
    .transform_unit = tuning::avx2.transform_unit,
};

}  // namespace pathcount

#endif
