// A stretch of repeating blocks stepped at once (series/repeating_blocks.h)
// against the blocks one at a time, each dropping term 0, dividing by t and
// multiplying by its D: random factors whose product over a period is 1,
// periods 1 .. 16, block counts either side of the quadratic leaf (128 or 32 L)
// and its doublings, whole periods and partial ones, with every kernel set.
#include "series/repeating_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "series/short_names.h"
#include "support/per_set.h"
#include "support/series_reference.h"

namespace pathcount {
namespace {

using series = std::vector<u32>;

using testing::schoolbook;

// 1 / a mod t^n, a[0] = 1, term by term.
series inverse(const series& a, i64 n) {
  series x(sz(n), 0u);
  for (i64 j = 0; j < n; ++j) {
    u32 s = j == 0 ? 1u : 0u;
    for (i64 i = 1; i <= j; ++i) s -= a[sz(i)] * x[sz(j - i)];
    x[sz(j)] = s;
  }
  return x;
}

class RepeatingBlocks : public testing::per_set<> {};

TEST_P(RepeatingBlocks, MatchesTheBlocksOneAtATime) {
  std::mt19937_64 rng(4107);
  const auto pick = [&](i64 lo, i64 hi) {
    return lo + static_cast<i64>(rng() % static_cast<std::uint64_t>(hi - lo + 1));
  };
  struct shape {
    i64 period, blocks, out;
  };
  std::vector<shape> shapes = {{1, 0, 5}, {1, 7, 0}, {3, 1, 9}, {2, 2, 4}, {4, 11, 13}};
  for (const i64 period : {1, 2, 3, 5, 8, 16}) {
    const i64 leaf = std::max<i64>(128, 32 * period);
    for (const i64 n : {leaf - 1, leaf + 1, 2 * leaf + 3})
      shapes.push_back({period, n, pick(1, 100)});
    if (period <= 3) shapes.push_back({period, 4 * leaf + period, pick(1, 100)});
  }
  for (int i = 0; i < 30; ++i) shapes.push_back({pick(1, 12), pick(1, 300), pick(0, 200)});
  for (const shape& s : shapes) {
    const i64 terms = s.blocks + s.out;
    // D_1 .. D_(L-1) random with D[0] = 1 (polynomials of degree 1 .. 6, so
    // that the blocks one at a time stay cheap; their Q are whole series),
    // D_L their product's inverse.
    std::vector<series> d(sz(s.period));
    series product(sz(terms + 1), 0u);
    product[0] = 1;
    for (i64 rho = 0; rho + 1 < s.period; ++rho) {
      d[sz(rho)].resize(sz(std::min(terms + 1, pick(2, 7))));
      for (u32& x : d[sz(rho)]) x = static_cast<u32>(rng());
      d[sz(rho)][0] = 1;
      product = schoolbook(product, d[sz(rho)], terms + 1);
    }
    d[sz(s.period - 1)] = inverse(product, terms + 1);
    // Q_rho = 1 / (D_1 ... D_rho).
    std::vector<series> q(sz(s.period));
    series prefix(sz(terms + 1), 0u);
    prefix[0] = 1;
    for (i64 rho = 0; rho < s.period; ++rho) {
      q[sz(rho)] = inverse(prefix, terms + 1);
      prefix = schoolbook(prefix, d[sz(rho)], terms + 1);
    }
    series c(sz(terms + 1));
    for (u32& x : c) x = static_cast<u32>(rng());
    // The blocks one at a time.
    series y = c;
    for (i64 i = 0; i < s.blocks; ++i) {
      series shifted(y.begin() + 1, y.end());
      y = schoolbook(shifted, d[sz(i % s.period)], static_cast<i64>(shifted.size()));
    }
    y.resize(sz(s.out));
    std::vector<const u32*> qs;
    for (const series& x : q) qs.push_back(x.data());
    const i64 rest = s.blocks % s.period;
    series last;
    if (rest != 0) last = inverse(q[sz(rest)], s.out + 1);
    series out(sz(s.out) + 1, 0xdeadbeefu);
    step_repeating_blocks(c.data(), s.blocks, qs, rest != 0 ? last.data() : nullptr, s.out,
                          out.data(), set_series());
    EXPECT_EQ(out.back(), 0xdeadbeefu) << "wrote past its end";
    out.pop_back();
    ASSERT_EQ(out, y) << "period " << s.period << ", " << s.blocks << " blocks, " << s.out
                      << " terms out, with " << set().name;
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, RepeatingBlocks, testing::every_set(), testing::set_name);

}  // namespace
}  // namespace pathcount
