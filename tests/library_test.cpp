// The library's count (include/pathcount/pathcount.h) against the shared count
// table and against the program's output, on several threads at once, and
// under a memory limit. This binary links the library alone, not the
// program's core, so nothing here can reach the program's surface.
#include <gtest/gtest.h>
#include <pathcount/pathcount.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "engine/choose.h"
#include "engine/count.h"
#include "model/staircase.h"
#include "support/known_counts.h"
#include "support/refusal_line.h"
#include "support/run_program.h"

// AddressSanitizer reserves terabytes of shadow address space at start-up, so a
// sanitized process cannot take an address-space limit.
#if defined(__SANITIZE_ADDRESS__)
#define PATHCOUNT_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PATHCOUNT_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define PATHCOUNT_UNDER_ASAN 1
#endif

namespace pathcount {
namespace {

struct row {
  std::string name;
  problem p;
  std::int32_t expected;
};

std::string input_of(const problem& p) {
  std::ostringstream s;
  s << p.m << ' ' << p.n << ' ' << p.s1 << ' ' << p.s2 << ' ' << p.e1 << ' ' << p.e2;
  return s.str();
}

std::int32_t library_count(const problem& p) {
  return pathcount::count(p.m, p.n, p.s1, p.s2, p.e1, p.e2);
}

// The table as write_count_table left it at build time.
std::vector<row> read_table() {
  std::ifstream in(PATHCOUNT_COUNT_TABLE);
  std::vector<row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    row r;
    if (!(s >> r.name >> r.p.m >> r.p.n >> r.p.s1 >> r.p.s2 >> r.p.e1 >> r.p.e2 >> r.expected)) {
      ADD_FAILURE() << PATHCOUNT_COUNT_TABLE ": unreadable line: " << line;
      return {};
    }
    rows.push_back(r);
  }
  return rows;
}

// The file holds the known counts first, as they are, then the random rows.
TEST(LibraryTable, FileHoldsTheKnownCountsThenRandomRows) {
  const std::vector<row> rows = read_table();
  ASSERT_EQ(rows.size(), std::size(testing::known_counts) + 400) << PATHCOUNT_COUNT_TABLE;
  for (std::size_t i = 0; i < std::size(testing::known_counts); ++i) {
    const testing::count_case& c = testing::known_counts[i];
    EXPECT_EQ(rows[i].name, c.name);
    EXPECT_EQ(input_of(rows[i].p), input_of(c.p)) << c.name;
    EXPECT_EQ(rows[i].expected, c.expected) << c.name;
  }
}

// Every row: the library's count is the table's, and the program prints it.
TEST(LibraryTable, CountsMatchTheTableAndTheProgram) {
  const std::vector<row> rows = read_table();
  ASSERT_FALSE(rows.empty());
  int nonzero = 0, negative = 0;
  for (const row& r : rows) {
    const std::string input = input_of(r.p);
    ASSERT_EQ(library_count(r.p), r.expected) << "input: " << input << " (" << r.name << ")";
    ASSERT_TRUE(testing::printed(testing::run_program(input), std::to_string(r.expected)))
        << "input: " << input << " (" << r.name << ")";
    nonzero += r.expected != 0;
    negative += r.expected < 0;
  }
  // The random rows must not be all empty boxes; a few wrap past 2^31.
  EXPECT_GT(nonzero, 200);
  EXPECT_GT(negative, 0);
}

// Boxes that take each of the engine's ways: the row sweep with vector kernels,
// jumps across runs of rows, the turned count of wide boxes, a box the boundary
// does not cut, full rows above a cut, the 32-bit edges, and (but in a plain
// build, whose program would take long over it) series products long enough
// for the transform and its shared table of roots. Each takes at most a few
// million points when every fast path is off.
const std::vector<problem> thread_boxes{
    {1, 1, 0, 0, 2000, 2000},
    {3, 7, 0, 0, 1500, 3500},
    {1, 0, 0, 0, 3000, 3000},
    {1, 400, 0, 0, 100, 100000},
    {400, 1, 0, 0, 40000, 100},
    {300, 1, 0, 1, 30000, 100},
    {1, 1, 0, 0, 64, 100000},
    {1, 1, -2147483648, -2147483648, -2147482649, -2147478648},
    {0, 0, 2147481647, 2147481647, 2147483647, 2147483647},
    {1, 1, 0, 0, 17, 17},
    {3, 2, -2, -1, 2, 3},
#ifndef PATHCOUNT_PLAIN
    {1, 100, 0, 0, 2000, 300000},
#endif
};

// Eight threads count the boxes at once, each in its own order, three rounds;
// every count is checked against the program's output for the box.
TEST(LibraryThreads, ConcurrentCountsAreEachRight) {
  std::vector<std::int32_t> expected(thread_boxes.size());
  for (std::size_t i = 0; i < thread_boxes.size(); ++i) {
    const testing::run_result r = testing::run_program(input_of(thread_boxes[i]));
    ASSERT_EQ(r.status, 0) << input_of(thread_boxes[i]);
    expected[i] = static_cast<std::int32_t>(std::stol(r.out));
  }
  constexpr int threads = 8, rounds = 3;
  std::atomic<int> ready{0};
  std::vector<std::string> failures(threads);
  std::vector<int> done(threads, 0);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      // Start together, so that the counts overlap.
      ready.fetch_add(1);
      while (ready.load() < threads) std::this_thread::yield();
      for (int r = 0; r < rounds; ++r) {
        for (std::size_t i = 0; i < thread_boxes.size(); ++i) {
          const std::size_t j = (i * 5 + static_cast<std::size_t>(t * 7 + r)) % thread_boxes.size();
          const std::int32_t got = library_count(thread_boxes[j]);
          if (got != expected[j] && failures[t].empty()) {
            failures[t] = "input: " + input_of(thread_boxes[j]) + ": got " + std::to_string(got) +
                          ", the program printed " + std::to_string(expected[j]);
          }
          ++done[t];
        }
      }
    });
  }
  for (std::thread& th : pool) th.join();
  for (int t = 0; t < threads; ++t) {
    EXPECT_EQ(failures[t], "") << "thread " << t;
    EXPECT_EQ(done[t], rounds * static_cast<int>(thread_boxes.size())) << "thread " << t;
  }
}

