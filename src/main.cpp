// The driver: read the six values, store the bounds, call f once from the start
// point, print the count in decimal with no line terminator.
#include <charconv>
#include <cstdio>
#include <new>

#include "bounds.h"
#include "read_input.h"

int main() {
  using namespace pathcount;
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
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, count).ptr;
  std::fwrite(digits, 1, static_cast<std::size_t>(end - digits), stdout);
  return 0;
}
