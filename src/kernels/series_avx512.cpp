// AVX-512 series kernels: 16 lanes of 32 bits (8 for the windows' short
// rests). Reached only through its kernel set (avx512_kernels), after that
// set's CPU check.
// GCC 12 warns inside its own AVX-512 header (the deliberately undefined source
// of the unmasked forms, once inlined); nothing in this file is uninitialised.
#if defined(__x86_64__) || defined(__i386__)

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <algorithm>
#include <cstdint>

#include "kernels/series_kernels.h"
#include "kernels/series_ops.h"
#include "kernels/tuning.h"

#define PATHCOUNT_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq")))

namespace pathcount {
namespace {

// mont_mul lane by lane: 64-bit products of the even lanes and (shifted down) of
// the odd lanes; t - m p has a zero low half, so its high half is the result.
PATHCOUNT_AVX512 inline __m512i mont(__m512i a, __m512i b, __m512i p, __m512i p_inv) {
  const __m512i t_even = _mm512_mul_epu32(a, b);
  const __m512i t_odd = _mm512_mul_epu32(_mm512_srli_epi64(a, 32), _mm512_srli_epi64(b, 32));
  const __m512i m_even = _mm512_mul_epu32(t_even, p_inv);
  const __m512i m_odd = _mm512_mul_epu32(t_odd, p_inv);
  const __m512i d_even = _mm512_sub_epi64(t_even, _mm512_mul_epu32(m_even, p));
  const __m512i d_odd = _mm512_sub_epi64(t_odd, _mm512_mul_epu32(m_odd, p));
  const __m512i r = _mm512_mask_blend_epi32(0xAAAA, _mm512_srli_epi64(d_even, 32), d_odd);
  return _mm512_min_epu32(r, _mm512_add_epi32(r, p));  // (-p, p) -> [0, p)
}

// x in [0, 2p) -> [0, p): x - p wraps above x unless x >= p.
PATHCOUNT_AVX512 inline __m512i reduce_once(__m512i x, __m512i p) {
  return _mm512_min_epu32(x, _mm512_sub_epi32(x, p));
}

PATHCOUNT_AVX512 inline void forward_butterfly(__m512i& u, __m512i& v, __m512i w, __m512i p,
                                               __m512i p_inv) {
  const __m512i s = reduce_once(_mm512_add_epi32(u, v), p);
  v = mont(_mm512_sub_epi32(_mm512_add_epi32(u, p), v), w, p, p_inv);
  u = s;
}

PATHCOUNT_AVX512 inline void inverse_butterfly(__m512i& u, __m512i& v, __m512i w, __m512i p,
                                               __m512i p_inv) {
  const __m512i t = mont(v, w, p, p_inv);
  v = reduce_once(_mm512_sub_epi32(_mm512_add_epi32(u, p), t), p);
  u = reduce_once(_mm512_add_epi32(u, t), p);
}

PATHCOUNT_AVX512 void axpy(std::uint32_t* out, const std::uint32_t* b, std::int64_t n,
                           std::uint32_t c) {
  const __m512i cv = _mm512_set1_epi32(static_cast<int>(c));
  std::int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512i o = _mm512_loadu_si512(out + i);
    const __m512i bv = _mm512_loadu_si512(b + i);
    _mm512_storeu_si512(out + i, _mm512_add_epi32(o, _mm512_mullo_epi32(cv, bv)));
  }
  if (i < n) {
    const auto m = static_cast<__mmask16>((1u << (n - i)) - 1);
    const __m512i o = _mm512_maskz_loadu_epi32(m, out + i);
    const __m512i bv = _mm512_maskz_loadu_epi32(m, b + i);
    _mm512_mask_storeu_epi32(out + i, m, _mm512_add_epi32(o, _mm512_mullo_epi32(cv, bv)));
  }
}

PATHCOUNT_AVX512 void mul_add(std::uint32_t* out, const std::uint32_t* a, const std::uint32_t* b,
                              std::int64_t n) {
  std::int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512i o = _mm512_loadu_si512(out + i);
    const __m512i p = _mm512_mullo_epi32(_mm512_loadu_si512(a + i), _mm512_loadu_si512(b + i));
    _mm512_storeu_si512(out + i, _mm512_add_epi32(o, p));
  }
  for (; i < n; ++i) out[i] += a[i] * b[i];
}

