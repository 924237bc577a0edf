// One linear functional applied to every power of a series: out[j] = <w, g^j mod
// x^n> modulo 2^32, for the first m powers at once. The engine glues periodic
// stretches of a staircase with it.
//
// The sum over j of y^j out[j] is [x^(n-1)] P(x) / (1 - y g(x)) mod y^m with
// P(x) = sum_i w[i] x^(n-1-i). Each step multiplies the numerator and the
// denominator Q(x, y) by Q(-x, y): the denominator becomes even in x, V(x^2, y),
// and of the numerator only the coefficients of x of the parity of n - 1 are
// needed, so both become series in x^2 and the coefficient sought is at about half
// the degree, while the degree in y doubles (held below m). At degree 0 it is
// P(0, y) / Q(0, y) mod y^m, one series division (Q(0, 0) = 1). Every step is one
// bivariate product of about the same size, made as a product of one-variable
// series (x^a y^b at z^(a + b S) with S at least twice the degree in x): O(M(n)
// log n) in all when m ~ n, where the powers one at a time take O(m M(n)).
#pragma once

#include <cstdint>

#include "kernels/series_kernels.h"
#include "series/transform_limits.h"

namespace pathcount {

// The powers one at a time (plain) are taken for fewer than
// project_powers_plain_below powers (min(m, n)) or at most
// project_powers_plain_to_terms terms, the halving steps otherwise. Where they
// meet, bench/project_powers_bench (cutoff/..., Zen 4, avx512 set, medians of 3
// on a busy machine), plain against halving: n = 1000 at 12 powers 310 against
// 385 us and at 16 446 against 406 us, n = 10^4 at 8 3.6 against 3.9 ms and at 12
// 6.5 against 5.2 ms, n = 10^5 at 12 59 against 70 ms and at 16 89 against 62 ms;
// n = m = 96 41 against 70 us, n = m = 128 77 against 73 us.
inline constexpr std::int64_t project_powers_plain_below = 16;
inline constexpr std::int64_t project_powers_plain_to_terms = 128;

// out[j] = sum over i < n of w[i] [x^i] g(x)^j mod 2^32, for 0 <= j < m.
// Preconditions: n, m >= 0; w and g hold n values; g[0] == 0; out holds m values
// and is apart from w and g.
void project_powers(const std::uint32_t* w, const std::uint32_t* g, std::int64_t n, std::int64_t m,
                    std::uint32_t* out, const series_kernels& k);

// One method forced, for tests and benchmarks (project_powers chooses by size).
// `plain`: g^j / x^j from g^(j-1) / x^(j-1) by one truncated product each
// (O(min(m, n) M(n))); `halving`: the halving steps down to degree 0, each on
// even_parts_by_reflection while its transform is at most 2^reflection_limit
// long (memory: past transform_memory_log a step's products are made by
// multiply_window, in pieces; a lower limit tests that).
// Preconditions: those of project_powers, 1 <= reflection_limit <= transform_memory_log.
enum class projection_method { plain, halving };
void project_powers_by(projection_method method, const std::uint32_t* w, const std::uint32_t* g,
                       std::int64_t n, std::int64_t m, std::uint32_t* out, const series_kernels& k,
                       int reflection_limit = transform_memory_log);

}  // namespace pathcount
