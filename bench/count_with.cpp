// The whole program with a kernel set named on the command line, for timing one
// set against another as whole processes (hyperfine):
//   echo "1 1 0 0 50000 50000" | count_with avx2
// Names: scalar, or any set this CPU supports. With --steps after the name, no
// closed forms (every run of rows or columns is stepped); with --no-dc, no
// divide and conquer (cut boxes are swept); with --periodic, the periodic closed
// form wherever the box has one, whatever it costs. Prints the count as the
// program does; exits 2 on an unknown or unsupported name or option.
#include <cstdio>
#include <cstring>

#include "engine/count.h"
#include "io/print_count.h"
#include "io/read_input.h"
#include "kernels/kernels.h"

int main(int argc, char** argv) {
  using namespace pathcount;
  engine_options opt = default_options();
  bool usage = argc < 2;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--steps") == 0) {
      opt.closed_forms = false;
    } else if (std::strcmp(argv[i], "--no-dc") == 0) {
      opt.divide_conquer = false;
    } else if (std::strcmp(argv[i], "--periodic") == 0) {
      opt.periodic = periodic_rule::always;
    } else {
      usage = true;
    }
  }
  if (usage) {
    std::fputs("usage: count_with SET [--steps] [--no-dc] [--periodic] < input\n", stderr);
    return 2;
  }
  opt.kernels = supported_kernel_set(argv[1]);
  if (opt.kernels == nullptr) {
    std::fprintf(stderr, "count_with: no kernel set %s on this CPU\n", argv[1]);
    return 2;
  }
  const std::int32_t count = static_cast<std::int32_t>(count_paths(read_problem(stdin), opt));
  char digits[count_text_size];
  std::fwrite(digits, 1, format_count(count, digits), stdout);
  return 0;
}
