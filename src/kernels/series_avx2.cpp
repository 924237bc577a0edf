// AVX2 series kernels: 8 lanes of 32 bits. Reached only through
// its kernel set (avx2_kernels), after that set's CPU check.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>
#include <cstdint>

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

PATHCOUNT_AVX2 inline void forward_butterfly(__m256i& u, __m256i& v, __m256i w, __m256i p,
                                             __m256i p_inv) {
  const __m256i s = reduce_once(_mm256_add_epi32(u, v), p);
  v = mont(_mm256_sub_epi32(_mm256_add_epi32(u, p), v), w, p, p_inv);
  u = s;
}

PATHCOUNT_AVX2 inline void inverse_butterfly(__m256i& u, __m256i& v, __m256i w, __m256i p,
                                             __m256i p_inv) {
  const __m256i t = mont(v, w, p, p_inv);
  v = reduce_once(_mm256_sub_epi32(_mm256_add_epi32(u, p), t), p);
  u = reduce_once(_mm256_add_epi32(u, t), p);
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

PATHCOUNT_AVX2 void mul_const(std::uint32_t* dst, const std::uint32_t* src, std::int64_t n,
                              std::uint32_t c, const ntt_prime& q) {
  const __m256i p = splat(q.p), p_inv = splat(q.p_inv), cv = splat(c);
  std::int64_t i = 0;
  for (; i + 8 <= n; i += 8) store(dst + i, mont(load(src + i), cv, p, p_inv));
  scalar_series.mul_const(dst + i, src + i, n - i, c, q);
}

PATHCOUNT_AVX2 void forward_layer(std::uint32_t* x, std::int64_t n, std::int64_t h,
                                  const std::uint32_t* roots, const ntt_prime& q) {
  const __m256i p = splat(q.p), p_inv = splat(q.p_inv);
  for (std::int64_t s = 0; s < n; s += 2 * h) {
    for (std::int64_t j = 0; j < h; j += 8) {
      __m256i u = load(x + s + j), v = load(x + s + j + h);
      forward_butterfly(u, v, load(roots + h + j), p, p_inv);
      store(x + s + j, u);
      store(x + s + j + h, v);
    }
  }
}

PATHCOUNT_AVX2 void inverse_layer(std::uint32_t* x, std::int64_t n, std::int64_t h,
                                  const std::uint32_t* roots, const ntt_prime& q) {
  const __m256i p = splat(q.p), p_inv = splat(q.p_inv);
  for (std::int64_t s = 0; s < n; s += 2 * h) {
    for (std::int64_t j = 0; j < h; j += 8) {
      __m256i u = load(x + s + j), v = load(x + s + j + h);
      inverse_butterfly(u, v, load(roots + h + j), p, p_inv);
      store(x + s + j, u);
      store(x + s + j + h, v);
    }
  }
}

// The layers h = 4, 2, 1 pair values inside one vector. On a chunk of 16 values
// (A, B), pair k of a layer is (i_k, i_k + h) with i_k = (k / h) 2h + k % h; pairs
// 0..3 lie in A and 4..7 in B, so a lane permute of each and a blend gather the
// u's and the v's, and the same (with a blend mask per layer) puts them back.
struct small_layers {
  __m256i u[3], v[3], back_a[3], back_b[3], from_v_a[3], from_v_b[3], w[3];  // h = 4 >> l
};

PATHCOUNT_AVX2 small_layers make_small_layers(const std::uint32_t* roots) {
  alignas(32) std::uint32_t iu[8], iv[8], ba[8], bb[8], va[8], vb[8], w[8];
  small_layers t;
  for (int l = 0; l < 3; ++l) {
    const int h = 4 >> l;
    for (int k = 0; k < 8; ++k) {
      iu[k] = static_cast<std::uint32_t>(((k / h) * 2 * h + k % h) % 8);
      iv[k] = static_cast<std::uint32_t>(((k / h) * 2 * h + k % h + h) % 8);
      w[k] = roots[h + k % h];
    }
    for (int i = 0; i < 16; ++i) {
      const int off = i % (2 * h);
      const int k = (i / (2 * h)) * h + (off < h ? off : off - h);
      (i < 8 ? ba[i] : bb[i - 8]) = static_cast<std::uint32_t>(k);
      (i < 8 ? va[i] : vb[i - 8]) = off < h ? 0u : ~0u;
    }
    t.u[l] = load(iu);
    t.v[l] = load(iv);
    t.back_a[l] = load(ba);
    t.back_b[l] = load(bb);
    t.from_v_a[l] = load(va);
    t.from_v_b[l] = load(vb);
    t.w[l] = load(w);
  }
  return t;
}

PATHCOUNT_AVX2 inline void small_gather(__m256i a, __m256i b, const small_layers& t, int l,
                                        __m256i& u, __m256i& v) {
  u = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(a, t.u[l]),
                         _mm256_permutevar8x32_epi32(b, t.u[l]), 0xF0);
  v = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(a, t.v[l]),
                         _mm256_permutevar8x32_epi32(b, t.v[l]), 0xF0);
}