// Over the memory limit: out_of_memory, a std::bad_alloc, with its message, and
// no count. Each case runs in a child process (a death test) that sets the limit.
TEST(LibraryMemory, CountBeyondTheLimitThrowsOutOfMemory) {
#ifdef PATHCOUNT_UNDER_ASAN
  GTEST_SKIP() << "a sanitized process cannot take an address-space limit";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto limited = [] {
    const rlimit lim{256u << 20, 256u << 20};
    setrlimit(RLIMIT_AS, &lim);
  };
  // A square cut all the way up, 10^9 points a side: a 4 GB row.
  EXPECT_EXIT(
      {
        limited();
        try {
          pathcount::count(1, 1, 0, 0, 1000000000, 1000000000);
        } catch (const pathcount::out_of_memory& e) {
          const bool is_bad_alloc = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
          // Refused by its estimate, with the program's line.
          std::_Exit(is_bad_alloc && pathcount::testing::is_refusal_line(e.what()) ? 3 : 4);
        }
        std::_Exit(5);
      },
      ::testing::ExitedWithCode(3), "");
  // The same limit leaves a small count alone.
  EXPECT_EXIT(
      {
        limited();
        std::_Exit(pathcount::count(1, 1, 0, 0, 5, 5) == 101 ? 3 : 4);
      },
      ::testing::ExitedWithCode(3), "");
}

// A stop requested before the call, or from another thread during it, ends a
// long count with cancelled (a std::exception, not a bad_alloc); the six-value
// call and later counts are unaffected.
TEST(LibraryStop, StoppedCountThrowsCancelled) {
  std::stop_source before;
  before.request_stop();
  try {
    pathcount::count(1, 1, 0, 0, 1000000, 1000000, before.get_token());
    ADD_FAILURE() << "a count with its stop requested returned";
  } catch (const pathcount::cancelled& e) {
    EXPECT_STREQ(e.what(), "pathcount::count: stopped at the caller's request");
    EXPECT_EQ(dynamic_cast<const std::bad_alloc*>(&e), nullptr);
  }
  std::stop_source during;
  std::jthread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    during.request_stop();
  });
  EXPECT_THROW(pathcount::count(1, 1, 0, 0, 1000000, 1000000, during.get_token()),
               pathcount::cancelled);
  stopper.join();
  EXPECT_EQ(pathcount::count(1, 1, 0, 0, 17, 17), -980045121);
  EXPECT_EQ(pathcount::count(1, 1, 0, 0, 17, 17, std::stop_token{}), -980045121);
}

// The estimate names what the engine's chooser takes, on boxes of every
// strategy, with its time in seconds.
TEST(LibraryEstimate, AgreesWithTheChooser) {
  const problem boxes[] = {{1, 1, 5, 0, 9, 9},
                           {0, 0, 0, 0, 1000000, 1000000},
                           {1, 1, 0, 0, 3000, 3000},
                           {1, 1, 0, 0, 1000000, 1000000},
                           {1, 150, 0, 0, 100000, 15001000},
                           {150, 1, 0, 0, 14999800, 100000},
                           {1, 16, 0, 0, 1000000, 16000100},
                           {1, 1, 0, 0, 10000, 2000000000}};
  std::set<std::string> seen;
  for (const problem& p : boxes) {
    const pathcount::count_estimate e = pathcount::estimate(p.m, p.n, p.s1, p.s2, p.e1, p.e2);
    const plan chosen = choose_within_memory(staircase::of(p), default_options());
    EXPECT_STREQ(e.strategy, strategy_name(chosen.how)) << input_of(p);
    EXPECT_EQ(e.seconds, chosen.ns * 1e-9) << input_of(p);
    EXPECT_EQ(e.bytes, chosen.bytes) << input_of(p);
    EXPECT_TRUE(e.fits) << input_of(p);
    EXPECT_GE(e.seconds, 0.0) << input_of(p);
    seen.insert(e.strategy);
  }
#ifndef PATHCOUNT_PLAIN
  EXPECT_GE(seen.size(), 6u) << "the boxes take six ways or more";
#endif
}

// A count no way of which fits: the estimate says so with the fastest way's
// need, and count throws out_of_memory with the program's line, at once.
TEST(LibraryEstimate, SaysWhenACountDoesNotFit) {
  if (!default_options().divide_conquer)
    GTEST_SKIP() << "a build with every fast path off would sweep this square for years";
  const pathcount::count_estimate e = pathcount::estimate(1, 1, 0, 0, 2147483647, 2147483647);
  EXPECT_FALSE(e.fits);
  EXPECT_GT(e.bytes, 4e10) << "divide and conquer of a square of side 2^31";
  try {
    pathcount::count(1, 1, 0, 0, 2147483647, 2147483647);
    ADD_FAILURE() << "a count of years returned";
  } catch (const pathcount::out_of_memory& e) {
    EXPECT_TRUE(pathcount::testing::is_refusal_line(e.what())) << e.what();
  }
}

TEST(LibraryVersion, IsTheProjectVersion) {
  EXPECT_STREQ(pathcount::version(), PATHCOUNT_VERSION);
}

}  // namespace
}  // namespace pathcount
