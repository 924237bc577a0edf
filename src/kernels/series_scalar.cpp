// The scalar series kernels: the reference every vector set is tested against.
#include <cstdint>

#include "kernels/series_kernels.h"
#include "kernels/series_ops.h"
#include "kernels/tuning.h"

namespace pathcount {

namespace series_ops {

void scalar_forward_layer(std::uint32_t* x, std::int64_t n, std::int64_t h,
                          const std::uint32_t* roots, const ntt_prime& q) {
  for (std::int64_t s = 0; s < n; s += 2 * h) {
    for (std::int64_t j = 0; j < h; ++j) {
      const std::uint32_t u = x[s + j];
      const std::uint32_t v = x[s + j + h];
      x[s + j] = add_mod(u, v, q.p);
      x[s + j + h] = mont_mul(u + q.p - v, roots[h + j], q);  // (u - v + p) * w < 2p * p
    }
  }
}

void scalar_inverse_layer(std::uint32_t* x, std::int64_t n, std::int64_t h,
                          const std::uint32_t* roots, const ntt_prime& q) {
  for (std::int64_t s = 0; s < n; s += 2 * h) {
    for (std::int64_t j = 0; j < h; ++j) {
      const std::uint32_t u = x[s + j];
      const std::uint32_t v = mont_mul(x[s + j + h], roots[h + j], q);
      x[s + j] = add_mod(u, v, q.p);
      x[s + j + h] = sub_mod(u, v, q.p);
    }
  }
}

}  // namespace series_ops

namespace {

using namespace series_ops;

void axpy(std::uint32_t* out, const std::uint32_t* b, std::int64_t n, std::uint32_t c) {
  for (std::int64_t i = 0; i < n; ++i) out[i] += c * b[i];
}

void mul_add(std::uint32_t* out, const std::uint32_t* a, const std::uint32_t* b, std::int64_t n) {
  for (std::int64_t i = 0; i < n; ++i) out[i] += a[i] * b[i];
}

void short_conv(std::uint32_t* out, const std::uint32_t* q, int taps, const std::uint32_t* r,
                std::int64_t n) {
  for (std::int64_t j = 0; j < n; ++j) {
    std::uint32_t sum = 0;
    for (int t = 0; t < taps; ++t) sum += q[t] * r[j + taps - 1 - t];
    out[j] = sum;
  }
}

void varying_conv(const std::uint32_t* c, std::int64_t stride, const std::uint32_t* r,
                  std::int64_t n, std::uint32_t* same, std::uint32_t* next) {
  for (std::int64_t j = 0; j < n; ++j) {
    std::uint32_t a = 0, b = 0;
    for (int t = 0; t < 32; ++t) {
      a += c[t * stride + j] * r[j + 31 - t];
      b += c[t * stride + j] * r[j + 32 - t];
    }
    same[j] = a;
    next[j] = b;
  }
}

std::uint32_t dot_reversed(const std::uint32_t* a, const std::uint32_t* b_last, std::int64_t n) {
  std::uint32_t sum = 0;
  for (std::int64_t i = 0; i < n; ++i) sum += a[i] * *(b_last - i);
  return sum;
}

void window_dots(const std::uint32_t* a, std::int64_t n, const std::uint32_t* b, std::int64_t count,
                 std::uint32_t* out) {
  for (std::int64_t j = 0; j < count; ++j) {
    std::uint32_t sum = 0;
    for (std::int64_t i = 0; i < n; ++i) sum += a[i] * b[n - 1 - i + j];
    out[j] += sum;
  }
}

void window_dots_by_two(const std::uint32_t* a, std::int64_t n, const std::uint32_t* b,
                        std::int64_t count, std::uint32_t* out) {
  for (std::int64_t j = 0; j < count; ++j) {
    std::uint32_t sum = 0;
    for (std::int64_t i = 0; i < n; ++i) sum += a[i] * b[2 * (n - 1 - i) + j];
    out[j] += sum;
  }
}

void mul_const(std::uint32_t* dst, const std::uint32_t* src, std::int64_t n, std::uint32_t c,
               const ntt_prime& q) {
  for (std::int64_t i = 0; i < n; ++i) dst[i] = mont_mul(src[i], c, q);
}

void forward_block(std::uint32_t* x, std::int64_t n, const std::uint32_t* roots,
                   const ntt_prime& q) {
  for (std::int64_t h = n / 2; h >= 1; h /= 2) scalar_forward_layer(x, n, h, roots, q);
}

void inverse_block(std::uint32_t* x, std::int64_t n, const std::uint32_t* roots,
                   const ntt_prime& q) {
  for (std::int64_t h = 1; h < n; h *= 2) scalar_inverse_layer(x, n, h, roots, q);
}

void forward(std::uint32_t* x, std::int64_t n, const std::uint32_t* roots, const ntt_prime& q) {
  forward_by_halves(x, n, roots, q, scalar_forward_layer, forward_block);
}

void inverse(std::uint32_t* x, std::int64_t n, const std::uint32_t* roots, const ntt_prime& q) {
  inverse_by_halves(x, n, roots, q, scalar_inverse_layer, inverse_block);
}

void pointwise(std::uint32_t* x, const std::uint32_t* y, std::int64_t n, const ntt_prime& q) {
  for (std::int64_t i = 0; i < n; ++i) x[i] = mont_mul(x[i], y[i], q);
}

void pointwise_add(std::uint32_t* acc, const std::uint32_t* x, const std::uint32_t* y,
                   std::int64_t n, const ntt_prime& q) {
  for (std::int64_t i = 0; i < n; ++i) acc[i] = add_mod(acc[i], mont_mul(x[i], y[i], q), q.p);
}

void crt(const std::uint32_t* r0, const std::uint32_t* r1, const std::uint32_t* r2,
         std::uint32_t* out, std::int64_t n, const crt_constants& c) {
  const std::uint32_t p0 = c.q0.p, p1 = c.q1.p, p2 = c.q2.p;
  for (std::int64_t i = 0; i < n; ++i) {
    // x = r0 + p0 t1 + p0 p1 t2 with t1 < p1, t2 < p2; every residue is below 2^31 < 2p.
    const std::uint32_t a = r0[i];
    const std::uint32_t a1 = a >= p1 ? a - p1 : a;
    const std::uint32_t t1 = mont_mul(r1[i] + p1 - a1, c.inv_p0_mod_p1, c.q1);
    const std::uint32_t a2 = a >= p2 ? a - p2 : a;
    const std::uint32_t t1_2 = t1 >= p2 ? t1 - p2 : t1;
    const std::uint32_t x = mont_mul(r2[i] + p2 - a2, c.inv_p0p1_mod_p2, c.q2);
    const std::uint32_t y = mont_mul(t1_2, c.inv_p1_mod_p2, c.q2);
    const std::uint32_t t2 = sub_mod(x, y, p2);
    out[i] = a + p0 * t1 + c.p0p1_mod_2_32 * t2;
  }
}

}  // namespace

const series_kernels scalar_series = {
    .name = "scalar",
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
    .transform_unit = tuning::scalar.transform_unit,
};

}  // namespace pathcount
