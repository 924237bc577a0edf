// Stopping a count: a stop requested before the count ends it at its first
// poll, on every strategy that does any work; one requested from another thread
// part way through a long count ends it soon after; and the thread's next count
// is right. The bound on how soon is generous (a loaded machine): the aim of a
// few tens of milliseconds is measured by the benchmarks, not here.
#include "control/stop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <string>
#include <thread>

#include "engine/choose.h"
#include "engine/count.h"
#include "kernels/kernels.h"
#include "model/staircase.h"
#include "support/per_set.h"
#include "support/reference.h"

namespace pathcount {
namespace {

struct stop_case {
  const char* name;
  problem p;
  strategy how;
};

void PrintTo(const stop_case& c, std::ostream* os) {
  *os << c.name;
}
const char* name_of(const stop_case& c) {
  return c.name;
}

// Every fast path on, divide and conquer off where a case names another way
// (so that each case runs the strategy it names whatever the set's figures).
engine_options options_for(const stop_case& c, const kernel_set& k) {
  engine_options opt{.kernels = &k};
  opt.divide_conquer = c.how == strategy::divide_conquer;
  opt.periodic = c.how == strategy::periodic ? periodic_rule::always : periodic_rule::never;
  return opt;
}

class StopCount : public testing::per_set<stop_case> {
 protected:
  void SetUp() override {
    testing::per_set<stop_case>::SetUp();
    if (IsSkipped()) return;
    const stop_case& c = the_case();
    ASSERT_EQ(choose(staircase::of(c.p), options()).how, c.how)
        << testing::to_input(c.p) << " takes another way than " << strategy_name(c.how);
  }
  engine_options options() const { return options_for(the_case(), set()); }
};

TEST_P(StopCount, EndsAtOnceWhenAskedBeforehand) {
  const stop_case& c = the_case();
  std::stop_source source;
  source.request_stop();
  EXPECT_THROW(count_paths(c.p, options(), source.get_token()), count_stopped)
      << testing::to_input(c.p);
  // The next count on this thread is not stopped, and is right.
  EXPECT_EQ(count_paths({1, 1, 0, 0, 17, 17}, options()), 3314922175u);
}

TEST_P(StopCount, EndsSoonWhenAskedFromAnotherThread) {
  const stop_case& c = the_case();
  if (std::string(c.name) == "periodic_even")
    GTEST_SKIP() << "the even form's counts end in milliseconds";
  std::stop_source source;
  std::chrono::steady_clock::time_point asked;
  std::jthread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    asked = std::chrono::steady_clock::now();
    source.request_stop();
  });
  EXPECT_THROW(count_paths(c.p, options(), source.get_token()), count_stopped)
      << testing::to_input(c.p);
  const auto ended = std::chrono::steady_clock::now();
  stopper.join();
  EXPECT_LT(std::chrono::duration<double>(ended - asked).count(), 2.0) << testing::to_input(c.p);
}

// Counts of seconds and more, one for each strategy, with every set.
INSTANTIATE_TEST_SUITE_P(
    EveryStrategy, StopCount,
    testing::every_set(::testing::Values(
        stop_case{"row_sweep", {1, 1, 0, 0, 300000, 300000}, strategy::row_sweep},
        stop_case{"row_jumps", {1, 150, 0, 0, 100000, 15001000}, strategy::row_jumps},
        stop_case{"turned_groups", {150, 1, 0, 0, 14999999, 100000}, strategy::turned_groups},
        stop_case{"divide_conquer", {1, 1, 0, 0, 1000000, 1000000}, strategy::divide_conquer},
        stop_case{"periodic_even", {1, 16, 0, 0, 1000000, 16000100}, strategy::periodic},
        // The odd form and the glued one (a corner moved at column 84,885):
        // tenths of seconds to seconds of transforms.
        stop_case{"periodic_odd", {1, 3, 0, 0, 1000000, 3000100}, strategy::periodic},
        stop_case{"periodic_glued", {1, 120, 0, 0, 100000, 12001000}, strategy::periodic},
        // ... the odd one's chain (one run of 166 rows at 1.6 10^7 rows) ...
        stop_case{"periodic_odd_glued", {1, 167, 0, 0, 100000, 16700100}, strategy::periodic},
        // ... with a stretch of runs repeating 100, 103, 100, 101 from 2^24 rows ...
        stop_case{"periodic_odd_stretch", {1, 101, 0, 0, 200000, 20200100}, strategy::periodic},
        // ... one stretch of runs repeating 99, 101 from 2^25 rows ...
        stop_case{
            "periodic_stretch", {1, 100, 335545, 33554500, 635545, 63554600}, strategy::periodic},
        // ... runs of 142 and 143 rows averaging 1000 / 7.
        stop_case{"periodic_columns", {7, 1000, 0, 0, 100000, 14285814}, strategy::periodic},
        // A wide box turned: rows opening 50 columns each.
        stop_case{"periodic_wide", {50, 1, 0, 0, 4999999, 100000}, strategy::periodic})),
    testing::case_and_set_name<StopCount::ParamType>);

}  // namespace
}  // namespace pathcount
