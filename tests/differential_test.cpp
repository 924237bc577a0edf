// The engine against the literal recursion on many seeded random small
// problems, once for every way the engine can count.
#include <gtest/gtest.h>

#include "engine/count.h"
#include "support/engine_variants.h"
#include "support/random_problems.h"
#include "support/reference.h"

namespace pathcount {
namespace {

class Differential : public ::testing::TestWithParam<testing::engine_variant> {
 protected:
  void SetUp() override {
    if (!GetParam().runnable()) GTEST_SKIP() << GetParam().name() << ": this CPU lacks the set";
  }
};

TEST_P(Differential, MatchesRecursionOnEdgeProblems) {
  const engine_options opt = GetParam().options();
  testing::problem_generator gen(1);
  int compared = 0, nonzero = 0;
  for (int i = 0; i < 100000; ++i) {
    const problem p = gen.next(i % 7);
    const auto expected = testing::reference_count(p, 2'000'000);
    if (!expected) continue;
    ++compared;
    if (*expected != 0) ++nonzero;
    ASSERT_EQ(count_paths(p, opt), *expected) << "input: " << testing::to_input(p);
  }
  // The generator must keep producing countable boxes that are not all empty.
  EXPECT_GT(compared, 99000);
  EXPECT_GT(nonzero, 60000);
}

TEST_P(Differential, ExhaustiveSmallDomain) {
  const engine_options opt = GetParam().options();
  // Every slope with |m|, |n| <= 3 and every box inside [-3, 3]^2.
  for (int m = -3; m <= 3; ++m)
    for (int n = -3; n <= 3; ++n)
      for (int s1 = -3; s1 <= 3; ++s1)
        for (int s2 = -3; s2 <= 3; ++s2)
          for (int e1 = s1; e1 <= 3; ++e1)
            for (int e2 = s2; e2 <= 3; ++e2) {
              const problem p{m, n, s1, s2, e1, e2};
              ASSERT_EQ(count_paths(p, opt), testing::reference_count(p).value())
                  << "input: " << testing::to_input(p);
            }
}

INSTANTIATE_TEST_SUITE_P(Engines, Differential, ::testing::ValuesIn(testing::all_engine_variants()),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace pathcount
