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
#include <bit>
#include <cstdint>
#include <vector>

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

// ---- Transforms ---------------------------------------------------------------
// Products by a root take a second constant with it. Roots below shoup_end are
// used in Shoup's form (made once and kept by each thread, see shoup_table): the
// plain root W = w / R mod p and W' = floor(W 2^32 / p), which is -w p^-1 mod
// 2^32 (W 2^32 = W' p + w exactly, w = W R mod p being the table's entry), so
// a W mod p is a W - hi(a W') p in [0, 2p) with two vpmuludq and two vpmulld.
// The layers of longer segments read their roots straight from the table, in
// Montgomery's form with w p^-1 mod 2^32 made as they load: m = a w p^-1 is
// then one vpmulld of the input. Values stay in [0, p) between layers: p is
// above 2^30, so a sum of two values of [0, 2p) would not fit 32 bits.

// The transforms' own block: this many values at most go through all their
// remaining layers at once, in the first-level cache.
constexpr int block_log = 12;
constexpr std::int64_t block = std::int64_t{1} << block_log;
// Roots [16, shoup_end) are used in Shoup's form (2 x 128 KB a prime and thread
// at most).
constexpr int shoup_log = 15;
constexpr std::int64_t shoup_end = std::int64_t{1} << shoup_log;
static_assert(block_log <= shoup_log);

// a w / R mod p in [0, p) for any 32-bit a, w < p and w_pre = w p^-1 mod 2^32.
// d = a w - m p has a zero low half in each 64-bit lane, its high half in (-p, p).
PATHCOUNT_AVX512 inline __m512i mont_by(__m512i a, __m512i w, __m512i w_pre, __m512i p) {
  const __m512i t_even = _mm512_mul_epu32(a, w);
  const __m512i t_odd = _mm512_mul_epu32(_mm512_srli_epi64(a, 32), _mm512_srli_epi64(w, 32));
  const __m512i m = _mm512_mullo_epi32(a, w_pre);
  const __m512i d_even = _mm512_sub_epi64(t_even, _mm512_mul_epu32(m, p));
  const __m512i d_odd = _mm512_sub_epi64(t_odd, _mm512_mul_epu32(_mm512_srli_epi64(m, 32), p));
  // The odd lanes are d_odd's high halves in place; the even lanes take d_even's
  // high halves from the lane above (vpshufd 1, 1, 3, 3 under a mask).
  const __m512i r =
      _mm512_mask_shuffle_epi32(d_odd, 0x5555, d_even, static_cast<_MM_PERM_ENUM>(0xF5));
  return _mm512_min_epu32(r, _mm512_add_epi32(r, p));  // (-p, p) -> [0, p)
}

// a W mod p in [0, p) for any 32-bit a, W < p and W' = floor(W 2^32 / p).
PATHCOUNT_AVX512 inline __m512i shoup_by(__m512i a, __m512i w, __m512i w_shoup, __m512i p) {
  const __m512i q_even = _mm512_mul_epu32(a, w_shoup);
  const __m512i q_odd = _mm512_mul_epu32(_mm512_srli_epi64(a, 32), _mm512_srli_epi64(w_shoup, 32));
  const __m512i q =
      _mm512_mask_shuffle_epi32(q_odd, 0x5555, q_even, static_cast<_MM_PERM_ENUM>(0xF5));
  const __m512i r = _mm512_sub_epi32(_mm512_mullo_epi32(a, w), _mm512_mullo_epi32(q, p));
  return reduce_once(r, p);
}

struct root_vec {
  __m512i w, w2;  // w and w p^-1 (Montgomery), or W and W' (Shoup)
};

// Roots straight from the table, their second constants made as they load.
struct mont_roots {
  const std::uint32_t* roots;
  __m512i p_inv;
  PATHCOUNT_AVX512 root_vec load(std::int64_t i) const {
    const __m512i w = _mm512_loadu_si512(roots + i);
    return {w, _mm512_mullo_epi32(w, p_inv)};
  }
  PATHCOUNT_AVX512 static __m512i mul(__m512i a, const root_vec& r, __m512i p) {
    return mont_by(a, r.w, r.w2, p);
  }
};

