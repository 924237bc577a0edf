// Writes the fuzz seeds from the table of reading cases: one file a case, named
// after it, holding its input bytes.
//   write_fuzz_seeds DIR     (the repository's seeds are fuzz/corpus)
// The test FuzzSeeds.AreTheReadingCases fails while the directory and the table
// differ; a seed whose case has left the table is removed by hand (git rm).
#include <cstdio>
#include <fstream>
#include <string>

#include "support/reading_cases.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_fuzz_seeds DIR\n");
    return 2;
  }
  int written = 0;
  for (const pathcount::testing::reading_case& c : pathcount::testing::seed_cases()) {
    const std::string path = std::string(argv[1]) + "/" + c.name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(c.input.data(), static_cast<std::streamsize>(c.input.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "write_fuzz_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
    ++written;
  }
  std::printf("%d seeds written to %s\n", written, argv[1]);
  return 0;
}
