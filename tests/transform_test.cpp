// The transform loops of every series kernel set (series_kernels::forward,
// inverse, pointwise, mul_const, crt): the scalar set against a plain O(n^2)
// transform, every other set against the scalar set value for value, for the
// three primes of the products and every length 2^k to 2^16 (and 2^17, 2^20), random
// values and the edge values 0 and p - 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kernels/kernels.h"
#include "kernels/series_kernels.h"
#include "support/per_set.h"

namespace pathcount {

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i64 = std::int64_t;
using row = std::vector<u32>;

u32 pow_mod(u64 b, u64 e, u32 p) {
  u64 r = 1;
  for (b %= p; e > 0; e >>= 1, b = b * b % p) {
    if (e & 1) r = r * b % p;
  }
  return static_cast<u32>(r);
}

u32 r_mod(u32 p) {
  return static_cast<u32>((u64{1} << 32) % p);
}

// x y / 2^32 mod p by 64-bit division (independent of the kernels' Montgomery
// loops), r_inv = 2^-32 mod p.
u32 mont(u32 x, u32 y, u32 p, u32 r_inv) {
  return static_cast<u32>(u64{x} * y % p * r_inv % p);
}

ntt_prime make_prime(u32 p, u32 generator, int two_adicity) {
  u32 p_inv = p;  // p^-1 mod 2^32 by Newton's steps
  for (int i = 0; i < 5; ++i) p_inv *= 2 - p * p_inv;
  const u64 r = r_mod(p);
  return ntt_prime{p, p_inv, static_cast<u32>(r * r % p), generator, two_adicity};
}

// The products' primes: 15 2^27 + 1, 27 2^26 + 1, 63 2^25 + 1.
const ntt_prime primes[3] = {make_prime(2013265921u, 31, 27), make_prime(1811939329u, 13, 26),
                             make_prime(2113929217u, 5, 25)};

// The root table of length max(n, 2) as the products make it: the top layer
// h = n / 2 by repeated Montgomery products of w R (w of order n), each lower
// layer every other root of the one above.
row make_roots(const ntt_prime& q, int log_n) {
  const i64 n = i64{1} << log_n;
  row roots(static_cast<std::size_t>(std::max<i64>(n, 2)), 0);
  const u32 w = pow_mod(q.generator, (q.p - 1) >> log_n, q.p);
  const u32 step = static_cast<u32>(u64{w} * r_mod(q.p) % q.p);
  const u32 r_inv = pow_mod(r_mod(q.p), q.p - 2, q.p);
  u32 cur = r_mod(q.p);
  const i64 top = std::max<i64>(n / 2, 1);
  for (i64 j = 0; j < top; ++j) {
    roots[static_cast<std::size_t>(top + j)] = cur;
    cur = mont(cur, step, q.p, r_inv);
  }
  for (i64 h = top / 2; h >= 1; h /= 2) {
    for (i64 j = 0; j < h; ++j) {
      roots[static_cast<std::size_t>(h + j)] = roots[static_cast<std::size_t>(2 * h + 2 * j)];
    }
  }
  return roots;
}

i64 bit_reverse(i64 k, int log_n) {
  i64 r = 0;
  for (int b = 0; b < log_n; ++b) r |= ((k >> b) & 1) << (log_n - 1 - b);
  return r;
}

// The transforms by definition, w the root of order n the table was made from:
// forward X[bitrev(k)] = sum_j x_j w^(jk); inverse y_j = sum_k X[bitrev(k)] w^(jk).
row naive(const row& x, int log_n, const ntt_prime& q, bool inverse) {
  const i64 n = i64{1} << log_n;
  const u32 w = pow_mod(q.generator, (q.p - 1) >> log_n, q.p);
  row out(static_cast<std::size_t>(n), 0);
  for (i64 k = 0; k < n; ++k) {
    u64 sum = 0;
    const u32 wk = pow_mod(w, static_cast<u64>(k), q.p);
    u32 wjk = 1;
    for (i64 j = 0; j < n; ++j) {
      const u32 xj = inverse ? x[static_cast<std::size_t>(bit_reverse(j, log_n))]
                             : x[static_cast<std::size_t>(j)];
      sum = (sum + u64{xj} * wjk) % q.p;
      wjk = static_cast<u32>(u64{wjk} * wk % q.p);
    }
    out[static_cast<std::size_t>(inverse ? k : bit_reverse(k, log_n))] = static_cast<u32>(sum);
  }
  return out;
}

std::string show(const row& x) {
  std::ostringstream s;
  s << "{";
  for (std::size_t i = 0; i < x.size(); ++i) s << (i ? ", " : "") << x[i];
  s << "}";
  return s.str();
}

// The first difference (or the first value not below `bound`, if bound > 0),
// with the whole input that gave it.
::testing::AssertionResult same(const row& got, const row& want, u32 bound, const std::string& what,
                                const row& input) {
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (got[i] != want[i] || (bound > 0 && got[i] >= bound)) {
      return ::testing::AssertionFailure()
             << what << ": value " << i << " is " << got[i] << ", expected " << want[i]
             << (bound > 0 ? " (below " + std::to_string(bound) + ")" : std::string()) << "; input "
             << show(input);
    }
  }
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure() << what << ": " << got.size() << " values, expected "
                                         << want.size() << "; input " << show(input);
  }
  return ::testing::AssertionSuccess();
}

