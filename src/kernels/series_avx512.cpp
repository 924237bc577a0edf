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
// Products by a root w take w' = w p^-1 mod 2^32 beside it, so that Montgomery's
// m = a w p^-1 mod 2^32 is one vpmulld of the input a (a w' mod 2^32) rather
// than two vpmuludq of the 64-bit products. The roots of the layers inside a
// block have their w' made once a call (transform_ctx::pre); the layers above
// it make theirs as they load the roots. Values stay in [0, p) between layers:
// p is above 2^30, so a sum of two values of [0, 2p) would not fit 32 bits.

// The transforms' own block: at most this many values go through all their
// layers below the top ones at once, in the first-level cache.
constexpr int block_log = 12;
constexpr std::int64_t block = std::int64_t{1} << block_log;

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

struct root_vec {
  __m512i w, w_pre;
};

// roots[i, i + 16) with their w': from `pre` (Pre) or made here.
template <bool Pre>
PATHCOUNT_AVX512 inline root_vec load_roots(const std::uint32_t* roots, const std::uint32_t* pre,
                                            std::int64_t i, __m512i p_inv) {
  const __m512i w = _mm512_loadu_si512(roots + i);
  return {w, Pre ? _mm512_load_si512(pre + i) : _mm512_mullo_epi32(w, p_inv)};
}

// Decimation in frequency: (u, v) -> (u + v, (u - v) w).
PATHCOUNT_AVX512 inline void dif(__m512i& u, __m512i& v, const root_vec& w, __m512i p) {
  const __m512i s = reduce_once(_mm512_add_epi32(u, v), p);
  v = mont_by(_mm512_sub_epi32(_mm512_add_epi32(u, p), v), w.w, w.w_pre, p);
  u = s;
}

// Decimation in time: (u, v) -> (u + v w, u - v w).
PATHCOUNT_AVX512 inline void dit(__m512i& u, __m512i& v, const root_vec& w, __m512i p) {
  const __m512i t = mont_by(v, w.w, w.w_pre, p);
  const __m512i d = _mm512_sub_epi32(u, t);
  v = _mm512_min_epu32(d, _mm512_add_epi32(d, p));
  u = reduce_once(_mm512_add_epi32(u, t), p);
}

// The layers h = 8, 4, 2, 1 run on 32 values at a time in two registers, U and
// V, the butterflies' two sides lane by lane: layer l (h = 8 >> l) has position
// (k / h) 2h + k % h of the 32 in lane k of U, that plus h in lane k of V. Two
// vpermt2d go from one layer's order to the next, from the natural order (U the
// first 16 values, V the last 16) to the first layer's and from the last back.
constexpr int small_h(int l) {
  return 8 >> l;
}

constexpr int lane_position(int stage, int side, int k) {
  if (stage < 0) return 16 * side + k;  // natural order
  const int h = small_h(stage);
  return (k / h) * 2 * h + k % h + side * h;
}

// idx[t][side]: the vpermt2d indexes (U lane m is m, V lane m is 16 + m) from
// stage t to stage t + 1 of the five steps: natural, four layers, natural.
struct lane_moves {
  std::uint32_t idx[5][2][16];
};

constexpr lane_moves make_lane_moves(bool inverse) {
  const int stages[6] = {-1, inverse ? 3 : 0, inverse ? 2 : 1, inverse ? 1 : 2, inverse ? 0 : 3,
                         -1};
  lane_moves m{};
  for (int t = 0; t < 5; ++t) {
    for (int side = 0; side < 2; ++side) {
      for (int k = 0; k < 16; ++k) {
        const int want = lane_position(stages[t + 1], side, k);
        for (int from = 0; from < 32; ++from) {
          if (lane_position(stages[t], from / 16, from % 16) == want) {
            m.idx[t][side][k] = static_cast<std::uint32_t>(from);
          }
        }
      }
    }
  }
  return m;
}

alignas(64) constexpr lane_moves forward_moves = make_lane_moves(false);
alignas(64) constexpr lane_moves inverse_moves = make_lane_moves(true);

// One transform's constants: p, p^-1, the four small layers' roots in their
// lane orders, and w' of roots[16, min(n, block)) in this thread's buffer.
struct transform_ctx {
  const std::uint32_t* roots;
  const std::uint32_t* pre;
  __m512i p, p_inv;
  root_vec small[4];  // layer l of the small ones
};

