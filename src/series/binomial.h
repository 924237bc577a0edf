// Binomial coefficients modulo 2^32, with no division: each number is kept as a
// power of two times an odd part, and odd numbers are invertible modulo 2^32.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pathcount {

// The inverse of an odd number modulo 2^32.
std::uint32_t inverse_odd(std::uint32_t a);

// A number as 2^twos times an odd residue modulo 2^32, twos not capped at 32: the
// form in which a binomial steps to its neighbours (times a numerator, over a
// denominator) without losing the odd part a high power of two hides.
struct two_adic {
  std::uint32_t odd = 1;
  std::int64_t twos = 0;

  // Precondition: k != 0.
  void multiply(std::uint64_t k);
  // Precondition: k != 0 divides what the number stands for.
  void divide(std::uint64_t k);
  // The same with k's odd part's inverse and its power of two given (tabulated).
  void divide(std::uint32_t inverse_of_odd_part, int twos_of_divisor) {
    twos -= twos_of_divisor;
    odd *= inverse_of_odd_part;
  }
  // The number modulo 2^32. Precondition: twos >= 0 (it is an integer).
  std::uint32_t value() const;
};

// C(n, k) mod 2^32 for any 0 <= n < 2^62, in time logarithmic in n: 0 when k < 0
// or k > n.
std::uint32_t binomial(std::int64_t n, std::int64_t k);
// The same as a two_adic. Precondition: 0 <= k <= n < 2^62.
two_adic binomial_two_adic(std::int64_t n, std::int64_t k);

// Rows of binomial coefficients C(base + j, j), 0 <= j < count: the coefficients
// of (1 - z)^-(base + 1). The divisors j are the same for every base, so their
// odd parts' inverses are tabulated once.
class binomial_rows {
 public:
  explicit binomial_rows(std::int64_t max_count);
  // out[j] = C(base + j, j) mod 2^32; base = -1 gives 1, 0, 0, ...
  // Preconditions: base >= -1, 0 <= count <= max_count, base + count < 2^62.
  void fill(std::int64_t base, std::int64_t count, std::uint32_t* out) const;
  // out[j] = C(n, j) mod 2^32, the coefficients of (1 + z)^n (0 past j = n).
  // Preconditions: 0 <= n < 2^62, 0 <= count <= max_count.
  void fill_power(std::int64_t n, std::int64_t count, std::uint32_t* out) const;

 private:
  std::vector<std::uint32_t> inverse_;  // inverse of the odd part of j
  std::vector<std::uint8_t> twos_;      // trailing zeros of j
};

// (1 + z)^d written in powers of (1 - z), using 1 + z = 2 - (1 - z):
//   (1 + z)^d = sum over i of coefficient[i] * (1 - z)^(first + i)   (mod 2^32).
// Terms with 2^32 | 2^(d - i) vanish, so at most 32 remain. Precondition: d >= 0.
struct one_plus_z_power {
  std::int64_t first;  // max(0, d - 31)
  int terms;           // d - first + 1, at most 32
  std::array<std::uint32_t, 32> coefficient;
  explicit one_plus_z_power(std::int64_t d);
};

}  // namespace pathcount