// Values below `bound` of one kind: random; random with 0 and bound - 1 at
// random places; all 0; all bound - 1; alternating 0 and bound - 1.
enum class fill { random, sprinkled, zeros, top, alternating };
const fill fills[] = {fill::random, fill::sprinkled, fill::zeros, fill::top, fill::alternating};

const char* name(fill f) {
  switch (f) {
    case fill::random:
      return "random";
    case fill::sprinkled:
      return "random with 0 and p - 1";
    case fill::zeros:
      return "all 0";
    case fill::top:
      return "all p - 1";
    case fill::alternating:
      return "0, p - 1 alternating";
  }
  return "?";
}

row make_row(i64 n, u32 bound, fill f, std::mt19937_64& rng) {
  row x(static_cast<std::size_t>(n));
  for (i64 i = 0; i < n; ++i) {
    u32 v = static_cast<u32>(rng() % bound);
    if (f == fill::sprinkled && rng() % 4 == 0) v = rng() % 2 ? 0 : bound - 1;
    if (f == fill::zeros) v = 0;
    if (f == fill::top) v = bound - 1;
    if (f == fill::alternating) v = i % 2 ? bound - 1 : 0;
    x[static_cast<std::size_t>(i)] = v;
  }
  return x;
}

std::string describe(const char* set, const char* what, int prime, i64 n, fill f) {
  std::ostringstream s;
  s << set << " " << what << ", prime " << primes[prime].p << ", n " << n << ", values " << name(f);
  return s.str();
}

TEST(TransformScalar, MatchesTheDefinition) {
  std::mt19937_64 rng(20261221);
  for (int prime = 0; prime < 3; ++prime) {
    const ntt_prime& q = primes[prime];
    for (int log_n = 0; log_n <= 9; ++log_n) {
      const i64 n = i64{1} << log_n;
      const row roots = make_roots(q, log_n);
      for (const fill f : fills) {
        const row x = make_row(n, q.p, f, rng);
        row got = x;
        scalar_series.forward(got.data(), n, roots.data(), q);
        ASSERT_TRUE(same(got, naive(x, log_n, q, false), q.p,
                         describe("scalar", "forward", prime, n, f), x));
        got = x;
        scalar_series.inverse(got.data(), n, roots.data(), q);
        ASSERT_TRUE(same(got, naive(x, log_n, q, true), q.p,
                         describe("scalar", "inverse", prime, n, f), x));
      }
    }
  }
}

class Transform : public testing::per_set<> {};

// forward and inverse against the scalar set, outputs below p, and inverse of
// forward n x, for n = 2^log_n and values of the kinds `kinds`.
void check_transforms(const series_kernels& k, int log_n, const std::vector<fill>& kinds,
                      std::mt19937_64& rng) {
  for (int prime = 0; prime < 3; ++prime) {
    const ntt_prime& q = primes[prime];
    const i64 n = i64{1} << log_n;
    const row roots = make_roots(q, log_n);
    for (const fill f : kinds) {
      const row x = make_row(n, q.p, f, rng);
      row want = x, got = x;
      scalar_series.forward(want.data(), n, roots.data(), q);
      k.forward(got.data(), n, roots.data(), q);
      ASSERT_TRUE(same(got, want, q.p, describe(k.name, "forward", prime, n, f), x));
      const row spectrum = got;
      scalar_series.inverse(want.data(), n, roots.data(), q);
      k.inverse(got.data(), n, roots.data(), q);
      ASSERT_TRUE(
          same(got, want, q.p, describe(k.name, "inverse of forward", prime, n, f), spectrum));
      // The inverse with the same roots gives n x at (n - j) mod n.
      row scaled(static_cast<std::size_t>(n));
      for (i64 j = 0; j < n; ++j) {
        scaled[static_cast<std::size_t>((n - j) % n)] =
            static_cast<u32>(u64{x[static_cast<std::size_t>(j)]} * static_cast<u64>(n) % q.p);
      }
      ASSERT_TRUE(same(got, scaled, q.p, describe(k.name, "round trip", prime, n, f), x));
      // The inverse alone on values of every kind.
      const row y = make_row(n, q.p, f, rng);
      want = y;
      got = y;
      scalar_series.inverse(want.data(), n, roots.data(), q);
      k.inverse(got.data(), n, roots.data(), q);
      ASSERT_TRUE(same(got, want, q.p, describe(k.name, "inverse", prime, n, f), y));
    }
  }
}

