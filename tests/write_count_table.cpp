// Writes the shared count table (tests/support/count_table.h) to the file named
// on the command line, for the library test and pytest to read.
#include <cstdio>

#include "support/count_table.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: write_count_table FILE\n", stderr);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fputs("# name m n s1 s2 e1 e2 count (the count modulo 2^32, signed)\n", out);
  for (const auto& r : pathcount::testing::count_table()) {
    std::fprintf(out, "%s %d %d %d %d %d %d %d\n", r.name.c_str(), r.p.m, r.p.n, r.p.s1, r.p.s2,
                 r.p.e1, r.p.e2, r.expected);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