PATHCOUNT_AVX512 transform_ctx make_ctx(const std::uint32_t* roots, std::int64_t n,
                                        const ntt_prime& q) {
  alignas(64) static thread_local std::uint32_t pre[block];
  transform_ctx c;
  c.roots = roots;
  c.pre = pre;
  c.p = _mm512_set1_epi32(static_cast<int>(q.p));
  c.p_inv = _mm512_set1_epi32(static_cast<int>(q.p_inv));
  const std::int64_t end = std::min(n, block);
  for (std::int64_t i = 16; i < end; i += 16) {
    _mm512_store_si512(pre + i, _mm512_mullo_epi32(_mm512_loadu_si512(roots + i), c.p_inv));
  }
  for (int l = 0; l < 4; ++l) {
    alignas(64) std::uint32_t w[16];
    const int h = small_h(l);
    for (int k = 0; k < 16; ++k) w[k] = roots[h + lane_position(l, 0, k) % (2 * h)];
    c.small[l].w = _mm512_load_si512(w);
    c.small[l].w_pre = _mm512_mullo_epi32(c.small[l].w, c.p_inv);
  }
  return c;
}

// Layers h = 2H then H (forward) on each run of 4H values of x[0, len):
// quarters x0..x3, (x0, x2) and (x1, x3) with roots[2H + j] and roots[3H + j],
// then (x0, x1) and (x2, x3) with roots[H + j]. Preconditions: H >= 16.
template <bool Pre>
PATHCOUNT_AVX512 void forward_radix4(const transform_ctx& c, std::uint32_t* x, std::int64_t len,
                                     std::int64_t H) {
  for (std::int64_t s = 0; s < len; s += 4 * H) {
    std::uint32_t* y = x + s;
    for (std::int64_t j = 0; j < H; j += 16) {
      __m512i x0 = _mm512_loadu_si512(y + j);
      __m512i x1 = _mm512_loadu_si512(y + j + H);
      __m512i x2 = _mm512_loadu_si512(y + j + 2 * H);
      __m512i x3 = _mm512_loadu_si512(y + j + 3 * H);
      dif(x0, x2, load_roots<Pre>(c.roots, c.pre, 2 * H + j, c.p_inv), c.p);
      dif(x1, x3, load_roots<Pre>(c.roots, c.pre, 3 * H + j, c.p_inv), c.p);
      const root_vec w = load_roots<Pre>(c.roots, c.pre, H + j, c.p_inv);
      dif(x0, x1, w, c.p);
      dif(x2, x3, w, c.p);
      _mm512_storeu_si512(y + j, x0);
      _mm512_storeu_si512(y + j + H, x1);
      _mm512_storeu_si512(y + j + 2 * H, x2);
      _mm512_storeu_si512(y + j + 3 * H, x3);
    }
  }
}

// The inverse's mirror: layers H then 2H.
template <bool Pre>
PATHCOUNT_AVX512 void inverse_radix4(const transform_ctx& c, std::uint32_t* x, std::int64_t len,
                                     std::int64_t H) {
  for (std::int64_t s = 0; s < len; s += 4 * H) {
    std::uint32_t* y = x + s;
    for (std::int64_t j = 0; j < H; j += 16) {
      __m512i x0 = _mm512_loadu_si512(y + j);
      __m512i x1 = _mm512_loadu_si512(y + j + H);
      __m512i x2 = _mm512_loadu_si512(y + j + 2 * H);
      __m512i x3 = _mm512_loadu_si512(y + j + 3 * H);
      const root_vec w = load_roots<Pre>(c.roots, c.pre, H + j, c.p_inv);
      dit(x0, x1, w, c.p);
      dit(x2, x3, w, c.p);
      dit(x0, x2, load_roots<Pre>(c.roots, c.pre, 2 * H + j, c.p_inv), c.p);
      dit(x1, x3, load_roots<Pre>(c.roots, c.pre, 3 * H + j, c.p_inv), c.p);
      _mm512_storeu_si512(y + j, x0);
      _mm512_storeu_si512(y + j + H, x1);
      _mm512_storeu_si512(y + j + 2 * H, x2);
      _mm512_storeu_si512(y + j + 3 * H, x3);
    }
  }
}

// One layer h on each run of 2h values of x[0, len). Preconditions: h >= 16.
template <bool Pre, bool Inverse>
PATHCOUNT_AVX512 void radix2(const transform_ctx& c, std::uint32_t* x, std::int64_t len,
                             std::int64_t h) {
  for (std::int64_t s = 0; s < len; s += 2 * h) {
    std::uint32_t* y = x + s;
    for (std::int64_t j = 0; j < h; j += 16) {
      __m512i u = _mm512_loadu_si512(y + j);
      __m512i v = _mm512_loadu_si512(y + j + h);
      const root_vec w = load_roots<Pre>(c.roots, c.pre, h + j, c.p_inv);
      if (Inverse)
        dit(u, v, w, c.p);
      else
        dif(u, v, w, c.p);
      _mm512_storeu_si512(y + j, u);
      _mm512_storeu_si512(y + j + h, v);
    }
  }
}