PATHCOUNT_AVX2 inline void small_scatter(__m256i u, __m256i v, const small_layers& t, int l,
                                         __m256i& a, __m256i& b) {
  a = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(u, t.back_a[l]),
                         _mm256_permutevar8x32_epi32(v, t.back_a[l]), t.from_v_a[l]);
  b = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(u, t.back_b[l]),
                         _mm256_permutevar8x32_epi32(v, t.back_b[l]), t.from_v_b[l]);
}

PATHCOUNT_AVX2 void forward_block(std::uint32_t* x, std::int64_t n, const std::uint32_t* roots,
                                  const ntt_prime& q) {
  if (n < 16) {
    for (std::int64_t h = n / 2; h >= 1; h /= 2)
      series_ops::scalar_forward_layer(x, n, h, roots, q);
    return;
  }
  for (std::int64_t h = n / 2; h >= 8; h /= 2) forward_layer(x, n, h, roots, q);
  const small_layers t = make_small_layers(roots);
  const __m256i p = splat(q.p), p_inv = splat(q.p_inv);
  for (std::int64_t c = 0; c < n; c += 16) {
    __m256i a = load(x + c), b = load(x + c + 8), u, v;
    for (int l = 0; l < 3; ++l) {
      small_gather(a, b, t, l, u, v);
      forward_butterfly(u, v, t.w[l], p, p_inv);
      small_scatter(u, v, t, l, a, b);
    }
    store(x + c, a);
    store(x + c + 8, b);
  }
}

PATHCOUNT_AVX2 void inverse_block(std::uint32_t* x, std::int64_t n, const std::uint32_t* roots,
                                  const ntt_prime& q) {
  if (n < 16) {
    for (std::int64_t h = 1; h < n; h *= 2) series_ops::scalar_inverse_layer(x, n, h, roots, q);
    return;
  }
  const small_layers t = make_small_layers(roots);
  const __m256i p = splat(q.p), p_inv = splat(q.p_inv);
  for (std::int64_t c = 0; c < n; c += 16) {
    __m256i a = load(x + c), b = load(x + c + 8), u, v;
    for (int l = 2; l >= 0; --l) {
      small_gather(a, b, t, l, u, v);
      inverse_butterfly(u, v, t.w[l], p, p_inv);
      small_scatter(u, v, t, l, a, b);
    }
    store(x + c, a);
    store(x + c + 8, b);
  }
  for (std::int64_t h = 8; h < n; h *= 2) inverse_layer(x, n, h, roots, q);
}

void forward(std::uint32_t* x, std::int64_t n, const std::uint32_t* roots, const ntt_prime& q) {
  series_ops::forward_by_halves(x, n, roots, q, forward_layer, forward_block);
}

void inverse(std::uint32_t* x, std::int64_t n, const std::uint32_t* roots, const ntt_prime& q) {
  series_ops::inverse_by_halves(x, n, roots, q, inverse_layer, inverse_block);
}

PATHCOUNT_AVX2 void pointwise(std::uint32_t* x, const std::uint32_t* y, std::int64_t n,
                              const ntt_prime& q) {
  const __m256i p = splat(q.p), p_inv = splat(q.p_inv);
  std::int64_t i = 0;
  for (; i + 8 <= n; i += 8) store(x + i, mont(load(x + i), load(y + i), p, p_inv));
  scalar_series.pointwise(x + i, y + i, n - i, q);
}

PATHCOUNT_AVX2 void crt(const std::uint32_t* r0, const std::uint32_t* r1, const std::uint32_t* r2,
                        std::uint32_t* out, std::int64_t n, const crt_constants& c) {
  const __m256i p0 = splat(c.q0.p), p1 = splat(c.q1.p), p2 = splat(c.q2.p);
  const __m256i p1_inv = splat(c.q1.p_inv), p2_inv = splat(c.q2.p_inv);
  const __m256i c01 = splat(c.inv_p0_mod_p1), c012 = splat(c.inv_p0p1_mod_p2);
  const __m256i c12 = splat(c.inv_p1_mod_p2), p0p1 = splat(c.p0p1_mod_2_32);
  std::int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    // The scalar crt, lane by lane.
    const __m256i a = load(r0 + i);
    const __m256i a1 = reduce_once(a, p1);
    const __m256i t1 =
        mont(_mm256_sub_epi32(_mm256_add_epi32(load(r1 + i), p1), a1), c01, p1, p1_inv);
    const __m256i a2 = reduce_once(a, p2);
    const __m256i x =
        mont(_mm256_sub_epi32(_mm256_add_epi32(load(r2 + i), p2), a2), c012, p2, p2_inv);
    const __m256i y = mont(reduce_once(t1, p2), c12, p2, p2_inv);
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
    .crt = crt,
    .transform_unit = tuning::avx2.transform_unit,
};

}  // namespace pathcount

#endif