// Sixteen outputs per register, the taps' products summed in it; the tail masked.
PATHCOUNT_AVX512 void short_conv(std::uint32_t* out, const std::uint32_t* q, int taps,
                                 const std::uint32_t* r, std::int64_t n) {
  for (std::int64_t j = 0; j < n; j += 16) {
    const auto m = static_cast<__mmask16>(n - j >= 16 ? 0xFFFF : (1u << (n - j)) - 1);
    __m512i acc = _mm512_setzero_si512();
    for (int t = 0; t < taps; ++t) {
      const __m512i x = _mm512_maskz_loadu_epi32(m, r + j + taps - 1 - t);
      acc = _mm512_add_epi32(acc, _mm512_mullo_epi32(_mm512_set1_epi32(static_cast<int>(q[t])), x));
    }
    _mm512_mask_storeu_epi32(out + j, m, acc);
  }
}

PATHCOUNT_AVX512 void varying_conv(const std::uint32_t* c, std::int64_t stride,
                                   const std::uint32_t* r, std::int64_t n, std::uint32_t* same,
                                   std::uint32_t* next) {
  for (std::int64_t j = 0; j < n; j += 16) {
    const auto m = static_cast<__mmask16>(n - j >= 16 ? 0xFFFF : (1u << (n - j)) - 1);
    __m512i a = _mm512_setzero_si512(), b = a;
    // r[j + 32 - t] at t = 0; r[j + 31 - t] is that at t + 1.
    __m512i y = _mm512_maskz_loadu_epi32(m, r + j + 32);
    for (int t = 0; t < 32; ++t) {
      const __m512i x = _mm512_maskz_loadu_epi32(m, r + j + 31 - t);
      const __m512i k = _mm512_maskz_loadu_epi32(m, c + t * stride + j);
      a = _mm512_add_epi32(a, _mm512_mullo_epi32(k, x));
      b = _mm512_add_epi32(b, _mm512_mullo_epi32(k, y));
      y = x;
    }
    _mm512_mask_storeu_epi32(same + j, m, a);
    _mm512_mask_storeu_epi32(next + j, m, b);
  }
}

// b read backwards: load 16 values ending at b_last - i and reverse the lanes.
PATHCOUNT_AVX512 std::uint32_t dot_reversed(const std::uint32_t* a, const std::uint32_t* b_last,
                                            std::int64_t n) {
  const __m512i rev = _mm512_set_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m512i acc0 = _mm512_setzero_si512(), acc1 = _mm512_setzero_si512();
  std::int64_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m512i b0 = _mm512_permutexvar_epi32(rev, _mm512_loadu_si512(b_last - i - 15));
    const __m512i b1 = _mm512_permutexvar_epi32(rev, _mm512_loadu_si512(b_last - i - 31));
    acc0 = _mm512_add_epi32(acc0, _mm512_mullo_epi32(_mm512_loadu_si512(a + i), b0));
    acc1 = _mm512_add_epi32(acc1, _mm512_mullo_epi32(_mm512_loadu_si512(a + i + 16), b1));
  }
  if (i + 16 <= n) {
    const __m512i b0 = _mm512_permutexvar_epi32(rev, _mm512_loadu_si512(b_last - i - 15));
    acc0 = _mm512_add_epi32(acc0, _mm512_mullo_epi32(_mm512_loadu_si512(a + i), b0));
    i += 16;
  }
  // Lane sum by halves (the header's reduce_add adds as signed int).
  const __m512i acc = _mm512_add_epi32(acc0, acc1);
  const __m256i s8 =
      _mm256_add_epi32(_mm512_castsi512_si256(acc), _mm512_extracti64x4_epi64(acc, 1));
  __m128i s4 = _mm_add_epi32(_mm256_castsi256_si128(s8), _mm256_extracti128_si256(s8, 1));
  s4 = _mm_add_epi32(s4, _mm_shuffle_epi32(s4, 0x4E));
  s4 = _mm_add_epi32(s4, _mm_shuffle_epi32(s4, 0xB1));
  auto sum = static_cast<std::uint32_t>(_mm_cvtsi128_si32(s4));
  for (; i < n; ++i) sum += a[i] * *(b_last - i);
  return sum;
}