// Roots made in Shoup's form for the call.
struct shoup_roots {
  const std::uint32_t* w;
  const std::uint32_t* w_shoup;
  PATHCOUNT_AVX512 root_vec load(std::int64_t i) const {
    return {_mm512_loadu_si512(w + i), _mm512_loadu_si512(w_shoup + i)};
  }
  PATHCOUNT_AVX512 static __m512i mul(__m512i a, const root_vec& r, __m512i p) {
    return shoup_by(a, r.w, r.w2, p);
  }
};

// Decimation in frequency: (u, v) -> (u + v, (u - v) w).
template <class Roots>
PATHCOUNT_AVX512 inline void dif(__m512i& u, __m512i& v, const root_vec& w, __m512i p) {
  const __m512i s = reduce_once(_mm512_add_epi32(u, v), p);
  v = Roots::mul(_mm512_sub_epi32(_mm512_add_epi32(u, p), v), w, p);
  u = s;
}

// Decimation in time: (u, v) -> (u + v w, u - v w).
template <class Roots>
PATHCOUNT_AVX512 inline void dit(__m512i& u, __m512i& v, const root_vec& w, __m512i p) {
  const __m512i t = Roots::mul(v, w, p);
  const __m512i d = _mm512_sub_epi32(u, t);
  v = _mm512_min_epu32(d, _mm512_add_epi32(d, p));
  u = reduce_once(_mm512_add_epi32(u, t), p);
}

// Either direction's butterfly by the root 1: (u, v) -> (u + v, u - v).
PATHCOUNT_AVX512 inline void plain_butterfly(__m512i& u, __m512i& v, __m512i p) {
  const __m512i d = _mm512_sub_epi32(u, v);
  u = reduce_once(_mm512_add_epi32(u, v), p);
  v = _mm512_min_epu32(d, _mm512_add_epi32(d, p));
}

// The layers h = 8, 4, 2, 1 run on 32 values at a time in two registers U and
// V, the butterflies' two sides lane by lane. From one layer's lane order to the
// next take two shuffles, mostly of kinds that do not compete with the
// multiplies for their pipes on a Zen 4 (vpunpck*, vpshufd, vshufps; vshufi64x2
// and vpermt2q do). Forward, from (A, B) = x[0, 16), x[16, 32): h = 8 pairs
// 128-bit lanes of A and B, h = 4 lanes of U and V, h = 2 their 64-bit halves
// (vpunpck*qdq), h = 1 their even and odd values (vpshufd under masks), and
// vpunpck*dq then two vpermt2q put the values back in order. The inverse runs
// the mirror sequence. Each layer's roots follow its lane order: small_orders
// runs the same shuffles on the positions 0 - 31.
struct uv {
  __m512i u, v;
};

