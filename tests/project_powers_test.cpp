// The projection of a series' powers (series/project_powers.h) against its
// definition, every method and kernel set: every size up to 80, sizes either
// side of the switch to the plain method and of the products' switch to the
// transform, fewer, as many and more powers than terms, and the series the
// engine projects, x (1 - x)^R (1 + x)^(-R/2); and the even parts by reflection
// its steps take (series/product.h) against plain products.
#include "series/project_powers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kernels/kernels.h"
#include "series/product.h"
#include "series/short_names.h"
#include "support/per_set.h"

namespace pathcount {
namespace {

using series = std::vector<u32>;

// out[j] = <w, g^j mod x^n> for j < m, the powers one after another, each by
// schoolbook (`products` false) or by multiply_truncated of the best set
// (checked on its own in product_test.cpp), for the sizes schoolbook is too slow for.
series reference(const series& w, const series& g, i64 m, bool products) {
  const i64 n = static_cast<i64>(w.size());
  series out(sz(m), 0u), power(sz(n), 0u), next(sz(n));
  if (n > 0) power[0] = 1;
  for (i64 j = 0; j < m; ++j) {
    if (j > 0 && products) {
      multiply_truncated(power.data(), g.data(), n, next.data(), *best_kernel_set().series);
      power.swap(next);
    } else if (j > 0) {
      std::fill(next.begin(), next.end(), 0u);
      for (i64 a = 0; a < n; ++a)
        for (i64 b = 0; a + b < n; ++b) next[sz(a + b)] += power[sz(a)] * g[sz(b)];
      power.swap(next);
    }
    u32 dot = 0;
    for (i64 i = 0; i < n; ++i) dot += w[sz(i)] * power[sz(i)];
    out[sz(j)] = dot;
  }
  return out;
}

enum class values { random, all_ones, g1_zero, sparse };

const char* name(values v) {
  switch (v) {
    case values::random:
      return "random";
    case values::all_ones:
      return "0xFFFFFFFF";
    case values::g1_zero:
      return "g[1]=0";
    case values::sparse:
      return "sparse";
  }
  return "?";
}

struct problem {
  series w, g;
};

// w and g of n terms, g[0] = 0; the random kinds have 0xFFFFFFFF and 0 at their ends.
problem make_problem(i64 n, values v, std::mt19937_64& rng) {
  problem p{series(sz(n)), series(sz(n))};
  for (i64 i = 0; i < n; ++i) {
    const u32 r = static_cast<u32>(rng()), s = static_cast<u32>(rng());
    switch (v) {
      case values::random:
      case values::g1_zero:
        p.w[sz(i)] = r;
        p.g[sz(i)] = s;
        break;
      case values::all_ones:
        p.w[sz(i)] = p.g[sz(i)] = 0xFFFFFFFFu;
        break;
      case values::sparse:
        p.w[sz(i)] = r % 8 == 0 ? s : 0u;
        p.g[sz(i)] = s % 8 == 0 ? (r % 2 == 0 ? 1u : 0xFFFFFFFFu) : 0u;
        break;
    }
  }
  if (n > 0) {
    p.g[0] = 0;
    if (v != values::all_ones) {
      p.w[0] = 0xFFFFFFFFu;
      p.w[sz(n - 1)] = 0;
      p.g[sz(n - 1)] = 0xFFFFFFFFu;
    }
  }
  if (n > 1 && v == values::g1_zero) p.g[1] = 0;
  return p;
}

// `reflection_limit`: the halving steps' reflections held to transforms of at
// most 2^limit, the longer steps' products made by multiply_window (as past
// transform_memory_log), the switch crossed as the steps shrink.
struct method_case {
  const char* name;
  bool automatic;
  projection_method method;
  int reflection_limit;
};

const method_case methods[] = {
    {"automatic", true, projection_method::plain, transform_memory_log},
    {"plain", false, projection_method::plain, transform_memory_log},
    {"halving", false, projection_method::halving, transform_memory_log},
    {"halving, reflections to 2^12", false, projection_method::halving, 12}};

series compute(const method_case& c, const problem& p, i64 m, const series_kernels& k) {
  series out(sz(m), 0xDEADBEEFu);
  const i64 n = static_cast<i64>(p.w.size());
  if (c.automatic) {
    project_powers(p.w.data(), p.g.data(), n, m, out.data(), k);
  } else {
    project_powers_by(c.method, p.w.data(), p.g.data(), n, m, out.data(), k, c.reflection_limit);
  }
  return out;
}

std::string describe(const problem& p, i64 m, const char* what, std::uint64_t seed,
                     const char* method, const char* set) {
  std::ostringstream s;
  s << "set " << set << ", method " << method << ", n " << p.w.size() << ", m " << m << ", " << what
    << ", seed " << seed;
  if (p.w.size() <= 24) {
    s << "\n  w:";
    for (const u32 x : p.w) s << ' ' << x;
    s << "\n  g:";
    for (const u32 x : p.g) s << ' ' << x;
  }
  return s.str();
}

// Success, or the first differing value, with what replays it. `want` may be longer
// than `got`: its first got.size() values are the answer for m = got.size().
::testing::AssertionResult same(const series& got, const series& want, const std::string& what) {
  for (std::size_t j = 0; j < got.size(); ++j) {
    if (got[j] != want[j]) {
      return ::testing::AssertionFailure() << what << "\n  first mismatch: out[" << j
                                           << "] = " << got[j] << ", expected " << want[j];
    }
  }
  return ::testing::AssertionSuccess();
}

class ProjectPowers : public testing::per_set<> {};

// Every n up to 80 and every m up to n + 3, each kind of values in turn: the
// plain method's switch at project_powers_plain_below, both parities at every
// halving step, and the vector loops' widths in the products.
TEST_P(ProjectPowers, EverySizeUpTo80) {
  const std::uint64_t seed = 20261221;
  std::mt19937_64 rng(seed);
  const values kinds[] = {values::random, values::all_ones, values::g1_zero, values::sparse};
  for (i64 n = 0; n <= 80; ++n) {
    const values v = kinds[n % 4];
    const problem p = make_problem(n, v, rng);
    const series want = reference(p.w, p.g, n + 3, false);
    for (i64 m = 0; m <= n + 3; ++m) {
      for (const method_case& c : methods) {
        ASSERT_TRUE(same(compute(c, p, m, set_series()), want,
                         describe(p, m, name(v), seed, c.name, set().name)));
      }
    }
  }
}

// Around the plain method's switches (m, and n at 128), and n where the steps' products go
// from schoolbook to the transform (a packed length of about 3n at the first
// step, 2n after: a few hundred to a few thousand), with few powers (the steps
// shrink once y is full, crossing the products' switch on the way down), as
// many as terms, and more.
TEST_P(ProjectPowers, SizesStraddlingTheSwitches) {
  const std::uint64_t seed = 4321;
  std::mt19937_64 rng(seed);
  const i64 sizes[] = {15, 16, 17, 97, 128, 129, 150, 211, 256, 300, 401, 1024, 1025, 2047, 3001};
  const values kinds[] = {values::random, values::all_ones, values::g1_zero, values::sparse};
  int round = 0;
  for (const i64 n : sizes) {
    const values v = kinds[round++ % 4];
    const problem p = make_problem(n, v, rng);
    const series want = reference(p.w, p.g, n + 7, n > 300);
    for (const i64 m :
         {i64{1}, i64{2}, i64{15}, i64{16}, i64{17}, n / 3, n / 3 + 1, n - 1, n, n + 7}) {
      for (const method_case& c : methods) {
        if (!c.automatic && c.method == projection_method::plain && n > 300 && m != n) continue;
        ASSERT_TRUE(same(compute(c, p, m, set_series()), want,
                         describe(p, m, name(v), seed, c.name, set().name)));
      }
    }
  }
}

// g = x (1 - x)^R (1 + x)^(-R/2) mod x^n, one factor at a time.
series structured(i64 n, i64 r) {
  series s(sz(n), 0u);
  s[0] = 1;
  for (i64 t = 0; t < r; ++t)
    for (i64 i = n - 1; i >= 1; --i) s[sz(i)] -= s[sz(i - 1)];
  for (i64 t = 0; t < r / 2; ++t)
    for (i64 i = 1; i < n; ++i) s[sz(i)] -= s[sz(i - 1)];
  series g(sz(n), 0u);
  std::copy(s.begin(), s.end() - 1, g.begin() + 1);
  return g;
}

// The series the engine projects, n = 5000, w random; m below, at and above n.
TEST_P(ProjectPowers, StructuredSeries) {
  const std::uint64_t seed = 5000;
  const i64 n = 5000;
  struct shape {
    i64 r, m;
  };
  for (const shape s : {shape{2, 5000}, shape{120, 1500}, shape{1000, 6000}}) {
    std::mt19937_64 rng(seed + static_cast<std::uint64_t>(s.r));
    problem p = make_problem(n, values::random, rng);
    p.g = structured(n, s.r);
    // The reference is the slow part: made once for every set.
    static std::map<i64, series> references;
    auto it = references.find(s.r);
    if (it == references.end()) it = references.emplace(s.r, reference(p.w, p.g, s.m, true)).first;
    const std::string what = "g = x (1 - x)^" + std::to_string(s.r) + " (1 + x)^-" +
                             std::to_string(s.r / 2) + ", w random";
    ASSERT_TRUE(same(compute(methods[0], p, s.m, set_series()), it->second,
                     describe(p, s.m, what.c_str(), seed + static_cast<std::uint64_t>(s.r),
                              methods[0].name, set().name)));
  }
}

// even_parts_by_reflection (series/product.h), on which the steps run, against
// the even coefficients of multiply_window's products with c(-z) written out:
// lengths about the vector widths, the transform's block and the lengths where
// the vector sets' passes change form (2^17 forward, 2^16 inverse), both shifts,
// a short a and one as long as allowed, counts whole and cut, values random and
// all 0xFFFFFFFF (the largest coefficients, all of one sign in c c(-z)'s even part).
TEST_P(ProjectPowers, EvenPartsByReflection) {
  const std::uint64_t seed = 2718;
  std::mt19937_64 rng(seed);
  const i64 lengths[] = {1,  2,  3,  4,   7,   8,   9,    15,   16,   17,   31,    32,   33,
                         63, 64, 65, 255, 256, 257, 1023, 1024, 1025, 4097, 65536, 65537};
  const auto random = [&rng](i64 n, bool ones) {
    series s(sz(n));
    for (u32& x : s) x = ones ? 0xFFFFFFFFu : static_cast<u32>(rng());
    return s;
  };
  int round = 0;
  for (const i64 nc : lengths) {
    for (const i64 shift : {i64{0}, i64{1}}) {
      for (const i64 na : {i64{1}, nc / 2 + 1, nc + 1 - shift}) {
        if (na < 1) continue;
        const bool ones = round++ % 3 == 1;
        const series c = random(nc, ones), a = random(na, ones);
        series c_minus = c, a_shifted(sz(shift), 0u);
        for (i64 i = 1; i < nc; i += 2) c_minus[sz(i)] = 0u - c_minus[sz(i)];
        a_shifted.insert(a_shifted.end(), a.begin(), a.end());
        const i64 half = (i64{1} << reflection_log(nc)) / 2;
        series self_full(sz(2 * half)), other_full(sz(2 * half));
        multiply_window(c.data(), nc, c_minus.data(), nc, 0, 2 * half, self_full.data(),
                        *best_kernel_set().series);
        multiply_window(a_shifted.data(), shift + na, c_minus.data(), nc, 0, 2 * half,
                        other_full.data(), *best_kernel_set().series);
        series want_self(sz(half)), want_other(sz(half));
        for (i64 t = 0; t < half; ++t) {
          want_self[sz(t)] = self_full[sz(2 * t)];
          want_other[sz(t)] = other_full[sz(2 * t)];
        }
        const i64 cut = 1 + static_cast<i64>(rng() % static_cast<std::uint64_t>(half));
        for (const auto& [self_count, other_count] :
             {std::pair<i64, i64>{half, half}, std::pair<i64, i64>{cut, half - cut / 2}}) {
          series self(sz(self_count), 0xDEADBEEFu), other(sz(other_count), 0xDEADBEEFu);
          even_parts_by_reflection(c.data(), nc, a.data(), na, shift, self_count, self.data(),
                                   other_count, other.data(), set_series());
          std::ostringstream what;
          what << "set " << set().name << ", nc " << nc << ", na " << na << ", shift " << shift
               << ", counts " << self_count << " and " << other_count << ", values "
               << (ones ? "0xFFFFFFFF" : "random") << ", seed " << seed;
          ASSERT_TRUE(same(self, want_self, what.str() + ", self: c(z) c(-z)"));
          ASSERT_TRUE(same(other, want_other, what.str() + ", other: z^shift a(z) c(-z)"));
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, ProjectPowers, testing::every_set(), testing::set_name);

}  // namespace
}  // namespace pathcount
