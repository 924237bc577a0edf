// Products of truncated power series with 32-bit coefficients, modulo 2^32
// (wrap-around arithmetic is the ring). One entry point computes any window of
// coefficients of a product, choosing per size between dot products
// (schoolbook) and a three-prime number-theoretic transform.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/series_kernels.h"
#include "series/transform_limits.h"

namespace pathcount {

// The transform's length caps and the longest shorter factor it multiplies
// exactly (transform_max_log, transform_max_shorter and the others) are in
// series/transform_limits.h, with what each protects; longer products are split
// into pieces that fit.

// out[j] = [z^(first + j)] (a * b) mod 2^32 for 0 <= j < count, where a has na
// coefficients and b has nb (coefficients past the product are 0).
// Full product: first = 0, count = na + nb - 1; truncated: first = 0, count = n.
// `k` is the series loops of a kernel set (kernel_set::series). out may overlap a or b: the window
// is then computed aside and copied. Preconditions: na, nb, first, count >= 0; a (b) may be null
// only if na (nb) is 0; out holds count values.
void multiply_window(const std::uint32_t* a, std::int64_t na, const std::uint32_t* b,
                     std::int64_t nb, std::int64_t first, std::int64_t count, std::uint32_t* out,
                     const series_kernels& k);

// out = a * b mod z^n, a and b of n coefficients (out may be a or b).
void multiply_truncated(const std::uint32_t* a, const std::uint32_t* b, std::int64_t n,
                        std::uint32_t* out, const series_kernels& k);

// Whether multiply_window would take the transform for these sizes, when only
// `share` of the transforms' cost is paid (2/3 with one factor's spectrum kept,
// 1/3 with both). Preconditions: those of multiply_window, 0 < share <= 1.
bool transform_pays(std::int64_t na, std::int64_t nb, std::int64_t first, std::int64_t count,
                    const series_kernels& k, double share = 1.0);

// One method forced, for tests, benchmarks and the tuning command (multiply_window
// chooses by size).
// `transform` splits the longer factor in halves until min(na, nb) <=
// transform_limit and the length fits (a lower limit tests the splitting).
// Preconditions: those of multiply_window, 1 <= transform_limit <= transform_max_shorter.
enum class product_method { schoolbook, transform };
void multiply_window_by(product_method method, const std::uint32_t* a, std::int64_t na,
                        const std::uint32_t* b, std::int64_t nb, std::int64_t first,
                        std::int64_t count, std::uint32_t* out, const series_kernels& k,
                        std::int64_t transform_limit = transform_max_shorter);

// A factor b used in many products with factors a of at most max_na coefficients:
// when the products are long enough for the transform, b's transforms are made
// once, so each product costs two transforms per prime instead of three.
// Not thread-safe (holds its work space); one per thread.
class fixed_factor {
 public:
  // Copies b. Preconditions: nb >= 0, max_na >= 0.
  fixed_factor(const std::uint32_t* b, std::int64_t nb, std::int64_t max_na,
               const series_kernels& k);

  // multiply_window(a, na, b, nb, first, count, out, k). Preconditions: 0 <= na <= max_na,
  // and those of multiply_window.
  void multiply_window(const std::uint32_t* a, std::int64_t na, std::int64_t first,
                       std::int64_t count, std::uint32_t* out);

  // out = a * b mod z^n, a of n <= max_na coefficients (out may be a).
  void multiply_truncated(const std::uint32_t* a, std::int64_t n, std::uint32_t* out) {
    multiply_window(a, n, 0, n, out);
  }

  bool uses_transform() const { return log_size_ >= 0; }

 private:
  std::vector<std::uint32_t> b_;
  std::int64_t max_na_;
  const series_kernels* k_;
  int log_size_ = -1;                    // transform length 2^log_size_, or -1: none
  std::vector<std::uint32_t> b_hat_[3];  // b's transform per prime, divided by the length
  std::vector<std::uint32_t> work_;
};

// A series transformed once for products at one cyclic length 2^log_length, per
// prime: a factor used in many products (a kernel that recurs), or in several
// products of one sum (window_of_sum). As a left factor it is kept as s R, as a
// right factor as s / 2^log_length (mod each prime), so that a pointwise product
// of the two needs neither conversion nor the inverse transform's division.
class spectrum {
 public:
  enum class side { left, right };

  // The transform of z^shift s(z), s of n terms. Preconditions: shift, n >= 0,
  // shift + n <= 2^log_length, 0 <= log_length <= transform_max_log.
  void assign(const std::uint32_t* s, std::int64_t n, std::int64_t shift, int log_length, side role,
              const series_kernels& k);

  // Frees the residues (a spectrum kept as work space, let go when long).
  void release();

  int log_length() const { return log_; }
  std::int64_t terms() const { return terms_; }  // shift + n
  std::int64_t nonzero() const { return n_; }    // n
  side role() const { return side_; }

 private:
  friend void window_of_sum(const spectrum* const* pairs, int pair_count, std::int64_t first,
                            std::int64_t count, std::uint32_t* out, const series_kernels& k);
  std::vector<std::uint32_t> residues_[3];
  int log_ = -1;
  std::int64_t terms_ = 0, n_ = 0;
  side side_ = side::left;
};

// out[j] = [z^(first + j)] of the sum over p < pair_count of pairs[2p] *
// pairs[2p + 1] (a left and a right spectrum of one length L), one inverse
// transform for the whole sum. Preconditions: every pair is wrap-free for the
// window, terms(left) + terms(right) - 1 <= L + first, and first + count <= L;
// the sum is exact: the pairs' min(nonzero) add up to at most transform_max_shorter.
void window_of_sum(const spectrum* const* pairs, int pair_count, std::int64_t first,
                   std::int64_t count, std::uint32_t* out, const series_kernels& k);

// The even coefficients of two products by c(-z), on one transform of c, where
// multiply_window would take six transforms a prime for the two and this takes
// three: the transform of c(-z) is c's with its values at x and -x swapped, and
// an even part (u(x) + u(-x)) / 2 is a transform of half the length.
//   self[t]  = [z^(2t)] c(z) c(-z)          for 0 <= t < self_count,
//   other[t] = [z^(2t)] z^shift a(z) c(-z)  for 0 <= t < other_count.
// (The odd coefficients of a c(-z) are the even ones of z a c(-z).) The halving
// steps of series/project_powers.h make both of each step this way.
// Preconditions: nc >= 1, na >= 1, shift >= 0, shift + na <= nc + 1;
// reflection_log(nc) <= reflection_max_log (the products' coefficients are
// signed, and held below 2^87 in size: nc <= 2^23); self_count, other_count >= 0
// and at most half the transform length, 2^(reflection_log(nc) - 1); self and
// other hold their counts and are apart from the inputs and each other.
inline constexpr int reflection_max_log = 24;
int reflection_log(std::int64_t nc);
void even_parts_by_reflection(const std::uint32_t* c, std::int64_t nc, const std::uint32_t* a,
                              std::int64_t na, std::int64_t shift, std::int64_t self_count,
                              std::uint32_t* self, std::int64_t other_count, std::uint32_t* other,
                              const series_kernels& k);

}  // namespace pathcount