// ---- Windows of dot products -----------------------------------------------
// series_kernels::window_dots (stride 1) and window_dots_by_two (stride 2).
// Outputs sit in the lanes of V registers; for each i, the V registers' worth of
// b from b[S (n - 1 - i) + j] on meet the broadcast a[i].

// The registers the window loops run in: 16 lanes (zmm) or 8 (ymm, with the
// AVX-512 masks), the same loops for both.
struct lanes16 {
  using reg = __m512i;
  using mask = __mmask16;
  static constexpr int lanes = 16;
  PATHCOUNT_AVX512 static reg load(const std::uint32_t* p) { return _mm512_loadu_si512(p); }
  PATHCOUNT_AVX512 static reg load(const std::uint32_t* p, mask m) {
    return _mm512_maskz_loadu_epi32(m, p);
  }
  PATHCOUNT_AVX512 static void store(std::uint32_t* p, reg x) { _mm512_storeu_si512(p, x); }
  PATHCOUNT_AVX512 static void store(std::uint32_t* p, reg x, mask m) {
    _mm512_mask_storeu_epi32(p, m, x);
  }
  PATHCOUNT_AVX512 static reg splat(std::uint32_t x) {
    return _mm512_set1_epi32(static_cast<int>(x));
  }
  PATHCOUNT_AVX512 static reg mul(reg x, reg y) { return _mm512_mullo_epi32(x, y); }
  PATHCOUNT_AVX512 static reg add(reg x, reg y) { return _mm512_add_epi32(x, y); }
};

struct lanes8 {
  using reg = __m256i;
  using mask = __mmask8;
  static constexpr int lanes = 8;
  PATHCOUNT_AVX512 static reg load(const std::uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  PATHCOUNT_AVX512 static reg load(const std::uint32_t* p, mask m) {
    return _mm256_maskz_loadu_epi32(m, p);
  }
  PATHCOUNT_AVX512 static void store(std::uint32_t* p, reg x) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), x);
  }
  PATHCOUNT_AVX512 static void store(std::uint32_t* p, reg x, mask m) {
    _mm256_mask_storeu_epi32(p, m, x);
  }
  PATHCOUNT_AVX512 static reg splat(std::uint32_t x) {
    return _mm256_set1_epi32(static_cast<int>(x));
  }
  PATHCOUNT_AVX512 static reg mul(reg x, reg y) { return _mm256_mullo_epi32(x, y); }
  PATHCOUNT_AVX512 static reg add(reg x, reg y) { return _mm256_add_epi32(x, y); }
};

// Register u of V from p on; the last one masked in the block that ends the window.
template <class T, int V, bool Last>
PATHCOUNT_AVX512 inline typename T::reg window_load(const std::uint32_t* p, int u,
                                                    typename T::mask live) {
  return Last && u == V - 1 ? T::load(p + T::lanes * u, live) : T::load(p + T::lanes * u);
}

