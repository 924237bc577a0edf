// The driver: cap the address space at what the machine can give, read the six
// values, store the bounds, call f once from the start point, print the count in
// decimal with no line terminator. Exit status 1, with
// one line on standard error, only when the count's memory cannot be had or the
// count cannot be written.
#include <cstdio>
#include <new>

#include "control/memory.h"
#include "io/print_count.h"
#include "io/read_input.h"
#include "surface.h"

int main() {
  using namespace pathcount;
  using namespace pathcount::surface;
  // A count the machine cannot hold fails as its allocation fails, with the
  // line below, rather than by the kernel's out-of-memory killer.
  cap_address_space();
  const problem input = read_problem(stdin);
  m = input.m;
  n = input.n;
  e1 = input.e1;
  e2 = input.e2;
  std::int32_t count = 0;
  try {
    count = f(input.s1, input.s2);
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
