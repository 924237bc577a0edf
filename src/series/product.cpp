// The products of series/product.h. From the top: the three primes, their
// Chinese-remainder constants and the root tables the transforms share;
// schoolbook windows (dot products); one window by the three-prime transform;
// the choice between the two by cost, and the split of a product too long or too
// large for one transform; multiply_window and the entry points on it;
// fixed_factor, a factor whose transforms are made once; and the spectra and the
// windows of sums of products made from them.
#include "series/product.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "control/stop.h"
#include "kernels/series_ops.h"
#include "series/short_names.h"

namespace pathcount {
namespace {

// ---- The three primes -------------------------------------------------------

constexpr u32 inverse_mod_2_32(u32 p) {
  u32 x = p;  // p * p == 1 mod 8; each step doubles the correct low bits
  for (int i = 0; i < 5; ++i) x *= 2 - p * x;
  return x;
}

constexpr u32 pow_mod(std::uint64_t base, std::uint64_t e, u32 p) {
  std::uint64_t r = 1;
  base %= p;
  for (; e > 0; e >>= 1) {
    if (e & 1) r = r * base % p;
    base = base * base % p;
  }
  return static_cast<u32>(r);
}

constexpr u32 r_mod(u32 p) {
  return static_cast<u32>((std::uint64_t{1} << 32) % p);
}

constexpr ntt_prime make_prime(u32 p, u32 generator, int two_adicity) {
  const std::uint64_t r = r_mod(p);
  return ntt_prime{p, inverse_mod_2_32(p), static_cast<u32>(r * r % p), generator, two_adicity};
}

// x * R mod p: the Montgomery form of x.
constexpr u32 to_mont(std::uint64_t x, u32 p) {
  return static_cast<u32>(x % p * r_mod(p) % p);
}

// 15 2^27 + 1, 27 2^26 + 1, 63 2^25 + 1, each with a primitive root.
constexpr ntt_prime primes[3] = {make_prime(2013265921u, 31, 27), make_prime(1811939329u, 13, 26),
                                 make_prime(2113929217u, 5, 25)};

constexpr crt_constants make_crt() {
  const u32 p0 = primes[0].p, p1 = primes[1].p, p2 = primes[2].p;
  const u32 inv_p0_p1 = pow_mod(p0, p1 - 2, p1);
  const u32 inv_p1_p2 = pow_mod(p1, p2 - 2, p2);
  const u32 inv_p0_p2 = pow_mod(p0, p2 - 2, p2);
  const u32 inv_p0p1_p2 = static_cast<u32>(std::uint64_t{inv_p0_p2} * inv_p1_p2 % p2);
  return crt_constants{primes[0],
                       primes[1],
                       primes[2],
                       to_mont(inv_p0_p1, p1),
                       to_mont(inv_p0p1_p2, p2),
                       to_mont(inv_p1_p2, p2),
                       static_cast<u32>(std::uint64_t{p0} * p1)};
}

constexpr crt_constants crt_for_primes = make_crt();

static_assert(std::uint64_t{primes[0].p_inv} * primes[0].p % (std::uint64_t{1} << 32) == 1);
// The longest transform has its roots of unity modulo every prime.
static_assert(transform_max_log <= primes[0].two_adicity &&
              transform_max_log <= primes[1].two_adicity &&
              transform_max_log <= primes[2].two_adicity);

// Root tables of the largest transform made so far; a table of length 2^k is a
// prefix of every longer one (roots[h + j] depends on h and j only). Only the
// forward roots are kept: the inverse transform runs on them too (see
// read_inverse below), so the tables take 12 bytes per point of the longest
// transform rather than 24.
struct root_tables {
  int log_n;
  std::vector<u32> forward[3];
};

std::shared_ptr<const root_tables> make_tables(int log_n) {
  auto t = std::make_shared<root_tables>();
  t->log_n = log_n;
  const i64 n = i64{1} << log_n;
  for (int i = 0; i < 3; ++i) {
    const ntt_prime& q = primes[i];
    const u32 w = pow_mod(q.generator, (q.p - 1) >> log_n, q.p);  // order n
    std::vector<u32>& roots = t->forward[i];
    roots.assign(static_cast<std::size_t>(std::max<i64>(n, 2)), 0);
    // Top layer h = n / 2 by repeated multiplication, each lower layer every
    // other root of the one above.
    const u32 step = to_mont(w, q.p);
    u32 cur = r_mod(q.p);
    const i64 top = std::max<i64>(n / 2, 1);
    for (i64 j = 0; j < top; ++j) {
      roots[static_cast<std::size_t>(top + j)] = cur;
      cur = series_ops::mont_mul(cur, step, q);
    }
    for (i64 h = top / 2; h >= 1; h /= 2) {
      for (i64 j = 0; j < h; ++j) {
        roots[static_cast<std::size_t>(h + j)] = roots[static_cast<std::size_t>(2 * h + 2 * j)];
      }
    }
  }
  return t;
}

std::shared_ptr<const root_tables> tables_for(int log_n) {
  static std::mutex mutex;
  static std::shared_ptr<const root_tables> largest;
  const std::lock_guard<std::mutex> lock(mutex);
  if (!largest || largest->log_n < log_n) {
    // The shorter tables go first (unless a transform on another thread still
    // holds them), so that both are not held at once.
    largest.reset();
    largest = make_tables(log_n);
  }
  return largest;
}

// The inverse transform with the forward roots: the decimation-in-time loops
// take any table of roots of unity, and with w in place of w^-1 they give
// y_j = sum_k X_k w^(jk), the inverse's value at (n - j) mod n. So the
// cyclic coefficient t sits at x[(n - t) mod n].
void inverse_with_forward_roots(u32* x, i64 n, const root_tables& t, int prime,
                                const series_kernels& k) {
  k.inverse(x, n, t.forward[prime].data(), primes[prime]);
}

// x[0, n) = the forward transform of z^shift s c mod p, s of ns terms, for the
// prime: c = R^2 mod p gives s in Montgomery form (s R), scale_for gives s / n.
// Preconditions: shift + ns <= n; x holds n values apart from s.
void forward_of(u32* x, i64 n, const u32* s, i64 ns, i64 shift, u32 c, const root_tables& t,
                int prime, const series_kernels& k) {
  const ntt_prime& q = primes[prime];
  std::fill(x, x + shift, 0u);
  k.mul_const(x + shift, s, ns, c, q);
  std::fill(x + shift + ns, x + n, 0u);
  k.forward(x, n, t.forward[prime].data(), q);
}

// dst[j] = cyclic coefficient first + j of the inverse transform x of length n.
void read_inverse(const u32* x, i64 n, i64 first, i64 count, u32* dst) {
  const i64 mask = n - 1;
  for (i64 j = 0; j < count; ++j) dst[j] = x[(n - first - j) & mask];
}

// Puts the window's coefficients first .. first + count - 1 of the inverse
// transform x in order, in place, and returns where they start; the rest of x
// is left undefined. Coefficients t >= 1 of the window are the positions
// n - t, one block read backwards: reversed in place; coefficient 0 (first = 0)
// goes just before them, over coefficient `count`'s place (not in the window).
// Preconditions: count >= 1, first + count <= n.
u32* window_in_order(u32* x, i64 n, i64 first, i64 count) {
  const i64 lo = n - (first + count - 1);  // position of the last coefficient
  if (first == 0) {
    std::reverse(x + lo, x + n);
    x[lo - 1] = x[0];  // lo - 1 = n - count >= 0
    return x + (lo - 1);
  }
  std::reverse(x + lo, x + (n - first + 1));
  return x + lo;
}

// R / 2^log mod p: b scaled by it before its transform makes the pointwise
// Montgomery product a * b / 2^log, the inverse transform's missing division.
u32 scale_for(int log_n, const ntt_prime& q) {
  const u32 half = (q.p + 1) / 2;  // 2^-1 mod p
  return static_cast<u32>(std::uint64_t{r_mod(q.p)} *
                          pow_mod(half, static_cast<std::uint64_t>(log_n), q.p) % q.p);
}

// ---- Schoolbook -------------------------------------------------------------

// out[j] for the window (cost: the terms of the window). The terms a[i] with
// i in [l, h] meet every coefficient of the window: one window of dot products
// (series_kernels::window_dots) reads each of them once for many coefficients;
// the rest, at most `count` terms per coefficient, are a dot product each.
void schoolbook_window(const u32* a, i64 na, const u32* b, i64 nb, i64 first, i64 count, u32* out,
                       const series_kernels& k) {
  const i64 last = first + count - 1;
  const i64 l = std::max<i64>(0, last - (nb - 1));
  const i64 h = std::min<i64>(na - 1, first);
  if (count <= 0 || l > h) {
    for (i64 j = 0; j < count; ++j) {
      const i64 t = first + j;
      const i64 lo = std::max<i64>(0, t - (nb - 1));
      const i64 hi = std::min<i64>(na - 1, t);
      out[j] = hi >= lo ? k.dot_reversed(a + lo, b + (t - lo), hi - lo + 1) : 0;
    }
    return;
  }
  std::fill(out, out + count, 0u);
  k.window_dots(a + l, h - l + 1, b + (first - h), count, out);
  for (i64 j = 0; j < count; ++j) {
    const i64 t = first + j;
    const i64 lo = std::max<i64>(0, t - (nb - 1));
    const i64 hi = std::min<i64>(na - 1, t);
    if (lo < l) out[j] += k.dot_reversed(a + lo, b + (t - lo), l - lo);
    if (hi > h) out[j] += k.dot_reversed(a + h + 1, b + (t - h - 1), hi - h);
  }
}

// ---- Transform --------------------------------------------------------------

// Cyclic length that leaves the window untouched by wrapped coefficients:
// coefficient t lands on t mod L, so L >= first + count keeps the window's own and
// L >= (na + nb - 1) - first keeps the ones past it from wrapping into it.
int transform_log(i64 na, i64 nb, i64 first, i64 count) {
  return ceil_log2(std::max<i64>({first + count, na + nb - 1 - first, 1}));
}

bool transform_fits(i64 na, i64 nb, i64 first, i64 count, i64 limit = transform_max_shorter) {
  return std::min(na, nb) <= limit && transform_log(na, nb, first, count) <= transform_max_log;
}

// Memory: a window of at most 3/4 of 2^transform_memory_log coefficients is made
// from transforms of at most that length (series/transform_limits.h says why);
// and a product longer than 2^transform_halving_log is made in halves of its
// longer factor when a half takes a transform of half the length (the same
// work: two transforms of half the length per factor and prime).
bool within_memory(i64 na, i64 nb, i64 first, i64 count) {
  const int log_n = transform_log(na, nb, first, count);
  if (log_n > transform_halving_log &&
      transform_log(std::max(na, nb) / 2, std::min(na, nb), first, count) < log_n) {
    return false;
  }
  return log_n <= transform_memory_log || count > 3 * (i64{1} << (transform_memory_log - 2));
}

// A square (the same factor twice) takes one forward transform per prime.
bool is_square(const u32* a, i64 na, const u32* b, i64 nb) {
  return a == b && na == nb;
}

// Work space: the two transform rows and the second prime's residues; the first
// prime's go straight to out, the third's stay in the row.
void transform_window(const u32* a, i64 na, const u32* b, i64 nb, i64 first, i64 count, u32* out,
                      const series_kernels& k) {
  assert(transform_fits(na, nb, first, count));
  const int log_n = transform_log(na, nb, first, count);
  const i64 n = i64{1} << log_n;
  const auto tables = tables_for(log_n);
  const bool square = is_square(a, na, b, nb);
  // Work rows every value of which is written before it is read.
  const std::unique_ptr<u32[]> work(
      new u32[static_cast<std::size_t>((square ? 1 : 2) * n + count)]);
  u32* x = work.get();
  u32* y = square ? x : x + n;
  u32* second = y + n;
  for (int i = 0; i < 3; ++i) {
    poll_stop();
    const ntt_prime& q = primes[i];
    forward_of(x, n, a, na, 0, q.r2, *tables, i, k);  // a R mod p
    if (square) {
      // F(a R) squared is F(a)^2 R; one pass by the plain 1 / n (its Montgomery
      // form scale_for, times 1 / R) makes it F(a)^2 / n, what the two scaled
      // factors give below.
      k.pointwise(x, x, n, q);
      k.mul_const(x, x, n, series_ops::mont_mul(scale_for(log_n, q), 1, q), q);
    } else {
      forward_of(y, n, b, nb, 0, scale_for(log_n, q), *tables, i, k);  // b / n mod p
      k.pointwise(x, y, n, q);
    }
    inverse_with_forward_roots(x, n, *tables, i, k);
    if (i < 2) read_inverse(x, n, first, count, i == 0 ? out : second);
  }
  k.crt(out, second, window_in_order(x, n, first, count), out, count, crt_for_primes);
}

// ---- Choosing -----------------------------------------------------------------

// Automatic choice by cost: schoolbook costs its multiply-adds, the transform of
// length L about L log2 L units, one unit worth the kernel set's transform_unit
// multiply-adds (kernels/tuning.h; bench/tune measures it).

enum class choice { automatic, schoolbook, transform };

void window_core(choice c, const u32* a, i64 na, const u32* b, i64 nb, i64 first, i64 count,
                 u32* out, const series_kernels& k, i64 limit);

// Split the longer factor in halves until the pieces fit the transform; the
// window of the sum is the sum of the windows.
void transform_split(const u32* a, i64 na, const u32* b, i64 nb, i64 first, i64 count, u32* out,
                     const series_kernels& k, i64 limit) {
  if (na < nb) {
    std::swap(a, b);
    std::swap(na, nb);
  }
  const i64 h = na / 2;
  window_core(choice::transform, a, h, b, nb, first, count, out, k, limit);
  // Coefficient t of z^h a_hi b is coefficient t - h of a_hi b.
  std::vector<u32> part(
      static_cast<std::size_t>(first >= h ? count : std::max<i64>(0, count - (h - first))));
  if (first >= h) {
    window_core(choice::transform, a + h, na - h, b, nb, first - h, count, part.data(), k, limit);
    for (i64 j = 0; j < count; ++j) out[j] += part[static_cast<std::size_t>(j)];
  } else if (count > h - first) {
    window_core(choice::transform, a + h, na - h, b, nb, 0, count - (h - first), part.data(), k,
                limit);
    for (i64 j = h - first; j < count; ++j)
      out[j] += part[static_cast<std::size_t>(j - (h - first))];
  }
}

// Terms a[i] b[t - i] with t < x: sum over i < min(na, x) of min(nb, x - i).
double terms_below(i64 na, i64 nb, i64 x) {
  const double top = static_cast<double>(std::min(na, x));
  const double full_rows = static_cast<double>(std::clamp<i64>(x - nb + 1, 0, std::min(na, x)));
  const double xd = static_cast<double>(x);
  // rows i < full_rows contribute nb each, the rest x - i
  return full_rows * static_cast<double>(nb) + (top - full_rows) * xd -
         (top * (top - 1) - full_rows * (full_rows - 1)) / 2;
}

// Schoolbook or transform, whichever the cost model says is cheaper; `share` is
// the part of the transform cost left to pay (2/3 with one factor's transforms
// made in advance).
choice choose(i64 na, i64 nb, i64 first, i64 count, const series_kernels& k, double share = 1.0) {
  const double terms = terms_below(na, nb, first + count) - terms_below(na, nb, first);
  const int log_n = transform_log(na, nb, first, count);
  const double transform = share * k.transform_unit *
                           static_cast<double>(i64{1} << std::min(log_n, 40)) * std::max(log_n, 1);
  return transform < terms ? choice::transform : choice::schoolbook;
}

void window_core(choice c, const u32* a, i64 na, const u32* b, i64 nb, i64 first, i64 count,
                 u32* out, const series_kernels& k, i64 limit) {
  if (count == 0) return;
  const i64 full = na > 0 && nb > 0 ? na + nb - 1 : 0;
  if (first >= full) {
    std::fill(out, out + count, 0u);
    return;
  }
  if (first + count > full) {
    std::fill(out + (full - first), out + count, 0u);
    count = full - first;
  }
  // Only a[i] with first - (nb - 1) <= i < first + count meet the window; then
  // the same for b against what is left of a.
  const i64 a_lo = std::max<i64>(0, first - (nb - 1));
  a += a_lo;
  na = std::min(na, first + count) - a_lo;
  first -= a_lo;
  const i64 b_lo = std::max<i64>(0, first - (na - 1));
  b += b_lo;
  nb = std::min(nb, first + count) - b_lo;
  first -= b_lo;
  assert(na > 0 && nb > 0 && first + count <= na + nb - 1);

  if (c == choice::automatic)
    c = choose(na, nb, first, count, k, is_square(a, na, b, nb) ? 2.0 / 3.0 : 1.0);
  switch (c) {
    case choice::schoolbook:
      schoolbook_window(a, na, b, nb, first, count, out, k);
      return;
    case choice::transform:
    case choice::automatic:
      if (transform_fits(na, nb, first, count, limit) && within_memory(na, nb, first, count)) {
        transform_window(a, na, b, nb, first, count, out, k);
      } else {
        transform_split(a, na, b, nb, first, count, out, k, limit);
      }
      return;
  }
}

bool overlaps(const u32* out, i64 count, const u32* x, i64 n) {
  if (count == 0 || n == 0) return false;
  const std::less<const u32*> less;
  return less(out, x + n) && less(x, out + count);
}

void window_checked(choice c, const u32* a, i64 na, const u32* b, i64 nb, i64 first, i64 count,
                    u32* out, const series_kernels& k, i64 limit = transform_max_shorter) {
  assert(na >= 0 && nb >= 0 && first >= 0 && count >= 0);
  assert((a != nullptr || na == 0) && (b != nullptr || nb == 0));
  assert(first <= INT64_MAX - count);
  if (overlaps(out, count, a, na) || overlaps(out, count, b, nb)) {
    std::vector<u32> aside(static_cast<std::size_t>(count));
    window_core(c, a, na, b, nb, first, count, aside.data(), k, limit);
    std::copy(aside.begin(), aside.end(), out);
    return;
  }
  window_core(c, a, na, b, nb, first, count, out, k, limit);
}

}  // namespace

void multiply_window(const u32* a, i64 na, const u32* b, i64 nb, i64 first, i64 count, u32* out,
                     const series_kernels& k) {
  window_checked(choice::automatic, a, na, b, nb, first, count, out, k);
}

void multiply_truncated(const u32* a, const u32* b, i64 n, u32* out, const series_kernels& k) {
  window_checked(choice::automatic, a, n, b, n, 0, n, out, k);
}

bool transform_pays(i64 na, i64 nb, i64 first, i64 count, const series_kernels& k, double share) {
  if (count <= 0 || na <= 0 || nb <= 0 || !transform_fits(na, nb, first, count)) return false;
  return choose(na, nb, first, count, k, share) == choice::transform;
}

void multiply_window_by(product_method method, const u32* a, i64 na, const u32* b, i64 nb,
                        i64 first, i64 count, u32* out, const series_kernels& k,
                        i64 transform_limit) {
  const choice c = method == product_method::schoolbook ? choice::schoolbook : choice::transform;
  assert(transform_limit >= 1 && transform_limit <= transform_max_shorter);
  window_checked(c, a, na, b, nb, first, count, out, k, transform_limit);
}

fixed_factor::fixed_factor(const u32* b, i64 nb, i64 max_na, const series_kernels& k)
    : b_(b, b + nb), max_na_(max_na), k_(&k) {
  assert(nb >= 0 && max_na >= 0);
  // Any window of a * b with na <= max_na is free of wrapped coefficients at
  // length >= max_na + nb - 1. Made when the longest truncated product would use it.
  if (nb > 0 && max_na > 0 && transform_fits(max_na, nb, 0, max_na + nb - 1) &&
      choose(max_na, nb, 0, std::max(max_na, nb), *k_, 2.0 / 3.0) == choice::transform) {
    log_size_ = transform_log(max_na, nb, 0, max_na + nb - 1);
    const i64 n = i64{1} << log_size_;
    const auto tables = tables_for(log_size_);
    for (int i = 0; i < 3; ++i) {
      const ntt_prime& q = primes[i];
      b_hat_[i].resize(static_cast<std::size_t>(n));
      forward_of(b_hat_[i].data(), n, b_.data(), nb, 0, scale_for(log_size_, q), *tables, i, *k_);
    }
  }
}

void fixed_factor::multiply_window(const u32* a, i64 na, i64 first, i64 count, u32* out) {
  assert(na >= 0 && na <= max_na_ && first >= 0 && count >= 0);
  const i64 nb = static_cast<i64>(b_.size());
  const i64 full = na > 0 && nb > 0 ? na + nb - 1 : 0;
  // Use the cached transform only where multiply_window itself would transform.
  const bool transform =
      uses_transform() && first < full &&
      choose(na, nb, first, std::min(count, full - first), *k_, 2.0 / 3.0) == choice::transform;
  if (!transform) {
    pathcount::multiply_window(a, na, b_.data(), nb, first, count, out, *k_);
    return;
  }
  const i64 n = i64{1} << log_size_;
  const i64 inside = std::min(count, full - first);
  const auto tables = tables_for(log_size_);
  work_.resize(static_cast<std::size_t>(n + 2 * inside));
  u32* x = work_.data();
  u32* residues = x + n;
  for (int i = 0; i < 3; ++i) {
    poll_stop();
    const ntt_prime& q = primes[i];
    forward_of(x, n, a, na, 0, q.r2, *tables, i, *k_);
    k_->pointwise(x, b_hat_[i].data(), n, q);
    inverse_with_forward_roots(x, n, *tables, i, *k_);
    if (i < 2) read_inverse(x, n, first, inside, residues + i * inside);
  }
  // out may be a: a is no longer read.
  k_->crt(residues, residues + inside, window_in_order(x, n, first, inside), out, inside,
          crt_for_primes);
  std::fill(out + inside, out + count, 0u);
}

// ---- Spectra and sums of products ---------------------------------------------

void spectrum::assign(const u32* s, i64 n, i64 shift, int log_length, side role,
                      const series_kernels& k) {
  assert(n >= 0 && shift >= 0 && log_length >= 0 && log_length <= transform_max_log);
  const i64 size = i64{1} << log_length;
  assert(shift + n <= size);
  log_ = log_length;
  terms_ = shift + n;
  n_ = n;
  side_ = role;
  const auto tables = tables_for(log_length);
  for (int i = 0; i < 3; ++i) {
    poll_stop();
    const ntt_prime& q = primes[i];
    std::vector<u32>& x = residues_[i];
    x.resize(static_cast<std::size_t>(size));
    forward_of(x.data(), size, s, n, shift, role == side::left ? q.r2 : scale_for(log_length, q),
               *tables, i, k);
  }
}

void spectrum::release() {
  for (std::vector<u32>& x : residues_) std::vector<u32>().swap(x);
  log_ = -1;
  terms_ = n_ = 0;
}

void window_of_sum(const spectrum* const* pairs, int pair_count, i64 first, i64 count, u32* out,
                   const series_kernels& k) {
  assert(pair_count >= 1 && first >= 0 && count >= 0);
  const int log_n = pairs[0]->log_length();
  const i64 n = i64{1} << log_n;
  assert(first + count <= n);
  i64 shorter = 0;
  for (int p = 0; p < 2 * pair_count; p += 2) {
    const spectrum& l = *pairs[p];
    const spectrum& r = *pairs[p + 1];
    assert(l.log_length() == log_n && r.log_length() == log_n);
    assert(l.role() == spectrum::side::left && r.role() == spectrum::side::right);
    assert(l.terms() + r.terms() - 1 <= n + first);  // nothing wraps into the window
    shorter += std::min(l.nonzero(), r.nonzero());
  }
  assert(shorter <= transform_max_shorter);
  (void)shorter;
  if (count == 0) return;
  const auto tables = tables_for(log_n);
  // A work row every value of which is written before it is read; the first
  // prime's residues go straight to out, the third's stay in the row.
  const std::unique_ptr<u32[]> work(new u32[static_cast<std::size_t>(n + count)]);
  u32* acc = work.get();
  u32* second = acc + n;
  for (int i = 0; i < 3; ++i) {
    poll_stop();
    const ntt_prime& q = primes[i];
    std::copy(pairs[0]->residues_[i].begin(), pairs[0]->residues_[i].end(), acc);
    k.pointwise(acc, pairs[1]->residues_[i].data(), n, q);
    for (int p = 2; p < 2 * pair_count; p += 2)
      k.pointwise_add(acc, pairs[p]->residues_[i].data(), pairs[p + 1]->residues_[i].data(), n, q);
    inverse_with_forward_roots(acc, n, *tables, i, k);
    if (i < 2) read_inverse(acc, n, first, count, i == 0 ? out : second);
  }
  k.crt(out, second, window_in_order(acc, n, first, count), out, count, crt_for_primes);
}

// ---- Even parts by reflection ------------------------------------------------

// Both products have at most 2 nc coefficients (shift + na <= nc + 1): a length
// of 2^log >= 2 nc leaves them unwrapped.
int reflection_log(i64 nc) {
  return ceil_log2(std::max<i64>(2 * nc, 2));
}

// The forward transform is bit-reversed: position r holds the value at w^e with
// e the reverse of r, and -w^e = w^(e + L/2) sits at r ^ 1. So at the pair
// (2i, 2i + 1) c(-z) takes c's values swapped, and the pair's sum over two is the
// even part's value at (w^e)^2, position i of the half-length transform (its own
// roots are the table's prefix, as for any shorter transform).
void even_parts_by_reflection(const u32* c, i64 nc, const u32* a, i64 na, i64 shift, i64 self_count,
                              u32* self, i64 other_count, u32* other, const series_kernels& k) {
  assert(nc >= 1 && na >= 1 && shift >= 0 && shift + na <= nc + 1);
  const int log_n = reflection_log(nc);
  assert(log_n <= reflection_max_log);
  const i64 n = i64{1} << log_n, half = n / 2;
  assert(self_count >= 0 && other_count >= 0 && self_count <= half && other_count <= half);
  const auto tables = tables_for(log_n);
  // Rows: c's transform, a's, and their halves (even positions, then odd); the
  // second prime's residues after them.
  const std::unique_ptr<u32[]> work(
      new u32[static_cast<std::size_t>(3 * n + self_count + other_count)]);
  u32* cx = work.get();
  u32* ax = cx + n;
  u32* split = ax + n;
  u32* self_second = split + n;
  u32* other_second = self_second + self_count;
  const auto deinterleave = [half](const u32* x, u32* to) {
    for (i64 i = 0; i < half; ++i) {
      to[i] = x[2 * i];
      to[half + i] = x[2 * i + 1];
    }
  };
  for (int i = 0; i < 3; ++i) {
    poll_stop();
    const ntt_prime& q = primes[i];
    forward_of(cx, n, c, nc, 0, q.r2, *tables, i, k);                     // c R mod p
    forward_of(ax, n, a, na, shift, scale_for(log_n, q), *tables, i, k);  // a / n mod p
    // other: (A(x) C(-x) + A(-x) C(x)) / n, the pairs' A_even C_odd + A_odd C_even.
    u32* const c_even = split;
    u32* const c_odd = split + half;
    deinterleave(cx, c_even);
    deinterleave(ax, cx);
    k.pointwise(cx, c_odd, half, q);
    k.pointwise_add(cx, cx + half, c_even, half, q);
    // self: C(x) C(-x) R, taken to C(x) C(-x) / (n / 2) by the plain 2 / n.
    k.pointwise(c_even, c_odd, half, q);
    k.mul_const(c_even, c_even, half, series_ops::mont_mul(scale_for(log_n - 1, q), 1, q), q);
    // The coefficients are signed (c(-z)); the recombination gives the residue
    // below p0 p1 p2. Each is |v| < min(na, nc) 2^64 <= 2^87: 2^88 added to every
    // one (at the value at z = 1, position 0) makes it v + 2^88 in [0, 2^89),
    // which the recombination gives exactly, and 2^88 = 0 mod 2^32.
    const u32 offset = pow_mod(2, 88, q.p);
    c_even[0] = static_cast<u32>((std::uint64_t{c_even[0]} + offset) % q.p);
    cx[0] = static_cast<u32>((std::uint64_t{cx[0]} + offset) % q.p);
    inverse_with_forward_roots(cx, half, *tables, i, k);
    inverse_with_forward_roots(c_even, half, *tables, i, k);
    if (i < 2) {
      read_inverse(c_even, half, 0, self_count, i == 0 ? self : self_second);
      read_inverse(cx, half, 0, other_count, i == 0 ? other : other_second);
    }
  }
  if (self_count > 0) {
    k.crt(self, self_second, window_in_order(split, half, 0, self_count), self, self_count,
          crt_for_primes);
  }
  if (other_count > 0) {
    k.crt(other, other_second, window_in_order(cx, half, 0, other_count), other, other_count,
          crt_for_primes);
  }
}

}  // namespace pathcount
