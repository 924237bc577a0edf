#include "support/reading_cases.h"

#include <cstddef>
#include <utility>

#include "support/limits.h"

namespace pathcount::testing {
namespace {

const char* const stand_ins[] = {"@DIGITS@", "@ZEROS@", "@SPACE@"};

std::string stand_in_bytes(std::string_view token) {
  if (token == "@DIGITS@") return std::string(3 << 20, '9');
  if (token == "@ZEROS@") return std::string(1'000'000, '0');
  std::string space;
  const char kinds[] = {' ', '\t', '\n', '\v', '\f', '\r'};
  for (std::size_t i = 0; i < (1u << 20); ++i) space += kinds[(i * 7 + i / 5) % 6];
  return space;
}

}  // namespace

bool has_stand_ins(std::string_view input) {
  for (const char* token : stand_ins)
    if (input.find(token) != std::string_view::npos) return true;
  return false;
}

std::string expand_stand_ins(std::string s) {
  for (const std::string_view token : stand_ins) {
    if (s.find(token) == std::string::npos) continue;
    const std::string bytes = stand_in_bytes(token);
    for (std::size_t at = s.find(token); at != std::string::npos; at = s.find(token, at)) {
      s.replace(at, token.size(), bytes);
      at += bytes.size();
    }
  }
  return s;
}

std::vector<reading_case> reading_cases() {
  using namespace std::string_literals;
  std::vector<reading_case> v = {
      // The rules one at a time.
      {"plain", "1 2 3 4 5 6", {1, 2, 3, 4, 5, 6}},
      {"example", "1 1 0 0 2 2\n", {1, 1, 0, 0, 2, 2}, "4"},
      {"no_final_newline", "1 1 0 0 2 2", {1, 1, 0, 0, 2, 2}, "4"},
      {"one_per_line", "1\n1\n0\n0\n2\n2\n", {1, 1, 0, 0, 2, 2}, "4"},
      {"crlf_lines", "3 2\r\n-2 -1\r\n2 3\r\n", {3, 2, -2, -1, 2, 3}, "70"},
      {"all_white_space_kinds", " \t1\n2\v3\f4\r5 \n 6\n", {1, 2, 3, 4, 5, 6}},
      {"signs", "+1 -2 +0 -0 -7 +8", {1, -2, 0, 0, -7, 8}},
      {"plus_sign", "+1 1 0 0 2 2", {1, 1, 0, 0, 2, 2}, "4"},
      {"leading_zeros", "0001 007 0 0 000000000000000000002 2", {1, 7, 0, 0, 2, 2}},
      {"limits", "2147483647 -2147483648 0 0 0 0", {max32, min32, 0, 0, 0, 0}},
      {"one_past_max_clamps_and_fails", "1 2147483648 5 5 5 5", {1, max32, 0, 0, 0, 0}},
      {"one_past_min_clamps_and_fails", "-2147483649 2 5 5 5 5", {min32, 0, 0, 0, 0, 0}},
      {"huge_clamps", "1 1 0 0 99999999999999999999999 2", {1, 1, 0, 0, max32, 0}},
      {"eleven_nines", "1 1 0 0 99999999999 2", {1, 1, 0, 0, max32, 0}, "0"},
      {"letter_stores_zero_and_fails", "1 1 x 4 5 6", {1, 1, 0, 0, 0, 0}},
      {"letter_for_e2", "1 1 0 0 2 x", {1, 1, 0, 0, 2, 0}, "0"},
      {"sign_without_digit", "1 1 0 - 5 6", {1, 1, 0, 0, 0, 0}},
      {"sign_then_sign", "1 1 0 +-5 5 6", {1, 1, 0, 0, 0, 0}},
      {"stops_at_letter_then_fails", "1 1 0 0 2 2x", {1, 1, 0, 0, 2, 2}, "4"},
      {"letter_glued_to_value", "1 1 0 0 2x 2", {1, 1, 0, 0, 2, 0}},
      {"no_base_prefix", "1 0x10 1 1 1 1", {1, 0, 0, 0, 0, 0}},
      {"no_separator", "1 1,000 1 1 1 1", {1, 1, 0, 0, 0, 0}},
      {"ends_early", "1 1 0 0 2", {1, 1, 0, 0, 2, 0}, "0"},
      {"start_missing", "1 1", {1, 1, 0, 0, 0, 0}, "1"},  // start (0, 0), target (0, 0)
      {"ends_in_white_space", "1 1 0 0 2 \n\t ", {1, 1, 0, 0, 2, 0}},
      {"ends_after_sign", "1 1 0 0 2 -", {1, 1, 0, 0, 2, 0}},
      {"empty", "", {0, 0, 0, 0, 0, 0}, "1"},  // every value 0: start is target
      {"only_white_space", " \t\n\v\f\r", {}},
      {"only_white_space_newline_first", " \n\t\r\v\f", {}, "1"},
      {"trailing_values", "1 1 0 0 2 2 7 7", {1, 1, 0, 0, 2, 2}, "4"},
      {"trailing_values_ignored", "1 1 0 0 2 2 7 7 x", {1, 1, 0, 0, 2, 2}},
      {"nul_byte_fails", "1 1\0 2 2 2 2"s, {1, 1, 0, 0, 0, 0}},
      {"non_ascii_space_fails",
       "1 1 \xc2\xa0"
       "2 2 2 2",
       {1, 1, 0, 0, 0, 0}},
      {"garbage_first", "\x01\xff 1 1 0 0 2 2", {}, "1"},
      // Values the count turns on: the region's edges in binary32, the 32-bit
      // limits, a count that wraps.
      {"negative_count", "1 1 0 0 17 17", {1, 1, 0, 0, 17, 17}, "-980045121"},
      {"binary32_cut", "31 7 31 7 31 7", {31, 7, 31, 7, 31, 7}, "0"},
      {"binary32_cut_11", "13 11 13 11 13 11", {13, 11, 13, 11, 13, 11}},
      {"past_2_24",
       "16777217 16777216 16777216 16777215 16777218 16777217",
       {16777217, 16777216, 16777216, 16777215, 16777218, 16777217}},
      {"zero_over_zero", "0 0 0 0 3 3", {0, 0, 0, 0, 3, 3}, "30"},
      {"inf_slope", "1 0 0 0 3 3", {1, 0, 0, 0, 3, 3}},
      {"minus_inf_slope", "-1 0 -3 -3 0 0", {-1, 0, -3, -3, 0, 0}},
      {"negative_start", "3 2 -2 -1 2 3", {3, 2, -2, -1, 2, 3}},
      {"coordinate_limit", "1 1 0 2147483647 1 2147483647", {1, 1, 0, max32, 1, max32}},
      {"odd_row_at_limit",
       "1 1 2147483646 2147483645 2147483647 2147483646",
       {1, 1, max32 - 1, max32 - 2, max32, max32 - 1}},
      {"even_row_at_min",
       "-1 1 -2147483648 -2147483648 -2147483646 -2147483647",
       {-1, 1, min32, min32, min32 + 2, min32 + 1}},
      {"wide_target_fails", "1 1 0 0 99999 0", {1, 1, 0, 0, 99999, 0}},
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
      // White space at any length.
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

std::vector<reading_case> seed_cases() {
  std::vector<reading_case> v;
  for (reading_case& c : reading_cases())
    if (!has_stand_ins(c.input)) v.push_back(std::move(c));
  return v;
}

}  // namespace pathcount::testing
