// The program under a limited address space: a count whose memory cannot be had
// is reported on standard error with exit status 1 and nothing on standard
// output, and reading takes the same small memory however long the input is.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/choose.h"
#include "engine/count.h"
#include "model/runs.h"
#include "model/staircase.h"
#include "support/reference.h"
#include "support/run_program.h"

// AddressSanitizer reserves terabytes of shadow address space at start-up, so a
// sanitized program cannot run under an address-space limit at all.
#if defined(__SANITIZE_ADDRESS__)
#define PATHCOUNT_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PATHCOUNT_UNDER_ASAN 1
#endif
#endif

namespace pathcount {
namespace {

constexpr std::uint64_t mib = std::uint64_t{1} << 20;

#ifdef PATHCOUNT_UNDER_ASAN
#define SKIP_UNDER_ASAN() \
  GTEST_SKIP() << "built with AddressSanitizer, which cannot start under an address-space limit"
#else
#define SKIP_UNDER_ASAN() static_cast<void>(0)
#endif

struct memory_case {
  const char* name;
  std::string input;
};

void PrintTo(const memory_case& c, std::ostream* os) {
  *os << c.name;
}

class OutOfMemory : public ::testing::TestWithParam<memory_case> {};

// Each box is cut by its boundary all the way up and is 5 * 10^8 to 10^9 points
// on its shorter side, so counting it by rows or by columns needs a buffer of
// 2 to 4 GB, far beyond the 256 MiB allowed.
TEST_P(OutOfMemory, SaysSoOnOneLineAndExitsOne) {
  SKIP_UNDER_ASAN();
  const std::string& input = GetParam().input;
  EXPECT_TRUE(testing::failed_with_one_line(testing::run_program(input, 256 * mib))) << input;
}

INSTANTIATE_TEST_SUITE_P(
    WideBoxes, OutOfMemory,
    ::testing::Values(memory_case{"unit_slope_square", "1 1 0 0 1000000000 1000000000"},
                      memory_case{"half_slope_tall", "1 2 0 0 500000000 1000000000"},
                      memory_case{"double_slope_wide", "2 1 0 0 1000000000 500000000"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same limit leaves a small count alone, so the failures above come from
// the count's memory and not from the limit itself.
TEST(OutOfMemory, SmallCountUnderTheSameLimit) {
  SKIP_UNDER_ASAN();
  EXPECT_TRUE(testing::printed(testing::run_program("1 1 0 0 5 5", 256 * mib), "101"));
}

// Boxes the chooser counts by divide and conquer, under limits that leave room
// for the count to start (its first allocations fit) and run out part way
// through the recursion: the count's largest transforms and kept spectra need
// several times the limit.
struct dc_memory_case {
  const char* name;
  problem p;
  std::uint64_t limit_mib;
};

void PrintTo(const dc_memory_case& c, std::ostream* os) {
  *os << c.name;
}

class DivideAndConquerOutOfMemory : public ::testing::TestWithParam<dc_memory_case> {};

TEST_P(DivideAndConquerOutOfMemory, SaysSoOnOneLineAndExitsOne) {
  SKIP_UNDER_ASAN();
  const dc_memory_case& c = GetParam();
  const engine_options opt = default_options();
  const staircase box = staircase::of(c.p);
  if (!opt.divide_conquer) GTEST_SKIP() << "this build counts without divide and conquer";
  ASSERT_EQ(choose(box, opt).how, strategy::divide_conquer)
      << testing::to_input(c.p) << " is not a divide-and-conquer box for " << opt.kernels->name;
  const std::string input = testing::to_input(c.p);
  EXPECT_TRUE(testing::failed_with_one_line(testing::run_program(input, c.limit_mib * mib)))
      << input << " under " << c.limit_mib << " MiB";
}

INSTANTIATE_TEST_SUITE_P(
    CutSquares, DivideAndConquerOutOfMemory,
    ::testing::Values(dc_memory_case{"unit_slope_at_24_mib", {1, 1, 0, 0, 1000000, 1000000}, 24},
                      dc_memory_case{"unit_slope_at_40_mib", {1, 1, 0, 0, 1000000, 1000000}, 40},
                      dc_memory_case{"slope_3_2_at_32_mib", {3, 2, 0, 0, 1000000, 1000000}, 32},
                      // Off the origin, an odd start row, runs of 2 and 3 rows.
                      dc_memory_case{
                          "odd_start_slope_2_5_at_40_mib", {2, 5, -5, -11, 1000000, 2500000}, 40}),
    [](const auto& info) { return std::string(info.param.name); });

// 50 MB of one byte between a prefix and a suffix, built only when the case runs.
struct long_input_case {
  const char* name;
  const char* prefix;
  char fill;
  const char* suffix;
  const char* output;
};

void PrintTo(const long_input_case& c, std::ostream* os) {
  *os << c.name;
}

class LongInput : public ::testing::TestWithParam<long_input_case> {};

// 50 MB of input through a 64 MiB address space: it can only pass if reading
// keeps a bounded buffer rather than the input.
TEST_P(LongInput, ReadsInConstantMemory) {
  SKIP_UNDER_ASAN();
  const long_input_case& c = GetParam();
  const std::string input = c.prefix + std::string(50'000'000, c.fill) + c.suffix;
  EXPECT_TRUE(testing::printed(testing::run_program(input, 64 * mib), c.output));
}

INSTANTIATE_TEST_SUITE_P(
    FiftyMegabytes, LongInput,
    ::testing::Values(
        // Leading zeros: the value is 2, so the count is that of 1 1 0 0 2 2.
        long_input_case{"zeros_in_one_value", "1 1 0 0 ", '0', "2 2", "4"},
        // m clamps to 2147483647 and the rest stay 0: start and target are (0, 0).
        long_input_case{"digits_in_one_value", "", '7', " 1 0 0 2 2", "1"},
        long_input_case{"white_space_first", "", '\n', "1 1 0 0 5 5", "101"},
        long_input_case{"after_the_sixth_value", "1 1 0 0 5 5 ", 'x', "", "101"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pathcount
