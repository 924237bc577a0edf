// The reading rules, on the parsed values themselves.
#include "io/read_input.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/limits.h"

namespace pathcount {
namespace {

struct read_case {
  const char* name;
  std::string input;
  problem expected;
};

void PrintTo(const read_case& c, std::ostream* os) {
  *os << c.name;
}

class ReadInput : public ::testing::TestWithParam<read_case> {};

TEST_P(ReadInput, StoresWhatAChainOfFormattedReadsStores) {
  const read_case& c = GetParam();
  const problem p = parse_problem(c.input);
  const problem& e = c.expected;
  EXPECT_EQ(p.m, e.m);
  EXPECT_EQ(p.n, e.n);
  EXPECT_EQ(p.s1, e.s1);
  EXPECT_EQ(p.s2, e.s2);
  EXPECT_EQ(p.e1, e.e1);
  EXPECT_EQ(p.e2, e.e2);
}

using testing::max32;
using testing::min32;

INSTANTIATE_TEST_SUITE_P(
    Rules, ReadInput,
    ::testing::Values(
        read_case{"plain", "1 2 3 4 5 6", {1, 2, 3, 4, 5, 6}},
        read_case{"all_white_space_kinds", " \t1\n2\v3\f4\r5 \n 6\n", {1, 2, 3, 4, 5, 6}},
        read_case{"signs", "+1 -2 +0 -0 -7 +8", {1, -2, 0, 0, -7, 8}},
        read_case{"leading_zeros", "0001 007 0 0 000000000000000000002 2", {1, 7, 0, 0, 2, 2}},
        read_case{"limits", "2147483647 -2147483648 0 0 0 0", {max32, min32, 0, 0, 0, 0}},
        read_case{"one_past_max_clamps_and_fails", "1 2147483648 5 5 5 5", {1, max32, 0, 0, 0, 0}},
        read_case{"one_past_min_clamps_and_fails", "-2147483649 2 5 5 5 5", {min32, 0, 0, 0, 0, 0}},
        read_case{"huge_clamps", "1 1 0 0 99999999999999999999999 2", {1, 1, 0, 0, max32, 0}},
        read_case{"letter_stores_zero_and_fails", "1 1 x 4 5 6", {1, 1, 0, 0, 0, 0}},
        read_case{"sign_without_digit", "1 1 0 - 5 6", {1, 1, 0, 0, 0, 0}},
        read_case{"sign_then_sign", "1 1 0 +-5 5 6", {1, 1, 0, 0, 0, 0}},
        read_case{"stops_at_letter_then_fails", "1 1 0 0 2 2x", {1, 1, 0, 0, 2, 2}},
        read_case{"letter_glued_to_value", "1 1 0 0 2x 2", {1, 1, 0, 0, 2, 0}},
        read_case{"no_base_prefix", "1 0x10 1 1 1 1", {1, 0, 0, 0, 0, 0}},
        read_case{"no_separator", "1 1,000 1 1 1 1", {1, 1, 0, 0, 0, 0}},
        read_case{"ends_early", "1 1 0 0 2", {1, 1, 0, 0, 2, 0}},
        read_case{"ends_in_white_space", "1 1 0 0 2 \n\t ", {1, 1, 0, 0, 2, 0}},
        read_case{"ends_after_sign", "1 1 0 0 2 -", {1, 1, 0, 0, 2, 0}},
        read_case{"empty", "", {0, 0, 0, 0, 0, 0}},
        read_case{"trailing_values_ignored", "1 1 0 0 2 2 7 7 x", {1, 1, 0, 0, 2, 2}},
        read_case{"nul_byte_fails", std::string("1 1\0 2 2 2 2", 11), {1, 1, 0, 0, 0, 0}},
        read_case{"non_ascii_space_fails",
                  "1 1 \xc2\xa0"
                  "2 2 2 2",
                  {1, 1, 0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pathcount
