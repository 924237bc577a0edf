// The counting cases that matter, through f and the bounds as the driver sets them.
#include "engine/count.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/known_counts.h"
#include "support/limits.h"
#include "support/reference.h"
#include "surface.h"

namespace pathcount {
namespace {

using testing::count_case;

class Count : public ::testing::TestWithParam<count_case> {};

TEST_P(Count, MatchesKnownAnswer) {
  const count_case& c = GetParam();
  surface::m = c.p.m;
  surface::n = c.p.n;
  surface::e1 = c.p.e1;
  surface::e2 = c.p.e2;
  EXPECT_EQ(surface::f(c.p.s1, c.p.s2), c.expected) << testing::to_input(c.p) << ": " << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Count, ::testing::ValuesIn(testing::known_counts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pathcount