TEST_P(Transform, EveryPowerOfTwoTo2To16MatchesScalar) {
  std::mt19937_64 rng(1221);
  for (int log_n = 0; log_n <= 16; ++log_n) {
    check_transforms(set_series(), log_n, {std::begin(fills), std::end(fills)}, rng);
    if (HasFatalFailure()) return;
  }
}

// Past 2^16 the vector sets' top passes take their roots in Montgomery's form, two
// layers a pass: 2^17 and 2^20 give both parities of those passes' count (2 and 5).
TEST_P(Transform, LongLengthsMatchScalar) {
  std::mt19937_64 rng(2020);
  for (const int log_n : {17, 20}) {
    check_transforms(set_series(), log_n, {fill::sprinkled, fill::top}, rng);
    if (HasFatalFailure()) return;
  }
}

// The loops assume nothing of the table: any values below p (roots[1] among
// them, which the products' tables have at R mod p) give the scalar set's values.
TEST_P(Transform, AnyRootTableMatchesScalar) {
  const series_kernels& k = set_series();
  std::mt19937_64 rng(4242);
  for (int prime = 0; prime < 3; ++prime) {
    const ntt_prime& q = primes[prime];
    for (const int log_n : {4, 5, 6, 7, 11, 12, 13, 14, 15, 16, 17}) {
      const i64 n = i64{1} << log_n;
      for (const fill table : {fill::random, fill::sprinkled, fill::top}) {
        const row roots = make_row(n, q.p, table, rng);
        const row x = make_row(n, q.p, fill::sprinkled, rng);
        for (const bool inverse : {false, true}) {
          row want = x, got = x;
          (inverse ? scalar_series.inverse : scalar_series.forward)(want.data(), n, roots.data(),
                                                                    q);
          (inverse ? k.inverse : k.forward)(got.data(), n, roots.data(), q);
          row input = x;
          input.insert(input.end(), roots.begin(), roots.end());
          ASSERT_TRUE(
              same(got, want, q.p,
                   describe(k.name, inverse ? "inverse, roots of kind" : "forward, roots of kind",
                            prime, n, table) +
                       " (input: x, then the table)",
                   input));
        }
      }
    }
  }
}

// Lengths 0 - 70, and either side of multiples of 16, 32 and 64.
std::vector<i64> short_lengths() {
  std::vector<i64> lengths;
  for (i64 n = 0; n <= 70; ++n) lengths.push_back(n);
  for (const i64 m : {80, 96, 127, 128, 129, 191, 192, 193, 255, 256, 257, 1023, 1024, 1025}) {
    lengths.push_back(m);
  }
  return lengths;
}

TEST_P(Transform, PointwiseMatchesScalar) {
  const series_kernels& k = set_series();
  std::mt19937_64 rng(77);
  for (int prime = 0; prime < 3; ++prime) {
    const ntt_prime& q = primes[prime];
    for (const i64 n : short_lengths()) {
      for (const fill f : fills) {
        for (const fill g : {fill::random, fill::top, fill::sprinkled}) {
          const row x = make_row(n, q.p, f, rng), y = make_row(n, q.p, g, rng);
          row want = x, got = x;
          scalar_series.pointwise(want.data(), y.data(), n, q);
          k.pointwise(got.data(), y.data(), n, q);
          row input = x;
          input.insert(input.end(), y.begin(), y.end());
          ASSERT_TRUE(same(got, want, q.p,
                           describe(k.name, "pointwise (input: x then y)", prime, n, f), input));
          // The same products added to a third row of the same kinds.
          const row acc = make_row(n, q.p, g, rng);
          want = acc;
          got = acc;
          scalar_series.pointwise_add(want.data(), x.data(), y.data(), n, q);
          k.pointwise_add(got.data(), x.data(), y.data(), n, q);
          input.insert(input.end(), acc.begin(), acc.end());
          ASSERT_TRUE(same(got, want, q.p,
                           describe(k.name, "pointwise_add (input: x, y, acc)", prime, n, f),
                           input));
        }
      }
    }
  }
}

