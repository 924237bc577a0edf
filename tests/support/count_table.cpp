// The shared table: the known answers as they are, then random problems from
// the seeded generator, kept when the literal recursion finishes within its
// budget.
#include "support/count_table.h"

#include <stdexcept>

#include "support/known_counts.h"
#include "support/random_problems.h"
#include "support/reference.h"

namespace pathcount::testing {

std::vector<table_row> count_table() {
  std::vector<table_row> rows;
  for (const count_case& c : known_counts) rows.push_back({c.name, c.p, c.expected});
  problem_generator gen(random_seed);
  int added = 0, tried = 0;
  while (added < random_rows) {
    // Boxes of 1 x 1 up to 9 x 9 points, in turn.
    const problem p = gen.next(tried++ % 9);
    const auto expected = reference_count(p, 2'000'000);
    if (!expected) continue;
    rows.push_back({"random_" + std::to_string(added++), p, static_cast<std::int32_t>(*expected)});
    if (tried > 10 * random_rows) throw std::runtime_error("count_table: the recursion gives up");
  }
  return rows;
}

}  // namespace pathcount::testing