PATHCOUNT_AVX512 inline uv to_h8(__m512i a, __m512i b) {  // forward: natural -> h = 8
  return {_mm512_shuffle_i64x2(a, b, 0x44), _mm512_shuffle_i64x2(a, b, 0xEE)};
}
PATHCOUNT_AVX512 inline uv h8_to_h4(uv x) {
  return {_mm512_shuffle_i64x2(x.u, x.v, 0x88), _mm512_shuffle_i64x2(x.u, x.v, 0xDD)};
}
PATHCOUNT_AVX512 inline uv h4_h2(uv x) {  // both directions
  return {_mm512_unpacklo_epi64(x.u, x.v), _mm512_unpackhi_epi64(x.u, x.v)};
}
PATHCOUNT_AVX512 inline uv h2_h1(uv x) {  // both directions
  return {_mm512_mask_shuffle_epi32(x.u, 0xAAAA, x.v, static_cast<_MM_PERM_ENUM>(0xA0)),
          _mm512_mask_shuffle_epi32(x.v, 0x5555, x.u, static_cast<_MM_PERM_ENUM>(0xF5))};
}
// 128-bit lanes (X0, Y0, X2, Y2) and (X1, Y1, X3, Y3) of two registers, and back.
PATHCOUNT_AVX512 inline uv swap_lanes(uv x) {
  const __m512i lo = _mm512_set_epi64(13, 12, 5, 4, 9, 8, 1, 0);
  const __m512i hi = _mm512_set_epi64(15, 14, 7, 6, 11, 10, 3, 2);
  return {_mm512_permutex2var_epi64(x.u, lo, x.v), _mm512_permutex2var_epi64(x.u, hi, x.v)};
}
PATHCOUNT_AVX512 inline uv h1_to_natural(uv x) {
  return swap_lanes({_mm512_unpacklo_epi32(x.u, x.v), _mm512_unpackhi_epi32(x.u, x.v)});
}
PATHCOUNT_AVX512 inline uv natural_to_h1(__m512i a, __m512i b) {  // inverse
  const uv x = swap_lanes({a, b});
  const __m512 xs = _mm512_castsi512_ps(x.u), ys = _mm512_castsi512_ps(x.v);
  return {_mm512_castps_si512(_mm512_shuffle_ps(xs, ys, 0x88)),
          _mm512_castps_si512(_mm512_shuffle_ps(xs, ys, 0xDD))};
}
PATHCOUNT_AVX512 inline uv h4_to_h8(uv x) {
  return {_mm512_shuffle_i64x2(x.u, x.v, 0x44), _mm512_shuffle_i64x2(x.u, x.v, 0xEE)};
}
PATHCOUNT_AVX512 inline uv h8_to_natural(uv x) {
  return {_mm512_shuffle_i64x2(x.u, x.v, 0x88), _mm512_shuffle_i64x2(x.u, x.v, 0xDD)};
}

// U's positions in the lane orders of the layers h = 8, 4, 2, 1 (l = 0 - 3),
// forward or inverse.
PATHCOUNT_AVX512 void small_orders(bool inverse, std::uint32_t (&pos)[4][16]) {
  const __m512i a = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m512i b = _mm512_add_epi32(a, _mm512_set1_epi32(16));
  uv x[4];
  if (inverse) {
    x[3] = natural_to_h1(a, b);
    x[2] = h2_h1(x[3]);
    x[1] = h4_h2(x[2]);
    x[0] = h4_to_h8(x[1]);
  } else {
    x[0] = to_h8(a, b);
    x[1] = h8_to_h4(x[0]);
    x[2] = h4_h2(x[1]);
    x[3] = h2_h1(x[2]);
  }
  for (int l = 0; l < 4; ++l) _mm512_storeu_si512(pos[l], x[l].u);
}

// One transform's constants: p, the roots in both forms (Shoup's in this
// thread's buffers), and the small layers' roots in their lane orders.
struct transform_ctx {
  __m512i p;
  mont_roots mont;
  shoup_roots shoup;
  root_vec small[4];  // layer h = 8 >> l, Shoup's form
  bool plain_h1;      // roots[1] is R mod p: layer h = 1 has no products
};

// Shoup's form of roots [16, end) of one prime, kept by each thread from call
// to call. An entry is checked against the table before it is used again: W' p
// + w = 0 mod 2^32 holds for the w it was made from and for no other (W' p is
// -w mod 2^32), and W was made from the same w. Checking takes a third of the
// work of making them.
struct shoup_table {
  std::uint32_t p = 0;
  std::int64_t end = 16;  // entries [16, end) made
  std::vector<std::uint32_t> w, w_shoup;
};

