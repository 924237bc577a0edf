// The count as the program prints it: signed decimal, a minus sign when
// negative, no leading zeros, no padding, nothing after the last digit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pathcount {

// Room for "-2147483648".
inline constexpr std::size_t count_text_size = 11;

// Writes the decimal text of `count` into `out` and returns its length.
std::size_t format_count(std::int32_t count, char (&out)[count_text_size]);

}  // namespace pathcount