// out[0, L V) += the window's sums over i in [i0, i1) (L lanes a register),
// bj = b + S (n - 1) + the first output. Last: the block ends the window, and
// only the lanes in `live` of its last register are outputs; those are the only
// ones read from b there, the others load 0 and are not stored.
// K values of i, D = L / S apart, go together: register v of i + D k reads
// b from bj - S i + L (v - k) on, so the K of them need V + K - 1 loads rather
// than V K (loads, not multiplies, bound the plain loop on a Zen 4). Only the
// last of those loads can pass the window's end (it serves k = 0 alone); the
// other values of i fill the lanes past `live` from loads inside b, unstored.
template <class T, int S, int V, int K, bool Last>
PATHCOUNT_AVX512 void window_block(const std::uint32_t* a, std::int64_t i0, std::int64_t i1,
                                   const std::uint32_t* bj, std::uint32_t* out,
                                   typename T::mask live) {
  using reg = typename T::reg;
  constexpr int L = T::lanes, D = L / S, group = D * K;
  reg acc[V];
#pragma GCC unroll 16
  for (int v = 0; v < V; ++v) acc[v] = window_load<T, V, Last>(out, v, live);
  std::int64_t i = i0;
  for (; i + group <= i1; i += group - D) {
    for (const std::int64_t end = i + D; i < end; ++i) {
      const std::uint32_t* p = bj - S * i;
      reg x[V + K - 1];  // x[u + K - 1]: b from p + L u on
#pragma GCC unroll 16
      for (int u = 1 - K; u < V; ++u) x[u + K - 1] = window_load<T, V, Last>(p, u, live);
      reg ak[K];
#pragma GCC unroll 16
      for (int k = 0; k < K; ++k) ak[k] = T::splat(a[i + D * k]);
#pragma GCC unroll 16
      for (int v = 0; v < V; ++v) {
        reg sum = T::mul(ak[0], x[v + K - 1]);
#pragma GCC unroll 16
        for (int k = 1; k < K; ++k) sum = T::add(sum, T::mul(ak[k], x[v - k + K - 1]));
        acc[v] = T::add(acc[v], sum);
      }
    }
  }
  for (; i < i1; ++i) {
    const reg ai = T::splat(a[i]);
#pragma GCC unroll 16
    for (int v = 0; v < V; ++v)
      acc[v] = T::add(acc[v], T::mul(ai, window_load<T, V, Last>(bj - S * i, v, live)));
  }
#pragma GCC unroll 16
  for (int v = 0; v < V; ++v) {
    if (Last && v == V - 1)
      T::store(out + L * v, acc[v], live);
    else
      T::store(out + L * v, acc[v]);
  }
}

// The last outputs, fewer than a block: up to 48 in 8 lanes (as many
// registers as they fill), more in four registers of 16. K = 6 values of i
// together in 16 lanes, 8 in 8, and 8 lanes up to 48 outputs were the fastest
// of those timed on a Zen 4 (K = 2 - 8; 16 lanes from 17, 33 or 49 outputs).
template <int S>
PATHCOUNT_AVX512 void window_rest(const std::uint32_t* a, std::int64_t i0, std::int64_t i1,
                                  const std::uint32_t* bj, std::int64_t rest, std::uint32_t* out) {
  if (rest > 48) {
    const auto live = static_cast<__mmask16>((std::uint32_t{1} << (rest - 48)) - 1);
    window_block<lanes16, S, 4, 6, true>(a, i0, i1, bj, out, live);
    return;
  }
  const std::int64_t tail = rest % 8 == 0 ? 8 : rest % 8;
  const auto live = static_cast<__mmask8>((std::uint32_t{1} << tail) - 1);
  switch ((rest + 7) / 8) {
    case 1:
      window_block<lanes8, S, 1, 8, true>(a, i0, i1, bj, out, live);
      break;
    case 2:
      window_block<lanes8, S, 2, 8, true>(a, i0, i1, bj, out, live);
      break;
    case 3:
      window_block<lanes8, S, 3, 8, true>(a, i0, i1, bj, out, live);
      break;
    case 4:
      window_block<lanes8, S, 4, 8, true>(a, i0, i1, bj, out, live);
      break;
    case 5:
      window_block<lanes8, S, 5, 8, true>(a, i0, i1, bj, out, live);
      break;
    case 6:
      window_block<lanes8, S, 6, 8, true>(a, i0, i1, bj, out, live);
      break;
    default:
      break;  // rest == 0
  }
}