PATHCOUNT_AVX512 const shoup_table& shoup_table_for(const std::uint32_t* roots, std::int64_t end,
                                                    const ntt_prime& q) {
  static thread_local shoup_table tables[3];  // one a prime of the products
  static thread_local int next = 0;
  shoup_table* t = nullptr;
  for (shoup_table& u : tables) {
    if (u.p == q.p) t = &u;
  }
  if (t == nullptr) {
    t = &tables[next];
    next = (next + 1) % 3;
    *t = shoup_table{};
    t->p = q.p;
  }
  const __m512i p = _mm512_set1_epi32(static_cast<int>(q.p));
  const __m512i p_inv = _mm512_set1_epi32(static_cast<int>(q.p_inv));
  __m512i differ = _mm512_setzero_si512();
  const std::int64_t kept = std::min(t->end, end);
  for (std::int64_t i = 16; i < kept; i += 16) {
    const __m512i wr = _mm512_loadu_si512(roots + i);
    const __m512i ws = _mm512_loadu_si512(t->w_shoup.data() + i);
    differ = _mm512_or_si512(differ, _mm512_add_epi32(_mm512_mullo_epi32(ws, p), wr));
  }
  const std::int64_t from = _mm512_test_epi32_mask(differ, differ) != 0 ? 16 : kept;
  if (static_cast<std::int64_t>(t->w.size()) < end) {
    t->w.resize(static_cast<std::size_t>(end));
    t->w_shoup.resize(static_cast<std::size_t>(end));
  }
  const __m512i one = _mm512_set1_epi32(1);
  for (std::int64_t i = from; i < end; i += 16) {
    const __m512i wr = _mm512_loadu_si512(roots + i);
    _mm512_storeu_si512(t->w.data() + i, mont_by(wr, one, p_inv, p));
    _mm512_storeu_si512(t->w_shoup.data() + i,
                        _mm512_sub_epi32(_mm512_setzero_si512(), _mm512_mullo_epi32(wr, p_inv)));
  }
  t->end = std::max(t->end, end);  // entries past `end` are pairs made from one w each
  return *t;
}

PATHCOUNT_AVX512 transform_ctx make_ctx(const std::uint32_t* roots, std::int64_t n,
                                        const ntt_prime& q, bool inverse) {
  const shoup_table& t = shoup_table_for(roots, std::min(n, shoup_end), q);
  transform_ctx c;
  c.p = _mm512_set1_epi32(static_cast<int>(q.p));
  c.mont = {roots, _mm512_set1_epi32(static_cast<int>(q.p_inv))};
  c.shoup = {t.w.data(), t.w_shoup.data()};
  std::uint32_t pos[4][16];
  small_orders(inverse, pos);
  for (int l = 0; l < 4; ++l) {
    std::uint32_t plain[16], shoup[16];
    const std::uint32_t h = 8u >> l;
    for (int k = 0; k < 16; ++k) {
      const std::uint32_t wr = roots[h + pos[l][k] % (2 * h)];
      plain[k] = series_ops::mont_mul(wr, 1, q);
      shoup[k] = 0u - wr * q.p_inv;
    }
    c.small[l] = {_mm512_loadu_si512(plain), _mm512_loadu_si512(shoup)};
  }
  c.plain_h1 = roots[1] == static_cast<std::uint32_t>((std::uint64_t{1} << 32) % q.p);
  return c;
}

// Layers h = 2H then H (forward) on each run of 4H values of x[0, len):
// quarters x0..x3, (x0, x2) and (x1, x3) with roots[2H + j] and roots[3H + j],
// then (x0, x1) and (x2, x3) with roots[H + j]. Preconditions: H >= 16.
template <class Roots>
PATHCOUNT_AVX512 void forward_radix4(const Roots& r, __m512i p, std::uint32_t* x, std::int64_t len,
                                     std::int64_t H) {
  for (std::int64_t s = 0; s < len; s += 4 * H) {
    std::uint32_t* y = x + s;
    for (std::int64_t j = 0; j < H; j += 16) {
      __m512i x0 = _mm512_loadu_si512(y + j);
      __m512i x1 = _mm512_loadu_si512(y + j + H);
      __m512i x2 = _mm512_loadu_si512(y + j + 2 * H);
      __m512i x3 = _mm512_loadu_si512(y + j + 3 * H);
      dif<Roots>(x0, x2, r.load(2 * H + j), p);
      dif<Roots>(x1, x3, r.load(3 * H + j), p);
      const root_vec w = r.load(H + j);
      dif<Roots>(x0, x1, w, p);
      dif<Roots>(x2, x3, w, p);
      _mm512_storeu_si512(y + j, x0);
      _mm512_storeu_si512(y + j + H, x1);
      _mm512_storeu_si512(y + j + 2 * H, x2);
      _mm512_storeu_si512(y + j + 3 * H, x3);
    }
  }
}

