// The built program on every reading case, end to end. Each case states,
// worked out by hand, the six values a chain of formatted reads stores for its
// bytes; the standard library's own stream reads must agree with those values,
// the expected output is the text the case pins by hand or else the
// recursion's count on them, and the built program must print exactly that,
// with an empty standard error and exit status 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/reading_cases.h"
#include "support/reference.h"
#include "support/run_program.h"
#include "support/text.h"

namespace pathcount {
namespace {

using testing::printable;
using testing::stream_read;

void expect_same_values(const problem& got, const problem& want, const std::string& input) {
  EXPECT_EQ(testing::to_input(got), testing::to_input(want)) << "input: " << printable(input);
}

class HostileInput : public ::testing::TestWithParam<testing::reading_case> {};

TEST_P(HostileInput, PrintsTheCountOfTheStoredValues) {
  const testing::reading_case& c = GetParam();
  const std::string input = testing::expand_stand_ins(c.input);
  expect_same_values(stream_read(input), c.stored, input);
  const auto counted = testing::reference_count(c.stored);
  std::string expected;
  if (c.printed != nullptr) {
    expected = c.printed;
    if (counted) {
      EXPECT_EQ(std::to_string(static_cast<std::int32_t>(*counted)), expected)
          << "the recursion on " << testing::to_input(c.stored);
    }
  } else {
    ASSERT_TRUE(counted.has_value()) << "recursion too slow for " << testing::to_input(c.stored);
    expected = std::to_string(static_cast<std::int32_t>(*counted));
  }
  EXPECT_TRUE(testing::printed(testing::run_program(input), expected))
      << "input: " << printable(input) << "\nvalues: " << testing::to_input(c.stored);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInput, ::testing::ValuesIn(testing::reading_cases()),
                         [](const auto& info) { return info.param.name; });

// Seeded random bytes, some uniform and some rich in digits, signs and white
// space so that values get stored. The expected values come from the standard
// library's stream reads, the expected output from the recursion.
TEST(HostileInput, BinaryGarbage) {
  std::mt19937 rng(5);
  const std::string alphabet = "0123456789+- \t\n\v\f\r";
  int compared = 0, nontrivial = 0;
  for (int i = 0; i < 200; ++i) {
    std::string input(rng() % 4096, '\0');
    const bool rich = i % 2 == 1;
    for (char& c : input) {
      if (rich && rng() % 8 != 0) {
        c = alphabet[rng() % alphabet.size()];
      } else {
        c = static_cast<char>(rng() & 0xff);
      }
    }
    if (rich) {
      // Mostly one-digit values, so that the recursion can count them.
      for (std::size_t j = 1; j < input.size(); ++j) {
        const bool digit = input[j] >= '0' && input[j] <= '9';
        const bool after_digit = input[j - 1] >= '0' && input[j - 1] <= '9';
        if (digit && after_digit && rng() % 16 != 0) input[j] = ' ';
      }
    }
    const problem stored = stream_read(input);
    const auto expected = testing::reference_count(stored, 2'000'000);
    if (!expected) continue;
    ++compared;
    if (testing::to_input(stored) != testing::to_input(problem{})) ++nontrivial;
    ASSERT_TRUE(testing::printed(testing::run_program(input),
                                 std::to_string(static_cast<std::int32_t>(*expected))))
        << "input: " << printable(input, 5000) << "\nvalues: " << testing::to_input(stored);
  }
  // Most inputs must be countable, and many must store something other than zeros.
  EXPECT_GT(compared, 180);
  EXPECT_GT(nontrivial, 50);
}

}  // namespace
}  // namespace pathcount
