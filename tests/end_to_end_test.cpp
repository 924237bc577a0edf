// The built program on exact input bytes: exact output bytes, an empty standard
// error and exit status 0.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"

namespace pathcount {
namespace {

struct e2e_case {
  const char* name;
  std::string input;
  std::string output;
};

void PrintTo(const e2e_case& c, std::ostream* os) {
  *os << c.name;
}

class EndToEnd : public ::testing::TestWithParam<e2e_case> {};

TEST_P(EndToEnd, PrintsExactlyTheCount) {
  const e2e_case& c = GetParam();
  EXPECT_TRUE(testing::printed(testing::run_program(c.input), c.output));
}

INSTANTIATE_TEST_SUITE_P(
    ReadingRules, EndToEnd,
    ::testing::Values(e2e_case{"example", "1 1 0 0 2 2\n", "4"},
                      e2e_case{"one_per_line", "1\n1\n0\n0\n2\n2\n", "4"},
                      e2e_case{"trailing_values", "1 1 0 0 2 2 7 7", "4"},
                      e2e_case{"no_final_newline", "1 1 0 0 2 2", "4"},
                      e2e_case{"plus_sign", "+1 1 0 0 2 2", "4"},
                      e2e_case{"letter_after_last_digit", "1 1 0 0 2 2x", "4"},
                      e2e_case{"ends_before_e2", "1 1 0 0 2", "0"},
                      e2e_case{"letter_for_e2", "1 1 0 0 2 x", "0"},
                      e2e_case{"eleven_nines", "1 1 0 0 99999999999 2", "0"},
                      e2e_case{"empty_input", "", "1"},  // every value 0: start is target
                      e2e_case{"only_white_space", " \n\t\r\v\f", "1"},
                      e2e_case{"start_missing", "1 1", "1"},  // start (0, 0), target (0, 0)
                      e2e_case{"negative_count", "1 1 0 0 17 17", "-980045121"},
                      e2e_case{"crlf_lines", "3 2\r\n-2 -1\r\n2 3\r\n", "70"},
                      e2e_case{"binary32_cut", "31 7 31 7 31 7", "0"},
                      e2e_case{"zero_over_zero", "0 0 0 0 3 3", "30"},
                      e2e_case{"garbage_first", "\x01\xff 1 1 0 0 2 2", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Output that cannot be written is reported, not passed off as a success.
TEST(EndToEndFailure, UnwritableOutputExitsOneWithOneLine) {
  EXPECT_TRUE(testing::failed_with_one_line(testing::run_program("1 1 0 0 2 2", 0, "/dev/full")));
}

}  // namespace
}  // namespace pathcount
