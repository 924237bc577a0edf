// The printed text of a count, at the ends of the range and around zero.
#include "io/print_count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace pathcount {
namespace {

struct print_case {
  std::int32_t count;
  const char* text;
};

// The case's name: "value_" and its text, "minus_" for the sign.
std::string name(const print_case& c) {
  const std::string text = c.text;
  return "value_" + (text[0] == '-' ? "minus_" + text.substr(1) : text);
}

void PrintTo(const print_case& c, std::ostream* os) {
  *os << name(c);
}

class PrintCount : public ::testing::TestWithParam<print_case> {};

TEST_P(PrintCount, WritesPlainSignedDecimal) {
  char out[count_text_size];
  const std::size_t len = format_count(GetParam().count, out);
  EXPECT_EQ(std::string(out, len), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, PrintCount,
                         ::testing::Values(print_case{0, "0"}, print_case{1, "1"},
                                           print_case{-1, "-1"}, print_case{10, "10"},
                                           print_case{-980045121, "-980045121"},
                                           print_case{2147483647, "2147483647"},
                                           print_case{-2147483647 - 1, "-2147483648"}),
                         [](const auto& info) { return name(info.param); });

}  // namespace
}  // namespace pathcount