// The inverse's mirror: layers H then 2H.
template <class Roots>
PATHCOUNT_AVX512 void inverse_radix4(const Roots& r, __m512i p, std::uint32_t* x, std::int64_t len,
                                     std::int64_t H) {
  for (std::int64_t s = 0; s < len; s += 4 * H) {
    std::uint32_t* y = x + s;
    for (std::int64_t j = 0; j < H; j += 16) {
      __m512i x0 = _mm512_loadu_si512(y + j);
      __m512i x1 = _mm512_loadu_si512(y + j + H);
      __m512i x2 = _mm512_loadu_si512(y + j + 2 * H);
      __m512i x3 = _mm512_loadu_si512(y + j + 3 * H);
      const root_vec w = r.load(H + j);
      dit<Roots>(x0, x1, w, p);
      dit<Roots>(x2, x3, w, p);
      dit<Roots>(x0, x2, r.load(2 * H + j), p);
      dit<Roots>(x1, x3, r.load(3 * H + j), p);
      _mm512_storeu_si512(y + j, x0);
      _mm512_storeu_si512(y + j + H, x1);
      _mm512_storeu_si512(y + j + 2 * H, x2);
      _mm512_storeu_si512(y + j + 3 * H, x3);
    }
  }
}

// One layer h on each run of 2h values of x[0, len). Preconditions: h >= 16.
template <class Roots, bool Inverse>
PATHCOUNT_AVX512 void radix2(const Roots& r, __m512i p, std::uint32_t* x, std::int64_t len,
                             std::int64_t h) {
  for (std::int64_t s = 0; s < len; s += 2 * h) {
    std::uint32_t* y = x + s;
    for (std::int64_t j = 0; j < h; j += 16) {
      __m512i u = _mm512_loadu_si512(y + j);
      __m512i v = _mm512_loadu_si512(y + j + h);
      if (Inverse)
        dit<Roots>(u, v, r.load(h + j), p);
      else
        dif<Roots>(u, v, r.load(h + j), p);
      _mm512_storeu_si512(y + j, u);
      _mm512_storeu_si512(y + j + h, v);
    }
  }
}

// The layers h = 8, 4, 2, 1 of x[0, len), forward, on Chunks runs of 32 values
// side by side (each run is one chain of dependent steps; several in flight
// keep the pipes busy). Preconditions: len is a multiple of 32 Chunks.
template <bool PlainH1, int Chunks>
PATHCOUNT_AVX512 void forward_small(const transform_ctx& c, std::uint32_t* x, std::int64_t len) {
  const __m512i p = c.p;
  for (std::int64_t s = 0; s < len; s += 32 * Chunks) {
    uv t[Chunks];
    for (int k = 0; k < Chunks; ++k) {
      t[k] = to_h8(_mm512_loadu_si512(x + s + 32 * k), _mm512_loadu_si512(x + s + 32 * k + 16));
    }
    for (int k = 0; k < Chunks; ++k) dif<shoup_roots>(t[k].u, t[k].v, c.small[0], p);
    for (int k = 0; k < Chunks; ++k) t[k] = h8_to_h4(t[k]);
    for (int k = 0; k < Chunks; ++k) dif<shoup_roots>(t[k].u, t[k].v, c.small[1], p);
    for (int k = 0; k < Chunks; ++k) t[k] = h4_h2(t[k]);
    for (int k = 0; k < Chunks; ++k) dif<shoup_roots>(t[k].u, t[k].v, c.small[2], p);
    for (int k = 0; k < Chunks; ++k) t[k] = h2_h1(t[k]);
    for (int k = 0; k < Chunks; ++k) {
      if (PlainH1)
        plain_butterfly(t[k].u, t[k].v, p);
      else
        dif<shoup_roots>(t[k].u, t[k].v, c.small[3], p);
    }
    for (int k = 0; k < Chunks; ++k) {
      t[k] = h1_to_natural(t[k]);
      _mm512_storeu_si512(x + s + 32 * k, t[k].u);
      _mm512_storeu_si512(x + s + 32 * k + 16, t[k].v);
    }
  }
}

