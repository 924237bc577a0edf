// Hostile standard input, end to end. Each case states, worked out by hand, the
// six values a chain of formatted reads stores for its bytes; the standard
// library's own stream reads must agree with those values, the expected output
// is the recursion's count on them, and the built program must print exactly
// that, with an empty standard error and exit status 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/limits.h"
#include "support/reference.h"
#include "support/run_program.h"
#include "support/text.h"

namespace pathcount {
namespace {

using testing::max32;
using testing::min32;
using testing::printable;
using testing::stream_read;

void expect_same_values(const problem& got, const problem& want, const std::string& input) {
  EXPECT_EQ(testing::to_input(got), testing::to_input(want)) << "input: " << printable(input);
}

// Runs the program and checks it against the recursion's count for `stored`.
void expect_program_counts(const std::string& input, const problem& stored) {
  const auto expected = testing::reference_count(stored);
  ASSERT_TRUE(expected.has_value()) << "recursion too slow for " << testing::to_input(stored);
  EXPECT_TRUE(testing::printed(testing::run_program(input),
                               std::to_string(static_cast<std::int32_t>(*expected))))
      << "input: " << printable(input) << "\nvalues: " << testing::to_input(stored);
}

// Inputs are written with three stand-ins, expanded only when the case runs so
// that merely listing the tests builds no megabyte strings:
//   @DIGITS@  3 MiB of the digit 9
//   @ZEROS@   a million zeros
//   @SPACE@   1 MiB of the six white-space bytes, mixed
struct hostile_case {
  std::string name;
  std::string input;
  problem stored;  // what the reads store, by hand
};

void PrintTo(const hostile_case& c, std::ostream* os) {
  *os << c.name;
}

std::string expand(std::string s) {
  std::string space;
  const char kinds[] = {' ', '\t', '\n', '\v', '\f', '\r'};
  for (std::size_t i = 0; i < (1u << 20); ++i) space += kinds[(i * 7 + i / 5) % 6];
  const std::pair<std::string, std::string> stand_ins[] = {
      {"@DIGITS@", std::string(3 << 20, '9')},
      {"@ZEROS@", std::string(1'000'000, '0')},
      {"@SPACE@", space},
  };
  for (const auto& [token, bytes] : stand_ins) {
    for (std::size_t at = s.find(token); at != std::string::npos; at = s.find(token, at)) {
      s.replace(at, token.size(), bytes);
      at += bytes.size();
    }
  }
  return s;
}

class HostileInput : public ::testing::TestWithParam<hostile_case> {};

TEST_P(HostileInput, PrintsTheCountOfTheStoredValues) {
  const hostile_case& c = GetParam();
  const std::string input = expand(c.input);
  expect_same_values(stream_read(input), c.stored, input);
  expect_program_counts(input, c.stored);
}

std::vector<hostile_case> hostile_cases() {
  using namespace std::string_literals;
  std::vector<hostile_case> v = {
      // Megabytes of digits in one value: it clamps and stops the chain.
      {"mib_of_digits_in_m", "@DIGITS@ 1 0 0 2 2", {max32, 0, 0, 0, 0, 0}},
      {"mib_of_digits_negative", "-@DIGITS@ 1 0 0 2 2", {min32, 0, 0, 0, 0, 0}},
      {"mib_of_digits_in_e1", "1 1 0 0 @DIGITS@ 2", {1, 1, 0, 0, max32, 0}},
      {"mib_of_digits_in_e2", "1 1 0 2147483647 1 @DIGITS@", {1, 1, 0, max32, 1, max32}},
      // A million leading zeros: the value is what follows them, in range or not.
      {"million_zeros", "1 1 0 0 @ZEROS@2 2", {1, 1, 0, 0, 2, 2}},
      {"million_zeros_then_max",
       "1 1 0 @ZEROS@2147483647 1 2147483647",
       {1, 1, 0, max32, 1, max32}},
      {"million_zeros_then_min",
       "-1 1 -@ZEROS@2147483648 -2147483648 -2147483646 -2147483647",
       {-1, 1, min32, min32, min32 + 2, min32 + 1}},
      {"million_zeros_then_one_past_max", "1 1 0 0 @ZEROS@2147483648 2", {1, 1, 0, 0, max32, 0}},
      {"million_zeros_are_zero", "1 1 0 0 2 @ZEROS@", {1, 1, 0, 0, 2, 0}},
      {"million_zeros_signed", "3 2 -@ZEROS@ -1 2 3", {3, 2, 0, -1, 2, 3}},
      // Nothing, or only white space, at any length.
      {"nothing", "", {}},
      {"only_white_space", " \t\n\v\f\r", {}},
      {"mib_of_white_space", "@SPACE@", {}},
      {"mib_of_white_space_between_values",
       "3@SPACE@2@SPACE@-2@SPACE@-1@SPACE@2@SPACE@3@SPACE@",
       {3, 2, -2, -1, 2, 3}},
      // NUL is not white space: it ends a value and fails the next one.
      {"nul_first", "\0001 1 0 0 2 2"s, {}},
      {"nul_as_separator", "3 2 -2 -1\0002 3"s, {3, 2, -2, -1, 0, 0}},
      {"nul_after_sixth", "1 1 0 0 2 2\0\0\0"s, {1, 1, 0, 0, 2, 2}},
      {"nuls_only", std::string(1000, '\0'), {}},
      // Signs with no digit after them.
      {"minus_alone", "-", {}},
      {"plus_alone", "+", {}},
      {"sign_at_end", "1 1 0 0 2 -", {1, 1, 0, 0, 2, 0}},
      {"sign_then_space", "1 1 0 0 2 + 2", {1, 1, 0, 0, 2, 0}},
      {"two_signs", "1 1 0 0 2 -+2", {1, 1, 0, 0, 2, 0}},
      {"double_minus_first", "--1 1 0 0 2 2", {}},
      {"sign_for_s1", "1 1 - 0 2 2", {1, 1, 0, 0, 0, 0}},
      // Each 32-bit limit in each position, and one past it (clamp, then stop).
      {"m_at_max", "2147483647 1 0 0 2 2", {max32, 1, 0, 0, 2, 2}},
      {"m_past_max", "2147483648 1 0 0 2 2", {max32, 0, 0, 0, 0, 0}},
      {"m_at_min", "-2147483648 -1 0 0 2 2", {min32, -1, 0, 0, 2, 2}},
      {"m_past_min", "-2147483649 -1 0 0 2 2", {min32, 0, 0, 0, 0, 0}},
      {"n_at_max", "2147483647 2147483647 0 0 2 2", {max32, max32, 0, 0, 2, 2}},
      {"n_past_max", "2147483647 2147483648 0 0 2 2", {max32, max32, 0, 0, 0, 0}},
      {"n_at_min", "-2147483648 -2147483648 0 0 2 2", {min32, min32, 0, 0, 2, 2}},
      {"n_past_min", "-2147483648 -2147483649 0 0 2 2", {min32, min32, 0, 0, 0, 0}},
      {"start_at_max",
       "1 1 2147483646 2147483646 2147483647 2147483647",
       {1, 1, max32 - 1, max32 - 1, max32, max32}},
      {"s1_past_max", "1 1 2147483648 0 0 0", {1, 1, max32, 0, 0, 0}},
      {"s2_past_max", "1 1 0 2147483648 0 0", {1, 1, 0, max32, 0, 0}},
      {"start_at_min",
       "1 1 -2147483648 -2147483648 -2147483647 -2147483647",
       {1, 1, min32, min32, min32 + 1, min32 + 1}},
      {"s2_past_min", "1 1 0 -2147483649 0 0", {1, 1, 0, min32, 0, 0}},
      {"target_at_max",
       "1 1 2147483647 2147483647 2147483647 2147483647",
       {1, 1, max32, max32, max32, max32}},
      {"e1_past_max", "1 1 0 0 2147483648 2", {1, 1, 0, 0, max32, 0}},
      {"e1_past_min", "1 1 0 0 -2147483649 2", {1, 1, 0, 0, min32, 0}},
      {"e2_past_max", "1 1 0 2147483647 1 2147483648", {1, 1, 0, max32, 1, max32}},
      {"e2_at_min", "-1 1 0 -2147483648 0 -2147483648", {-1, 1, 0, min32, 0, min32}},
      {"e2_past_min", "-1 1 0 -2147483648 0 -2147483649", {-1, 1, 0, min32, 0, min32}},
  };
  // Control bytes and non-ASCII white space in place of the last separator:
  // none of them is white space to the reader, so e2 fails and stores 0.
  const std::pair<const char*, std::string> not_space[] = {
      {"soh", "\x01"},
      {"bel", "\x07"},
      {"backspace", "\x08"},
      {"escape", "\x1b"},
      {"file_sep", "\x1c"},
      {"group_sep", "\x1d"},
      {"record_sep", "\x1e"},
      {"unit_sep", "\x1f"},
      {"delete", "\x7f"},
      {"latin1_nbsp", "\xa0"},
      {"latin1_nel", "\x85"},
      {"utf8_nbsp", "\xc2\xa0"},
      {"utf8_nel", "\xc2\x85"},
      {"em_space", "\xe2\x80\x83"},
      {"line_sep", "\xe2\x80\xa8"},
      {"ideographic_space", "\xe3\x80\x80"},
      {"bom", "\xef\xbb\xbf"},
  };
  for (const auto& [name, bytes] : not_space) {
    v.push_back(
        {std::string(name) + "_as_separator", "1 1 0 0 2" + bytes + "2", {1, 1, 0, 0, 2, 0}});
    v.push_back({std::string(name) + "_first", bytes + "1 1 0 0 2 2", {}});
  }
  return v;
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInput, ::testing::ValuesIn(hostile_cases()),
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