// The layers h = 8, 4, 2, 1 (forward) or 1, 2, 4, 8 (inverse) of x[0, len).
template <bool Inverse>
PATHCOUNT_AVX512 void small_layers(const transform_ctx& c, std::uint32_t* x, std::int64_t len) {
  const lane_moves& mv = Inverse ? inverse_moves : forward_moves;
  __m512i idx[5][2];
  for (int t = 0; t < 5; ++t) {
    for (int side = 0; side < 2; ++side) idx[t][side] = _mm512_load_si512(mv.idx[t][side]);
  }
  for (std::int64_t s = 0; s < len; s += 32) {
    const __m512i a = _mm512_loadu_si512(x + s), b = _mm512_loadu_si512(x + s + 16);
    __m512i u = _mm512_permutex2var_epi32(a, idx[0][0], b);
    __m512i v = _mm512_permutex2var_epi32(a, idx[0][1], b);
#pragma GCC unroll 4
    for (int t = 0; t < 4; ++t) {
      if (Inverse)
        dit(u, v, c.small[3 - t], c.p);
      else
        dif(u, v, c.small[t], c.p);
      const __m512i nu = _mm512_permutex2var_epi32(u, idx[t + 1][0], v);
      v = _mm512_permutex2var_epi32(u, idx[t + 1][1], v);
      u = nu;
    }
    _mm512_storeu_si512(x + s, u);
    _mm512_storeu_si512(x + s + 16, v);
  }
}

// A whole transform of 32 <= n <= block values, in cache: the layers from n / 2
// down to 16 two at a time (the first alone if their count is odd), then the
// small ones; the inverse the other way round.
PATHCOUNT_AVX512 void forward_block(const transform_ctx& c, std::uint32_t* x, std::int64_t n) {
  std::int64_t h = n / 2;
  if (std::countr_zero(static_cast<std::uint64_t>(n)) % 2 == 1) {  // an odd count of layers >= 16
    radix2<true, false>(c, x, n, h);
    h /= 2;
  }
  for (; h >= 32; h /= 4) forward_radix4<true>(c, x, n, h / 2);
  small_layers<false>(c, x, n);
}

PATHCOUNT_AVX512 void inverse_block(const transform_ctx& c, std::uint32_t* x, std::int64_t n) {
  small_layers<true>(c, x, n);
  std::int64_t h = 16;
  for (; 4 * h <= n; h *= 4) inverse_radix4<true>(c, x, n, h);
  if (2 * h == n) radix2<true, true>(c, x, n, h);
}

// Above the block: two layers a pass over memory (one when n is twice the
// block), then each quarter (half) on its own.
PATHCOUNT_AVX512 void forward_above(const transform_ctx& c, std::uint32_t* x, std::int64_t n) {
  if (n <= block) {
    forward_block(c, x, n);
  } else if (n == 2 * block) {
    radix2<false, false>(c, x, n, n / 2);
    forward_above(c, x, n / 2);
    forward_above(c, x + n / 2, n / 2);
  } else {
    forward_radix4<false>(c, x, n, n / 4);
    for (int k = 0; k < 4; ++k) forward_above(c, x + k * (n / 4), n / 4);
  }
}

PATHCOUNT_AVX512 void inverse_above(const transform_ctx& c, std::uint32_t* x, std::int64_t n) {
  if (n <= block) {
    inverse_block(c, x, n);
  } else if (n == 2 * block) {
    inverse_above(c, x, n / 2);
    inverse_above(c, x + n / 2, n / 2);
    radix2<false, true>(c, x, n, n / 2);
  } else {
    for (int k = 0; k < 4; ++k) inverse_above(c, x + k * (n / 4), n / 4);
    inverse_radix4<false>(c, x, n, n / 4);
  }
}

PATHCOUNT_AVX512 void forward(std::uint32_t* x, std::int64_t n, const std::uint32_t* roots,
                              const ntt_prime& q) {
  if (n < 32) {
    for (std::int64_t h = n / 2; h >= 1; h /= 2) {
      series_ops::scalar_forward_layer(x, n, h, roots, q);
    }
    return;
  }
  forward_above(make_ctx(roots, n, q), x, n);
}

PATHCOUNT_AVX512 void inverse(std::uint32_t* x, std::int64_t n, const std::uint32_t* roots,
                              const ntt_prime& q) {
  if (n < 32) {
    for (std::int64_t h = 1; h < n; h *= 2) series_ops::scalar_inverse_layer(x, n, h, roots, q);
    return;
  }
  inverse_above(make_ctx(roots, n, q), x, n);
}

PATHCOUNT_AVX512 void mul_const(std::uint32_t* dst, const std::uint32_t* src, std::int64_t n,
                                std::uint32_t c, const ntt_prime& q) {
  const __m512i p = _mm512_set1_epi32(static_cast<int>(q.p));
  const __m512i cv = _mm512_set1_epi32(static_cast<int>(c));
  const __m512i c_pre = _mm512_set1_epi32(static_cast<int>(c * q.p_inv));
  std::int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    _mm512_storeu_si512(dst + i, mont_by(_mm512_loadu_si512(src + i), cv, c_pre, p));
  }
  scalar_series.mul_const(dst + i, src + i, n - i, c, q);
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