// The layers h = 1, 2, 4, 8 of x[0, len), inverse, likewise.
template <bool PlainH1, int Chunks>
PATHCOUNT_AVX512 void inverse_small(const transform_ctx& c, std::uint32_t* x, std::int64_t len) {
  const __m512i p = c.p;
  for (std::int64_t s = 0; s < len; s += 32 * Chunks) {
    uv t[Chunks];
    for (int k = 0; k < Chunks; ++k) {
      t[k] = natural_to_h1(_mm512_loadu_si512(x + s + 32 * k),
                           _mm512_loadu_si512(x + s + 32 * k + 16));
    }
    for (int k = 0; k < Chunks; ++k) {
      if (PlainH1)
        plain_butterfly(t[k].u, t[k].v, p);
      else
        dit<shoup_roots>(t[k].u, t[k].v, c.small[3], p);
    }
    for (int k = 0; k < Chunks; ++k) t[k] = h2_h1(t[k]);
    for (int k = 0; k < Chunks; ++k) dit<shoup_roots>(t[k].u, t[k].v, c.small[2], p);
    for (int k = 0; k < Chunks; ++k) t[k] = h4_h2(t[k]);
    for (int k = 0; k < Chunks; ++k) dit<shoup_roots>(t[k].u, t[k].v, c.small[1], p);
    for (int k = 0; k < Chunks; ++k) t[k] = h4_to_h8(t[k]);
    for (int k = 0; k < Chunks; ++k) dit<shoup_roots>(t[k].u, t[k].v, c.small[0], p);
    for (int k = 0; k < Chunks; ++k) {
      t[k] = h8_to_natural(t[k]);
      _mm512_storeu_si512(x + s + 32 * k, t[k].u);
      _mm512_storeu_si512(x + s + 32 * k + 16, t[k].v);
    }
  }
}

// Four runs side by side (n >= 128), or one.
template <bool Inverse>
PATHCOUNT_AVX512 void small_layers(const transform_ctx& c, std::uint32_t* x, std::int64_t n) {
  if (n < 128) {
    if (Inverse)
      c.plain_h1 ? inverse_small<true, 1>(c, x, n) : inverse_small<false, 1>(c, x, n);
    else
      c.plain_h1 ? forward_small<true, 1>(c, x, n) : forward_small<false, 1>(c, x, n);
  } else {
    if (Inverse)
      c.plain_h1 ? inverse_small<true, 4>(c, x, n) : inverse_small<false, 4>(c, x, n);
    else
      c.plain_h1 ? forward_small<true, 4>(c, x, n) : forward_small<false, 4>(c, x, n);
  }
}

// A whole transform of 32 <= n <= block values, in cache: the layers from n / 2
// down to 16 two at a time (the first alone if their count is odd), then the
// small ones; the inverse the other way round.
PATHCOUNT_AVX512 void forward_block(const transform_ctx& c, std::uint32_t* x, std::int64_t n) {
  std::int64_t h = n / 2;
  if (std::countr_zero(static_cast<std::uint64_t>(n)) % 2 == 1) {  // an odd count of layers >= 16
    radix2<shoup_roots, false>(c.shoup, c.p, x, n, h);
    h /= 2;
  }
  for (; h >= 32; h /= 4) forward_radix4(c.shoup, c.p, x, n, h / 2);
  small_layers<false>(c, x, n);
}

PATHCOUNT_AVX512 void inverse_block(const transform_ctx& c, std::uint32_t* x, std::int64_t n) {
  small_layers<true>(c, x, n);
  std::int64_t h = 16;
  for (; 4 * h <= n; h *= 4) inverse_radix4(c.shoup, c.p, x, n, h);
  if (2 * h == n) radix2<shoup_roots, true>(c.shoup, c.p, x, n, h);
}

// Above the block: two layers a pass over memory (one when n is twice the
// block), then each quarter (half) on its own. A pass over n values reads
// roots [n / 4, n): Shoup's form up to shoup_end.
template <class Roots>
PATHCOUNT_AVX512 void forward_pass(const Roots& r, __m512i p, std::uint32_t* x, std::int64_t n) {
  if (n == 2 * block)
    radix2<Roots, false>(r, p, x, n, n / 2);
  else
    forward_radix4(r, p, x, n, n / 4);
}

