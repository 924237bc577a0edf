// right_end against the literal per-point test, on bounds chosen where binary32
// rounding matters: past 2^24, near the int32 limits, signed zeros, NaN, infinities.
#include "model/region.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "support/limits.h"

namespace pathcount {
namespace {

// As 64-bit values: the tests step past them.
constexpr std::int64_t max32 = testing::max32;
constexpr std::int64_t min32 = testing::min32;

bool literal_fails(std::int64_t x, float bound) {
  return static_cast<float>(static_cast<std::int32_t>(x)) > bound;
}

// Every x in a window around the claimed right end passes up to it and fails past it.
void expect_exact_right_end(float bound) {
  const std::int64_t r = right_end(bound);
  const std::int64_t centre = r == no_point ? min32 : r;
  for (std::int64_t x = std::max(min32, centre - 300); x <= std::min(max32, centre + 300); ++x) {
    ASSERT_EQ(literal_fails(x, bound), x > r)
        << "bound " << bound << " (bits " << std::hex << std::bit_cast<std::uint32_t>(bound)
        << std::dec << ") right end " << r << " at x " << x;
  }
}

TEST(RightEnd, SpecialBounds) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(right_end(std::numeric_limits<float>::quiet_NaN()), max32);
  EXPECT_EQ(right_end(inf), max32);
  EXPECT_EQ(right_end(-inf), no_point);
  EXPECT_EQ(right_end(0.0f), 0);
  EXPECT_EQ(right_end(-0.0f), 0);  // 0.0 > -0.0 is false
  EXPECT_EQ(right_end(-0.5f), -1);
  EXPECT_EQ(right_end(30.999998f), 30);
  EXPECT_EQ(right_end(2147483648.0f), max32);
  EXPECT_EQ(right_end(-2147483648.0f), min32 + 64);  // ties to even round back onto -2^31
  EXPECT_EQ(right_end(std::nextafter(-2147483648.0f, -inf)), no_point);
  // 2^25: the next float is 2^25 + 4, and 2^25 + 2 ties back to the even 2^25.
  EXPECT_EQ(right_end(33554432.0f), 33554434);
  // 2^25 + 4 has an odd significand: its upper tie goes up, so only +1 rounds back.
  EXPECT_EQ(right_end(33554436.0f), 33554437);
}

TEST(RightEnd, MatchesLiteralTestNearEveryBinadeEdge) {
  for (int e = 0; e <= 31; ++e) {
    for (float sign : {1.0f, -1.0f}) {
      const float edge = sign * std::ldexp(1.0f, e);
      float b = edge;
      for (int k = 0; k < 6; ++k) b = std::nextafter(b, -std::numeric_limits<float>::infinity());
      for (int k = 0; k < 12; ++k, b = std::nextafter(b, std::numeric_limits<float>::infinity())) {
        expect_exact_right_end(b);
      }
    }
  }
}

// Below 2^24 the right end is the floor with no search: straddle where that
// stops (a right end within 64 of +-2^24), every float bound there and the
// halves below it.
TEST(RightEnd, MatchesLiteralTestWhereTheExactRangeEnds) {
  for (const float sign : {1.0f, -1.0f}) {
    for (int q = -2 * 100; q <= 2 * 10; ++q) {
      expect_exact_right_end(sign * (16777216.0f + static_cast<float>(q) / 2));
    }
  }
}

TEST(RightEnd, MatchesLiteralTestOnRandomBounds) {
  std::mt19937 rng(20261220);
  for (int i = 0; i < 3000; ++i) {
    const int e = static_cast<int>(rng() % 33);
    const float mant = std::uniform_real_distribution<float>(-2.0f, 2.0f)(rng);
    expect_exact_right_end(std::ldexp(mant, e));
  }
}

// Rows where rounding lets x pass beyond the real-valued bound m/n * y.
TEST(RightEnd, RoundingAdmitsPointsBeyondTheRealLine) {
  const float q = slope(1, 1);
  const std::int32_t y = 33554433;  // 2^25 + 1 rounds down to 2^25
  EXPECT_EQ(row_bound(q, y), 33554432.0f);
  EXPECT_EQ(row_right_end(q, y), 33554434);  // two past y itself
  EXPECT_FALSE(fails(33554434, row_bound(q, y)));
  EXPECT_TRUE(fails(33554435, row_bound(q, y)));
  // And rows where binary32 cuts below the real line.
  EXPECT_EQ(row_right_end(slope(31, 7), 7), 30);
  EXPECT_EQ(row_right_end(slope(13, 11), 11), 12);
}

}  // namespace
}  // namespace pathcount