// Blocks of 64 outputs (four registers of 16), then the rest. a is taken a
// chunk at a time for all the outputs, so that the chunk and the part of b it
// meets stay in the first-level cache however long a is; the chunk is a
// multiple of every block's group of K values of i (96 and 64 at stride 1, 48
// and 32 at stride 2), so only a's last chunk leaves values of i outside a group.
template <int S>
PATHCOUNT_AVX512 void window_dots_strided(const std::uint32_t* a, std::int64_t n,
                                          const std::uint32_t* b, std::int64_t count,
                                          std::uint32_t* out) {
  constexpr std::int64_t groups = 192 / S;  // lcm of the groups above
  constexpr std::int64_t chunk = std::max(groups, tuning::window_chunk / groups * groups);
  const std::int64_t full = count / 64 * 64;
  for (std::int64_t i0 = 0; i0 < n; i0 += chunk) {
    const std::int64_t i1 = std::min(n, i0 + chunk);
    const std::uint32_t* bj = b + S * (n - 1);
    for (std::int64_t j = 0; j < full; j += 64)
      window_block<lanes16, S, 4, 6, false>(a, i0, i1, bj + j, out + j, 0);
    window_rest<S>(a, i0, i1, bj + full, count - full, out + full);
  }
}

PATHCOUNT_AVX512 void window_dots(const std::uint32_t* a, std::int64_t n, const std::uint32_t* b,
                                  std::int64_t count, std::uint32_t* out) {
  window_dots_strided<1>(a, n, b, count, out);
}

PATHCOUNT_AVX512 void window_dots_by_two(const std::uint32_t* a, std::int64_t n,
                                         const std::uint32_t* b, std::int64_t count,
                                         std::uint32_t* out) {
  window_dots_strided<2>(a, n, b, count, out);
}

PATHCOUNT_AVX512 void mul_const(std::uint32_t* dst, const std::uint32_t* src, std::int64_t n,
                                std::uint32_t c, const ntt_prime& q) {
  const __m512i p = _mm512_set1_epi32(static_cast<int>(q.p));
  const __m512i p_inv = _mm512_set1_epi32(static_cast<int>(q.p_inv));
  const __m512i cv = _mm512_set1_epi32(static_cast<int>(c));
  std::int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    _mm512_storeu_si512(dst + i, mont(_mm512_loadu_si512(src + i), cv, p, p_inv));
  }
  scalar_series.mul_const(dst + i, src + i, n - i, c, q);
}

PATHCOUNT_AVX512 void forward_layer(std::uint32_t* x, std::int64_t n, std::int64_t h,
                                    const std::uint32_t* roots, const ntt_prime& q) {
  const __m512i p = _mm512_set1_epi32(static_cast<int>(q.p));
  const __m512i p_inv = _mm512_set1_epi32(static_cast<int>(q.p_inv));
  for (std::int64_t s = 0; s < n; s += 2 * h) {
    for (std::int64_t j = 0; j < h; j += 16) {
      __m512i u = _mm512_loadu_si512(x + s + j);
      __m512i v = _mm512_loadu_si512(x + s + j + h);
      forward_butterfly(u, v, _mm512_loadu_si512(roots + h + j), p, p_inv);
      _mm512_storeu_si512(x + s + j, u);
      _mm512_storeu_si512(x + s + j + h, v);
    }
  }
}

PATHCOUNT_AVX512 void inverse_layer(std::uint32_t* x, std::int64_t n, std::int64_t h,
                                    const std::uint32_t* roots, const ntt_prime& q) {
  const __m512i p = _mm512_set1_epi32(static_cast<int>(q.p));
  const __m512i p_inv = _mm512_set1_epi32(static_cast<int>(q.p_inv));
  for (std::int64_t s = 0; s < n; s += 2 * h) {
    for (std::int64_t j = 0; j < h; j += 16) {
      __m512i u = _mm512_loadu_si512(x + s + j);
      __m512i v = _mm512_loadu_si512(x + s + j + h);
      inverse_butterfly(u, v, _mm512_loadu_si512(roots + h + j), p, p_inv);
      _mm512_storeu_si512(x + s + j, u);
      _mm512_storeu_si512(x + s + j + h, v);
    }
  }
}

// The layers h = 8, 4, 2, 1 pair values inside one vector. On a chunk of 32
// values (A, B), pair k of a layer is (i_k, i_k + h) with i_k = (k / h) 2h + k % h:
// two-source permutes gather the 16 u's and 16 v's, and two more put them back.
struct small_layers {
  __m512i u[4], v[4], back_a[4], back_b[4], w[4];  // layer l has h = 8 >> l
};

