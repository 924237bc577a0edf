// The reading rules, on the parsed values themselves: every reading case.
#include "io/read_input.h"

#include <gtest/gtest.h>

#include <string>

#include "support/reading_cases.h"
#include "support/text.h"

namespace pathcount {
namespace {

// Each case pairs an input text with the problem it should parse to, and one parameterized test
// body checks them all.
class ReadInput : public ::testing::TestWithParam<testing::reading_case> {};

TEST_P(ReadInput, StoresWhatAChainOfFormattedReadsStores) {
  const testing::reading_case& c = GetParam();
  // The parser gets the expanded text, while the failure messages below show the case's unexpanded
  // input.
  const problem p = parse_problem(testing::expand_stand_ins(c.input));
  const problem& e = c.stored;
  const std::string input = testing::printable(c.input);
  // Non-fatal checks, so one run reports every field that differs.
  EXPECT_EQ(p.m, e.m) << "input: " << input;
  EXPECT_EQ(p.n, e.n) << "input: " << input;
  EXPECT_EQ(p.s1, e.s1) << "input: " << input;
  EXPECT_EQ(p.s2, e.s2) << "input: " << input;
  EXPECT_EQ(p.e1, e.e1) << "input: " << input;
  EXPECT_EQ(p.e2, e.e2) << "input: " << input;
}

// GoogleTest needs these names unique, in letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rules, ReadInput, ::testing::ValuesIn(testing::reading_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pathcount