TEST_P(Transform, MulConstMatchesScalar) {
  const series_kernels& k = set_series();
  std::mt19937_64 rng(78);
  for (int prime = 0; prime < 3; ++prime) {
    const ntt_prime& q = primes[prime];
    const u32 constants[] = {0,    1,           q.p - 1, r_mod(q.p),
                             q.r2, q.p / 2 + 1, 123,     static_cast<u32>(rng() % q.p)};
    for (const i64 n : short_lengths()) {
      // Any 32-bit source values: random, below p, and the edges 0, p - 1, p, 2^32 - 1.
      row src = make_row(n, 0xFFFFFFFFu, fill::random, rng);
      for (i64 i = 0; i < n; ++i) {
        const u32 edges[] = {0, q.p - 1, q.p, 0xFFFFFFFFu};
        if (i % 3 == 0) src[static_cast<std::size_t>(i)] = edges[(i / 3) % 4];
        if (i % 3 == 1) src[static_cast<std::size_t>(i)] %= q.p;
      }
      for (const u32 c : constants) {
        row want(static_cast<std::size_t>(n), 0xDEADBEEFu), got = want;
        scalar_series.mul_const(want.data(), src.data(), n, c, q);
        k.mul_const(got.data(), src.data(), n, c, q);
        ASSERT_TRUE(same(
            got, want, q.p,
            describe(k.name, ("mul_const by " + std::to_string(c)).c_str(), prime, n, fill::random),
            src));
        got = src;  // in place
        k.mul_const(got.data(), got.data(), n, c, q);
        ASSERT_TRUE(same(got, want, q.p,
                         describe(k.name, ("mul_const in place by " + std::to_string(c)).c_str(),
                                  prime, n, fill::random),
                         src));
      }
    }
  }
}

TEST_P(Transform, CrtMatchesScalar) {
  const series_kernels& k = set_series();
  const u32 p0 = primes[0].p, p1 = primes[1].p, p2 = primes[2].p;
  const u32 inv_p0_p1 = pow_mod(p0, p1 - 2, p1);
  const u32 inv_p1_p2 = pow_mod(p1, p2 - 2, p2);
  const u32 inv_p0p1_p2 = static_cast<u32>(u64{pow_mod(p0, p2 - 2, p2)} * inv_p1_p2 % p2);
  const auto to_mont = [](u32 x, u32 p) { return static_cast<u32>(u64{x} * r_mod(p) % p); };
  const crt_constants c{primes[0],
                        primes[1],
                        primes[2],
                        to_mont(inv_p0_p1, p1),
                        to_mont(inv_p0p1_p2, p2),
                        to_mont(inv_p1_p2, p2),
                        static_cast<u32>(u64{p0} * p1)};
  std::mt19937_64 rng(79);
  for (const i64 n : short_lengths()) {
    for (const fill f : fills) {
      const row r0 = make_row(n, p0, f, rng), r1 = make_row(n, p1, f, rng);
      const row r2 = make_row(n, p2, f == fill::random ? fill::sprinkled : f, rng);
      row want(static_cast<std::size_t>(n), 0xDEADBEEFu), got = want;
      scalar_series.crt(r0.data(), r1.data(), r2.data(), want.data(), n, c);
      k.crt(r0.data(), r1.data(), r2.data(), got.data(), n, c);
      row input = r0;
      input.insert(input.end(), r1.begin(), r1.end());
      input.insert(input.end(), r2.begin(), r2.end());
      ASSERT_TRUE(same(got, want, 0, describe(k.name, "crt (input: r0, r1, r2)", 0, n, f), input));
      got = r0;  // out over r0
      k.crt(got.data(), r1.data(), r2.data(), got.data(), n, c);
      ASSERT_TRUE(same(got, want, 0, describe(k.name, "crt over r0", 0, n, f), input));
    }
  }
  // The residues of known integers below p0 p1 p2 (and 2^32 - 1, 0) come back mod 2^32.
  const u64 values[] = {
      0, 1, 0xFFFFFFFFu, u64{p0} * p1 - 1, u64{p0} * p1 * 3 + 12345, 0xFFFFFFFFFFFFFFFFull};
  for (const u64 v : values) {
    const row r0{static_cast<u32>(v % p0)}, r1{static_cast<u32>(v % p1)},
        r2{static_cast<u32>(v % p2)};
    row got{0};
    k.crt(r0.data(), r1.data(), r2.data(), got.data(), 1, c);
    ASSERT_EQ(got[0], static_cast<u32>(v)) << k.name << " crt of " << v;
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, Transform, testing::every_set(), testing::set_name);

}  // namespace

}  // namespace pathcount