PATHCOUNT_AVX512 small_layers make_small_layers(const std::uint32_t* roots) {
  alignas(64) std::uint32_t iu[16], iv[16], ba[16], bb[16], w[16];
  small_layers t;
  for (int l = 0; l < 4; ++l) {
    const int h = 8 >> l;
    for (int k = 0; k < 16; ++k) {
      iu[k] = static_cast<std::uint32_t>((k / h) * 2 * h + k % h);
      iv[k] = iu[k] + static_cast<std::uint32_t>(h);
      w[k] = roots[h + k % h];
    }
    for (int i = 0; i < 32; ++i) {
      const int off = i % (2 * h);
      const int k = (i / (2 * h)) * h + (off < h ? off : off - h);
      const auto from = static_cast<std::uint32_t>(off < h ? k : 16 + k);
      (i < 16 ? ba[i] : bb[i - 16]) = from;
    }
    t.u[l] = _mm512_load_si512(iu);
    t.v[l] = _mm512_load_si512(iv);
    t.back_a[l] = _mm512_load_si512(ba);
    t.back_b[l] = _mm512_load_si512(bb);
    t.w[l] = _mm512_load_si512(w);
  }
  return t;
}

PATHCOUNT_AVX512 void forward_block(std::uint32_t* x, std::int64_t n, const std::uint32_t* roots,
                                    const ntt_prime& q) {
  if (n < 32) {
    for (std::int64_t h = n / 2; h >= 1; h /= 2)
      series_ops::scalar_forward_layer(x, n, h, roots, q);
    return;
  }
  for (std::int64_t h = n / 2; h >= 16; h /= 2) forward_layer(x, n, h, roots, q);
  const small_layers t = make_small_layers(roots);
  const __m512i p = _mm512_set1_epi32(static_cast<int>(q.p));
  const __m512i p_inv = _mm512_set1_epi32(static_cast<int>(q.p_inv));
  for (std::int64_t c = 0; c < n; c += 32) {
    __m512i a = _mm512_loadu_si512(x + c), b = _mm512_loadu_si512(x + c + 16);
    for (int l = 0; l < 4; ++l) {
      __m512i u = _mm512_permutex2var_epi32(a, t.u[l], b);
      __m512i v = _mm512_permutex2var_epi32(a, t.v[l], b);
      forward_butterfly(u, v, t.w[l], p, p_inv);
      a = _mm512_permutex2var_epi32(u, t.back_a[l], v);
      b = _mm512_permutex2var_epi32(u, t.back_b[l], v);
    }
    _mm512_storeu_si512(x + c, a);
    _mm512_storeu_si512(x + c + 16, b);
  }
}

PATHCOUNT_AVX512 void inverse_block(std::uint32_t* x, std::int64_t n, const std::uint32_t* roots,
                                    const ntt_prime& q) {
  if (n < 32) {
    for (std::int64_t h = 1; h < n; h *= 2) series_ops::scalar_inverse_layer(x, n, h, roots, q);
    return;
  }
  const small_layers t = make_small_layers(roots);
  const __m512i p = _mm512_set1_epi32(static_cast<int>(q.p));
  const __m512i p_inv = _mm512_set1_epi32(static_cast<int>(q.p_inv));
  for (std::int64_t c = 0; c < n; c += 32) {
    __m512i a = _mm512_loadu_si512(x + c), b = _mm512_loadu_si512(x + c + 16);
    for (int l = 3; l >= 0; --l) {
      __m512i u = _mm512_permutex2var_epi32(a, t.u[l], b);
      __m512i v = _mm512_permutex2var_epi32(a, t.v[l], b);
      inverse_butterfly(u, v, t.w[l], p, p_inv);
      a = _mm512_permutex2var_epi32(u, t.back_a[l], v);
      b = _mm512_permutex2var_epi32(u, t.back_b[l], v);
    }
    _mm512_storeu_si512(x + c, a);
    _mm512_storeu_si512(x + c + 16, b);
  }
  for (std::int64_t h = 16; h < n; h *= 2) inverse_layer(x, n, h, roots, q);
}

