// Input bytes and the six values a chain of formatted reads stores for them,
// worked out by hand: one table for the reader's own test, the built program's
// test on the same bytes and the fuzz seeds (fuzz/corpus is written from it by
// write_fuzz_seeds, and a test checks that it still is).
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "model/problem.h"

namespace pathcount::testing {

struct reading_case {
  std::string name;
  // May hold stand-ins for long runs of bytes, expanded by expand_stand_ins
  // only when the case runs, so that merely listing the tests builds no
  // megabyte strings:
  //   @DIGITS@  3 MiB of the digit 9
  //   @ZEROS@   a million zeros
  //   @SPACE@   1 MiB of the six white-space bytes, mixed
  std::string input;
  problem stored;                 // what the reads store, by hand
  const char* printed = nullptr;  // the program's output, where the case pins it by hand
};

std::vector<reading_case> reading_cases();

std::string expand_stand_ins(std::string input);
bool has_stand_ins(std::string_view input);

// The cases written out as fuzz seeds: those without stand-ins.
std::vector<reading_case> seed_cases();

inline void PrintTo(const reading_case& c, std::ostream* os) {
  *os << c.name;
}

}  // namespace pathcount::testing
