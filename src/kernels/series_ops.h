// Scalar Montgomery arithmetic and the cache-friendly order of the transforms,
// shared by every series kernel set (private to src/kernels).
#pragma once

#include <cstdint>

#include "kernels/series_kernels.h"
#include "kernels/tuning.h"

namespace pathcount::series_ops {

// x * y / 2^32 mod p in [0, p). Preconditions: x * y < p * 2^32.
// t - m p is divisible by 2^32 (m = t p^-1 mod 2^32), so its high half is the
// difference of the high halves, which lies in (-p, p).
inline std::uint32_t mont_mul(std::uint32_t x, std::uint32_t y, const ntt_prime& q) {
  const std::uint64_t t = std::uint64_t{x} * y;
  const std::uint32_t m = static_cast<std::uint32_t>(t) * q.p_inv;
  const std::uint64_t mp = std::uint64_t{m} * q.p;
  const auto t_hi = static_cast<std::uint32_t>(t >> 32);
  const auto mp_hi = static_cast<std::uint32_t>(mp >> 32);
  return t_hi >= mp_hi ? t_hi - mp_hi : t_hi - mp_hi + q.p;
}

inline std::uint32_t add_mod(std::uint32_t x, std::uint32_t y, std::uint32_t p) {
  const std::uint32_t s = x + y;  // < 2p < 2^32
  return s >= p ? s - p : s;
}

inline std::uint32_t sub_mod(std::uint32_t x, std::uint32_t y, std::uint32_t p) {
  return x >= y ? x - y : x + p - y;
}

// One layer of the forward (decimation in frequency) or inverse (decimation in
// time) transform over n values, butterflies (s + j, s + j + h).
using layer_fn = void (*)(std::uint32_t* x, std::int64_t n, std::int64_t h,
                          const std::uint32_t* roots, const ntt_prime& q);
// A whole transform of n <= transform_block values (small enough to stay in cache).
using block_fn = void (*)(std::uint32_t* x, std::int64_t n, const std::uint32_t* roots,
                          const ntt_prime& q);

inline constexpr std::int64_t transform_block = std::int64_t{1} << tuning::transform_block_log;

// Split in halves until a half fits in cache: one top layer over all n values,
// then each half on its own, so every block's remaining layers run in cache.
inline void forward_by_halves(std::uint32_t* x, std::int64_t n, const std::uint32_t* roots,
                              const ntt_prime& q, layer_fn layer, block_fn block) {
  if (n <= transform_block) {
    block(x, n, roots, q);
    return;
  }
  layer(x, n, n / 2, roots, q);
  forward_by_halves(x, n / 2, roots, q, layer, block);
  forward_by_halves(x + n / 2, n / 2, roots, q, layer, block);
}

inline void inverse_by_halves(std::uint32_t* x, std::int64_t n, const std::uint32_t* roots,
                              const ntt_prime& q, layer_fn layer, block_fn block) {
  if (n <= transform_block) {
    block(x, n, roots, q);
    return;
  }
  inverse_by_halves(x, n / 2, roots, q, layer, block);
  inverse_by_halves(x + n / 2, n / 2, roots, q, layer, block);
  layer(x, n, n / 2, roots, q);
}

// The AVX2 windows of dot products (the AVX-512 set has its own, in
// kernels/series_avx512.cpp).
void window_dots_avx2(const std::uint32_t* a, std::int64_t n, const std::uint32_t* b,
                      std::int64_t count, std::uint32_t* out);
void window_dots_by_two_avx2(const std::uint32_t* a, std::int64_t n, const std::uint32_t* b,
                             std::int64_t count, std::uint32_t* out);

void scalar_forward_layer(std::uint32_t* x, std::int64_t n, std::int64_t h,
                          const std::uint32_t* roots, const ntt_prime& q);
void scalar_inverse_layer(std::uint32_t* x, std::int64_t n, std::int64_t h,
                          const std::uint32_t* roots, const ntt_prime& q);

}  // namespace pathcount::series_ops
