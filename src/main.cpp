// The driver: read the six values, cap the address space at what the machine
// can give, store the bounds, call f once from the start point, print the count
// in decimal with no line terminator. Exit status 1, with
// one line on standard error, only when the count's memory cannot be had (said
// before it starts when the estimate is more than can be had) or the count
// cannot be written.
#include <cstdint>
#include <cstdio>
#include <new>

#include "control/memory.h"
#include "io/print_count.h"
#include "io/read_input.h"
#include "surface.h"

int main() {
  using namespace pathcount;
  using namespace pathcount::surface;
  const problem input = read_problem(stdin);
  // A count the machine cannot hold fails as its allocation fails, with the
  // line below, rather than by the kernel's out-of-memory killer. A box whose
  // sides add up to less than 2^16 needs a few megabytes whichever way it is
  // counted, so it skips the cap's reads of /proc (a fifth of the start-up).
  if (std::int64_t{input.e1} - input.s1 + (std::int64_t{input.e2} - input.s2) >= (1 << 16)) {
    cap_address_space();
  }
  m = input.m;
  n = input.n;
  e1 = input.e1;
  e2 = input.e2;
  std::int32_t count = 0;
  try {
    count = f(input.s1, input.s2);
  } catch (const memory_refused& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fputs("pathcount: not enough memory for this count\n", stderr);
    return 1;
  }
  char digits[count_text_size];
  const std::size_t length = format_count(count, digits);
  // A count that could not be written is a failure, not a success.
  if (std::fwrite(digits, 1, length, stdout) != length || std::fflush(stdout) != 0) {
    std::fputs("pathcount: cannot write the count to standard output\n", stderr);
    return 1;
  }
  return 0;
}
