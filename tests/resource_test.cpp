// The program under a limited address space: a count whose memory cannot be had
// is reported on standard error with exit status 1 and nothing on standard
// output, and reading takes the same small memory however long the input is.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "control/memory.h"
#include "engine/choose.h"
#include "engine/count.h"
#include "model/runs.h"
#include "model/staircase.h"
#include "support/reference.h"
#include "support/refusal_line.h"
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

// The line a count refused by its estimate ends with, nothing on standard
// output, exit 1.
::testing::AssertionResult refused(const testing::run_result& r) {
  if (testing::failed_with_one_line(r) &&
      testing::is_refusal_line(std::string_view(r.err).substr(0, r.err.size() - 1)))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "expected the refusal, got stdout \"" << r.out << "\", stderr \"" << r.err
         << "\", status " << r.status << ", signal " << r.signal;
}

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

// A control group with a memory limit, as a container has, made under the
// group this test runs in (cgroup v2, or v1's memory hierarchy) and removed
// afterwards; empty when the machine does not let the test make one.
class memory_group {
 public:
  explicit memory_group(std::uint64_t limit) {
    std::ifstream in("/proc/self/cgroup");
    for (std::string line; std::getline(in, line) && dir_.empty();) {
      const std::size_t a = line.find(':'), b = line.find(':', a + 1);
      if (a == std::string::npos || b == std::string::npos) continue;
      const std::string controllers = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
      const bool v2 = controllers.empty();
      if (!v2 && ("," + controllers + ",").find(",memory,") == std::string::npos) continue;
      const std::string dir = (v2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory") + path +
                              (path == "/" ? "" : "/") + "pathcount-test-" +
                              std::to_string(getpid());
      if (mkdir(dir.c_str(), 0755) != 0) continue;
      std::ofstream l(dir + (v2 ? "/memory.max" : "/memory.limit_in_bytes"));
      l << limit;
      l.close();
      if (!l) {
        rmdir(dir.c_str());
        continue;
      }
      dir_ = dir;
    }
  }
  ~memory_group() {
    if (!dir_.empty()) rmdir(dir_.c_str());
  }
  bool made() const { return !dir_.empty(); }
  std::string procs() const { return dir_ + "/cgroup.procs"; }

 private:
  std::string dir_;
};

// What can be had is bounded by the machine's memory and by the process's own
// limits (set here in a child, which exits with the verdict).
TEST(MemoryCanBeHad, IsBoundedByTheMachineAndTheLimits) {
  const std::optional<std::uint64_t> all = memory_can_be_had();
  ASSERT_TRUE(all.has_value()) << "/proc/meminfo gives the machine's free memory";
  EXPECT_GT(*all, 0u);
  const auto physical = static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) *
                        static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  EXPECT_LE(*all, physical + (std::uint64_t{1} << 40)) << "more than the machine and any swap";
  const auto limited_to_300_mib = [] {
    const rlimit data{300 * mib, RLIM_INFINITY};
    setrlimit(RLIMIT_DATA, &data);
    const std::optional<std::uint64_t> limited = memory_can_be_had();
    std::_Exit(limited && *limited <= 300 * mib ? 3 : 4);
  };
  SKIP_UNDER_ASAN();  // the limit below would starve the sanitizer's own mappings
  EXPECT_EXIT(limited_to_300_mib(), ::testing::ExitedWithCode(3), "");
}

