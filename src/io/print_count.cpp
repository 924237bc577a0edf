// Decimal text of the count, without locale or allocation.
#include "io/print_count.h"

#include <charconv>

namespace pathcount {

std::size_t format_count(std::int32_t count, char (&out)[count_text_size]) {
  const auto end = std::to_chars(out, out + count_text_size, count).ptr;
  return static_cast<std::size_t>(end - out);
}

}  // namespace pathcount