void forward(std::uint32_t* x, std::int64_t n, const std::uint32_t* roots, const ntt_prime& q) {
  series_ops::forward_by_halves(x, n, roots, q, forward_layer, forward_block);
}

void inverse(std::uint32_t* x, std::int64_t n, const std::uint32_t* roots, const ntt_prime& q) {
  series_ops::inverse_by_halves(x, n, roots, q, inverse_layer, inverse_block);
}

PATHCOUNT_AVX512 void pointwise(std::uint32_t* x, const std::uint32_t* y, std::int64_t n,
                                const ntt_prime& q) {
  const __m512i p = _mm512_set1_epi32(static_cast<int>(q.p));
  const __m512i p_inv = _mm512_set1_epi32(static_cast<int>(q.p_inv));
  std::int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    _mm512_storeu_si512(x + i,
                        mont(_mm512_loadu_si512(x + i), _mm512_loadu_si512(y + i), p, p_inv));
  }
  scalar_series.pointwise(x + i, y + i, n - i, q);
}

PATHCOUNT_AVX512 void crt(const std::uint32_t* r0, const std::uint32_t* r1, const std::uint32_t* r2,
                          std::uint32_t* out, std::int64_t n, const crt_constants& c) {
  const __m512i p0 = _mm512_set1_epi32(static_cast<int>(c.q0.p));
  const __m512i p1 = _mm512_set1_epi32(static_cast<int>(c.q1.p));
  const __m512i p2 = _mm512_set1_epi32(static_cast<int>(c.q2.p));
  const __m512i p1_inv = _mm512_set1_epi32(static_cast<int>(c.q1.p_inv));
  const __m512i p2_inv = _mm512_set1_epi32(static_cast<int>(c.q2.p_inv));
  const __m512i c01 = _mm512_set1_epi32(static_cast<int>(c.inv_p0_mod_p1));
  const __m512i c012 = _mm512_set1_epi32(static_cast<int>(c.inv_p0p1_mod_p2));
  const __m512i c12 = _mm512_set1_epi32(static_cast<int>(c.inv_p1_mod_p2));
  const __m512i p0p1 = _mm512_set1_epi32(static_cast<int>(c.p0p1_mod_2_32));
  std::int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    // The scalar crt, lane by lane.
    const __m512i a = _mm512_loadu_si512(r0 + i);
    const __m512i a1 = reduce_once(a, p1);
    const __m512i t1 = mont(_mm512_sub_epi32(_mm512_add_epi32(_mm512_loadu_si512(r1 + i), p1), a1),
                            c01, p1, p1_inv);
    const __m512i a2 = reduce_once(a, p2);
    const __m512i x = mont(_mm512_sub_epi32(_mm512_add_epi32(_mm512_loadu_si512(r2 + i), p2), a2),
                           c012, p2, p2_inv);
    const __m512i y = mont(reduce_once(t1, p2), c12, p2, p2_inv);
    const __m512i d = _mm512_sub_epi32(x, y);
    const __m512i t2 = _mm512_min_epu32(d, _mm512_add_epi32(d, p2));
    const __m512i v = _mm512_add_epi32(
        a, _mm512_add_epi32(_mm512_mullo_epi32(p0, t1), _mm512_mullo_epi32(p0p1, t2)));
    _mm512_storeu_si512(out + i, v);
  }
  scalar_series.crt(r0 + i, r1 + i, r2 + i, out + i, n - i, c);
}

}  // namespace

const series_kernels avx512_series = {
    .name = "avx512",
    .axpy = axpy,
    .mul_add = mul_add,
    .short_conv = short_conv,
    .varying_conv = varying_conv,
    .dot_reversed = dot_reversed,
    .window_dots = window_dots,
    .window_dots_by_two = window_dots_by_two,
    .mul_const = mul_const,
    .forward = forward,
    .inverse = inverse,
    .pointwise = pointwise,
    .crt = crt,
    .transform_unit = tuning::avx512.transform_unit,
};

}  // namespace pathcount

#endif
