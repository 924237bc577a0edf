// Inner loops of the series products (src/series/product.*), one set per
// instruction set, each reached through its kernel set (kernels/kernels.h) and so
// chosen with it at run time. Every set computes exactly the same values as
// `scalar_series`; the others only go faster.
#pragma once

#include <cstdint>

namespace pathcount {

// One prime p < 2^31 with 2^k | p - 1, and its Montgomery constants (R = 2^32).
// mont_mul(x, y) = x * y / R mod p, for x * y < p * R.
struct ntt_prime {
  std::uint32_t p;
  std::uint32_t p_inv;  // p^-1 mod 2^32
  std::uint32_t r2;     // R^2 mod p: mont_mul(x, r2) = x * R mod p
  std::uint32_t generator;
  int two_adicity;  // largest k with 2^k | p - 1
};

// Garner's recombination of residues modulo p0, p1, p2 into the integer below
// p0 p1 p2, reduced modulo 2^32. Factors c are in Montgomery form (c * R mod p).
struct crt_constants {
  ntt_prime q0, q1, q2;
  std::uint32_t inv_p0_mod_p1;    // p0^-1 mod p1
  std::uint32_t inv_p0p1_mod_p2;  // (p0 p1)^-1 mod p2
  std::uint32_t inv_p1_mod_p2;    // p1^-1 mod p2
  std::uint32_t p0p1_mod_2_32;    // p0 p1 mod 2^32 (plain)
};

struct series_kernels {
  const char* name;
  // out[i] += c * b[i] for 0 <= i < n (mod 2^32).
  void (*axpy)(std::uint32_t* out, const std::uint32_t* b, std::int64_t n, std::uint32_t c);
  // out[i] += a[i] * b[i] for 0 <= i < n (mod 2^32).
  void (*mul_add)(std::uint32_t* out, const std::uint32_t* a, const std::uint32_t* b,
                  std::int64_t n);
  // A short convolution, in registers: out[j] = sum over t < taps of
  // q[t] * r[j + taps - 1 - t], for 0 <= j < n. r holds n + taps - 1 values.
  // Preconditions: 1 <= taps <= 32, n >= 0.
  void (*short_conv)(std::uint32_t* out, const std::uint32_t* q, int taps, const std::uint32_t* r,
                     std::int64_t n);
  // Two such sums with a coefficient per output, sharing their loads: for
  // 0 <= j < n and t < 32,
  //   same[j] = sum c[t * stride + j] * r[j + 31 - t],
  //   next[j] = sum c[t * stride + j] * r[j + 32 - t].
  // r holds n + 32 values, each row of c n.
  void (*varying_conv)(const std::uint32_t* c, std::int64_t stride, const std::uint32_t* r,
                       std::int64_t n, std::uint32_t* same, std::uint32_t* next);
  // sum of a[i] * b_last[-i] for 0 <= i < n (mod 2^32): b is read backwards.
  std::uint32_t (*dot_reversed)(const std::uint32_t* a, const std::uint32_t* b_last,
                                std::int64_t n);
  // A window of consecutive dot products sharing their factors:
  //   out[j] += sum over i < n of a[i] * b[n - 1 - i + j],  0 <= j < count,
  // reading b[0, n - 1 + count). Preconditions: n, count >= 0.
  void (*window_dots)(const std::uint32_t* a, std::int64_t n, const std::uint32_t* b,
                      std::int64_t count, std::uint32_t* out);
  // The same with b taken every other term against a:
  //   out[j] += sum over i < n of a[i] * b[2 (n - 1 - i) + j],  0 <= j < count,
  // reading b[0, 2 (n - 1) + count). Preconditions: n, count >= 0.
  void (*window_dots_by_two)(const std::uint32_t* a, std::int64_t n, const std::uint32_t* b,
                             std::int64_t count, std::uint32_t* out);
  // dst[i] = mont_mul(src[i], c) = src[i] * c / R mod p, in [0, p), for any 32-bit
  // src[i] (dst may equal src). Preconditions: c < p.
  void (*mul_const)(std::uint32_t* dst, const std::uint32_t* src, std::int64_t n, std::uint32_t c,
                    const ntt_prime& q);
  // In-place transform of n = 2^k values in [0, p): forward is decimation in
  // frequency (natural order in, bit-reversed out), inverse is decimation in time
  // (bit-reversed in, natural out, not divided by n). `roots[h + j]` holds
  // w_(2h)^j * R mod p for 1 <= h < n, 0 <= j < h, for whichever root w of
  // unity the caller chose: the loops read the table they are given and
  // assume nothing of it (series/product.cpp hands `inverse` the forward roots
  // and reads the result back in reverse, so one table serves both).
  // Preconditions: n is a power of two, n >= 1, values in [0, p).
  void (*forward)(std::uint32_t* x, std::int64_t n, const std::uint32_t* roots, const ntt_prime& q);
  void (*inverse)(std::uint32_t* x, std::int64_t n, const std::uint32_t* roots, const ntt_prime& q);
  // x[i] = mont_mul(x[i], y[i]) in [0, p) (y may be x: a square). Preconditions: x[i], y[i] < p.
  void (*pointwise)(std::uint32_t* x, const std::uint32_t* y, std::int64_t n, const ntt_prime& q);
  // acc[i] = acc[i] + mont_mul(x[i], y[i]) mod p in [0, p): a sum of pointwise
  // products made in one pass. Preconditions: acc[i], x[i], y[i] < p.
  void (*pointwise_add)(std::uint32_t* acc, const std::uint32_t* x, const std::uint32_t* y,
                        std::int64_t n, const ntt_prime& q);
  // out[i] = the integer below p0 p1 p2 with residues r0[i], r1[i], r2[i], mod 2^32.
  // Preconditions: r0[i] < p0, r1[i] < p1, r2[i] < p2. out may equal r0.
  void (*crt)(const std::uint32_t* r0, const std::uint32_t* r1, const std::uint32_t* r2,
              std::uint32_t* out, std::int64_t n, const crt_constants& c);
  // The transform's cost unit in multiply-adds (set_tuning::transform_unit).
  double transform_unit;
};

// Defined beside their kernel sets; only the scalar set may be called anywhere.
extern const series_kernels scalar_series;
extern const series_kernels avx2_series;
extern const series_kernels avx512_series;

}  // namespace pathcount