template <class Roots>
PATHCOUNT_AVX512 void inverse_pass(const Roots& r, __m512i p, std::uint32_t* x, std::int64_t n) {
  if (n == 2 * block)
    radix2<Roots, true>(r, p, x, n, n / 2);
  else
    inverse_radix4(r, p, x, n, n / 4);
}

PATHCOUNT_AVX512 void forward_above(const transform_ctx& c, std::uint32_t* x, std::int64_t n) {
  if (n <= block) {
    forward_block(c, x, n);
    return;
  }
  if (n <= shoup_end)
    forward_pass(c.shoup, c.p, x, n);
  else
    forward_pass(c.mont, c.p, x, n);
  const std::int64_t part = n == 2 * block ? n / 2 : n / 4;
  for (std::int64_t s = 0; s < n; s += part) forward_above(c, x + s, part);
}

PATHCOUNT_AVX512 void inverse_above(const transform_ctx& c, std::uint32_t* x, std::int64_t n) {
  if (n <= block) {
    inverse_block(c, x, n);
    return;
  }
  const std::int64_t part = n == 2 * block ? n / 2 : n / 4;
  for (std::int64_t s = 0; s < n; s += part) inverse_above(c, x + s, part);
  if (n <= shoup_end)
    inverse_pass(c.shoup, c.p, x, n);
  else
    inverse_pass(c.mont, c.p, x, n);
}

PATHCOUNT_AVX512 void forward(std::uint32_t* x, std::int64_t n, const std::uint32_t* roots,
                              const ntt_prime& q) {
  if (n < 32) {
    for (std::int64_t h = n / 2; h >= 1; h /= 2) {
      series_ops::scalar_forward_layer(x, n, h, roots, q);
    }
    return;
  }
  forward_above(make_ctx(roots, n, q, false), x, n);
}

PATHCOUNT_AVX512 void inverse(std::uint32_t* x, std::int64_t n, const std::uint32_t* roots,
                              const ntt_prime& q) {
  if (n < 32) {
    for (std::int64_t h = 1; h < n; h *= 2) series_ops::scalar_inverse_layer(x, n, h, roots, q);
    return;
  }
  inverse_above(make_ctx(roots, n, q, true), x, n);
}

// By Shoup's form of c: W = c / R mod p, W' = -c p^-1 mod 2^32.
PATHCOUNT_AVX512 void mul_const(std::uint32_t* dst, const std::uint32_t* src, std::int64_t n,
                                std::uint32_t c, const ntt_prime& q) {
  const __m512i p = _mm512_set1_epi32(static_cast<int>(q.p));
  const __m512i w = _mm512_set1_epi32(static_cast<int>(series_ops::mont_mul(c, 1, q)));
  const __m512i w_shoup = _mm512_set1_epi32(static_cast<int>(0u - c * q.p_inv));
  std::int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    _mm512_storeu_si512(dst + i, shoup_by(_mm512_loadu_si512(src + i), w, w_shoup, p));
  }
  if (i < n) {
    const auto m = static_cast<__mmask16>((1u << (n - i)) - 1);
    _mm512_mask_storeu_epi32(dst + i, m,
                             shoup_by(_mm512_maskz_loadu_epi32(m, src + i), w, w_shoup, p));
  }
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

PATHCOUNT_AVX512 void pointwise_add(std::uint32_t* acc, const std::uint32_t* x,
                                    const std::uint32_t* y, std::int64_t n, const ntt_prime& q) {
  const __m512i p = _mm512_set1_epi32(static_cast<int>(q.p));
  const __m512i p_inv = _mm512_set1_epi32(static_cast<int>(q.p_inv));
  std::int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512i t = mont(_mm512_loadu_si512(x + i), _mm512_loadu_si512(y + i), p, p_inv);
    _mm512_storeu_si512(acc + i, reduce_once(_mm512_add_epi32(_mm512_loadu_si512(acc + i), t), p));
  }
  scalar_series.pointwise_add(acc + i, x + i, y + i, n - i, q);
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
    .pointwise_add = pointwise_add,
    .crt = crt,
    .transform_unit = tuning::avx512.transform_unit,
};

}  // namespace pathcount

#endif
