// The built program when its output cannot be written. Its output on exact
// input bytes is checked on every reading case (hostile_input_test.cpp).
#include <gtest/gtest.h>

#include "support/run_program.h"

namespace pathcount {
namespace {

// Output that cannot be written is reported, not passed off as a success.
TEST(EndToEndFailure, UnwritableOutputExitsOneWithOneLine) {
  EXPECT_TRUE(testing::failed_with_one_line(testing::run_program("1 1 0 0 2 2", 0, "/dev/full")));
}

}  // namespace
}  // namespace pathcount