// Under a control group's limit, with no limit of the process's own: a count
// that needs more fails with its line and exit 1 (the program caps its address
// space at the group's limit), not by the kernel's killer; a small count in the
// same group is unaffected.
TEST(ControlGroupMemory, CountBeyondTheGroupsLimitSaysSo) {
  SKIP_UNDER_ASAN();
  const memory_group group(256 * mib);
  if (!group.made()) GTEST_SKIP() << "this machine lets no test make a control group";
  const std::string procs = group.procs();
  const testing::run_result big =
      testing::run_program("1 1 0 0 2147483647 2147483647", 0, nullptr, procs.c_str());
  ASSERT_NE(big.status, 126) << "the child could not join the group";
  EXPECT_TRUE(refused(big));
  EXPECT_TRUE(testing::printed(testing::run_program("1 1 0 0 17 17", 0, nullptr, procs.c_str()),
                               "-980045121"));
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

// The estimate is told that memory is plentiful, so divide and conquer starts;
// a child under the limit counts, and its allocation fails part way. That is
// std::bad_alloc (the program's line and exit 1), never a signal.
TEST_P(DivideAndConquerOutOfMemory, AnAllocationThatFailsIsBadAlloc) {
  SKIP_UNDER_ASAN();
  const dc_memory_case& c = GetParam();
  engine_options opt = default_options();
  opt.memory_can_be_had = 1e18;
  opt.periodic = periodic_rule::never;  // slope 1 is periodic
  const staircase box = staircase::of(c.p);
  if (!opt.divide_conquer) GTEST_SKIP() << "this build counts without divide and conquer";
  ASSERT_EQ(choose(box, opt).how, strategy::divide_conquer)
      << testing::to_input(c.p) << " is not a divide-and-conquer box for " << opt.kernels->name;
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const rlimit lim{c.limit_mib * mib, c.limit_mib * mib};
    setrlimit(RLIMIT_AS, &lim);
    try {
      count_paths(c.p, opt);
    } catch (const std::bad_alloc&) {
      _exit(42);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << testing::to_input(c.p) << ": signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 42)
      << testing::to_input(c.p) << " under " << c.limit_mib << " MiB: the count did not run out";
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

// ---- Refused before counting: the estimate is more than can be had ----------

// A square of side 2^31 needs about 48 GiB by divide and conquer and years by
// any way that fits: refused at once, with no limit set, its line naming the
// need and what can be had, and no large allocation (the child's peak stays
// small).
TEST(RefusedByTheEstimate, TooLargeForTheMachine) {
  SKIP_UNDER_ASAN();
  if (!default_options().divide_conquer)
    GTEST_SKIP() << "a build with every fast path off sweeps these boxes, for minutes to years";
  const testing::run_result r = testing::run_program("1 1 0 0 2147483647 2147483647");
  EXPECT_TRUE(refused(r));
  EXPECT_LT(r.peak_kib, 64 * 1024) << "the refusal allocated " << r.peak_kib << " KiB";
  // The need named is the estimate's.
  const plan fastest =
      choose(staircase::of({1, 1, 0, 0, 2147483647, 2147483647}), default_options());
  char need[32];
  format_bytes(fastest.bytes, need, sizeof need);
  EXPECT_EQ(
      r.err.rfind(std::string("pathcount: this count needs about ") + need + " of memory; ", 0), 0u)
      << r.err;
}

// Under a real address-space limit: boxes whose every way is estimated over it,
// or whose ways under it are too slow, are refused; boxes under it count right.
TEST(RefusedByTheEstimate, UnderAnAddressSpaceLimit) {
  SKIP_UNDER_ASAN();
  if (!default_options().divide_conquer)
    GTEST_SKIP() << "a build with every fast path off sweeps these boxes, for minutes to years";
  const std::uint64_t limit = 256 * mib;
  for (const char* input :
       {"1 1 0 0 10000000 10000000", "1 2 0 0 500000000 1000000000", "3 2 0 0 20000000 20000000"}) {
    const testing::run_result r = testing::run_program(input, limit);
    EXPECT_TRUE(refused(r)) << input;
    EXPECT_LT(r.peak_kib, 64 * 1024) << input << ": the refusal allocated " << r.peak_kib;
  }
  for (const problem& p :
       {problem{1, 1, 0, 0, 300000, 300000}, problem{1000, 1, 0, 0, 10000000, 10000},
        problem{1, 16, 0, 0, 1000000, 16000100}}) {
    const std::string input = testing::to_input(p);
    EXPECT_TRUE(testing::printed(testing::run_program(input, limit),
                                 std::to_string(static_cast<std::int32_t>(count_paths(p)))))
        << input;
  }
}

// Told how much memory can be had (the engine's test option), the engine
// takes the fastest way that fits, the slower way where the fastest does not,
// and refuses without counting where no way fits; the refusal says the need.
TEST(RefusedByTheEstimate, TheEngineTakesTheFastestWayThatFits) {
  const problem square{1, 1, 0, 0, 300000, 300000};
  engine_options opt = default_options();
  if (!opt.divide_conquer) GTEST_SKIP() << "this build counts without divide and conquer";
  opt.periodic = periodic_rule::never;  // slope 1 is periodic
  const staircase box = staircase::of(square);
  const plan fastest = choose(box, opt);
  ASSERT_EQ(fastest.how, strategy::divide_conquer) << opt.kernels->name;
  const std::uint32_t expected = count_paths(square, opt);
  // Room for the sweep's row and not for divide and conquer.
  opt.memory_can_be_had = fastest.bytes / 2;
  const plan within = choose_within_memory(box, opt);
  EXPECT_EQ(within.how, strategy::row_sweep);
  EXPECT_TRUE(within.fits);
  EXPECT_LE(within.bytes, fastest.bytes / 2);
  EXPECT_EQ(within.can_be_had, fastest.bytes / 2);
  EXPECT_EQ(count_paths(square, opt), expected);
  // Room for nothing: refused, and at once (a count would take a second).
  opt.memory_can_be_had = 1000;
  const plan none = choose_within_memory(box, opt);
  EXPECT_FALSE(none.fits);
  EXPECT_EQ(none.how, strategy::divide_conquer) << "the need named is the fastest way's";
  try {
    count_paths(square, opt);
    ADD_FAILURE() << "counted in 1000 bytes";
  } catch (const memory_refused& e) {
    EXPECT_EQ(e.need, fastest.bytes);
    EXPECT_EQ(e.have, 1000);
    EXPECT_STREQ(e.what(), ("pathcount: this count needs about " +
                            std::to_string(static_cast<int>(std::lround(fastest.bytes / mib))) +
                            " MiB of memory; 0 MiB can be had")
                               .c_str());
  }
}

// The line's sizes: MiB below a GiB, tenths of a GiB to 10 GiB, whole GiB past.
TEST(RefusedByTheEstimate, SaysSizesAsPeopleReadThem) {
  const struct {
    double bytes;
    const char* text;
  } cases[] = {{0, "0 MiB"},
               {600.0 * mib, "600 MiB"},
               {1023.4 * mib, "1023 MiB"},
               {1024.0 * mib, "1.0 GiB"},
               {1.55 * 1024 * mib, "1.6 GiB"},
               {9.94 * 1024 * mib, "9.9 GiB"},
               {10.0 * 1024 * mib, "10 GiB"},
               {150.4 * 1024 * mib, "150 GiB"}};
  for (const auto& c : cases) {
    char out[32];
    format_bytes(c.bytes, out, sizeof out);
    EXPECT_STREQ(out, c.text) << c.bytes;
  }
  EXPECT_STREQ(memory_refused(150.4 * 1024 * mib, 23.0 * 1024 * mib).what(),
               "pathcount: this count needs about 150 GiB of memory; 23 GiB can be had");
}

// The estimate against the peak the program reaches (getrusage of the child),
// less the process's own (a count of one point), on boxes of every strategy the
// chooser takes: within a factor of two.
TEST(MemoryEstimate, WithinTwiceTheMeasuredPeak) {
  SKIP_UNDER_ASAN();
  if (!default_options().divide_conquer)
    GTEST_SKIP() << "a build with every fast path off sweeps these boxes, for minutes to years";
  const double base = static_cast<double>(testing::run_program("1 1 0 0 1 1").peak_kib) * 1024;
  for (const problem& p :
       {problem{1, 1, 0, 0, 100000, 100000}, problem{1, 1, 0, 0, 300000, 300000},
        problem{3, 2, 0, 0, 300000, 300000}, problem{1000, 1, 0, 0, 10000000, 10000},
        problem{300, 1, 0, 0, 3000000, 10000}, problem{64, 1, 0, 0, 639999, 10000},
        problem{1, 5000, 0, 0, 10000, 50000100}, problem{1, 1000, 0, 0, 16000, 16000100},
        problem{1, 16, 0, 0, 1000000, 16000100}, problem{1, 100, 0, 0, 100000, 10001000}}) {
    const std::string input = testing::to_input(p);
    const plan chosen = choose_within_memory(staircase::of(p), default_options());
    const testing::run_result r = testing::run_program(input);
    ASSERT_EQ(r.status, 0) << input;
    const double measured = static_cast<double>(r.peak_kib) * 1024;
    const double estimated = base + chosen.bytes;
    EXPECT_LE(estimated, 2 * measured)
        << input << " (" << strategy_name(chosen.how) << "): estimate " << estimated
        << " bytes, measured " << measured;
    EXPECT_GE(2 * estimated, measured)
        << input << " (" << strategy_name(chosen.how) << "): estimate " << estimated
        << " bytes, measured " << measured;
  }
}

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
