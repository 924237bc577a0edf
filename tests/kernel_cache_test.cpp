// The run-kernel cache: a key's terms are the same however long it was built,
// first sight builds without keeping, the second keeps, later ones hit, longer
// requests rebuild, the budget caps what is kept; and counts of staircases whose
// run shapes repeat (so that groups hit the cache) against the plain sweeps.
#include "series/kernel_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/column_groups.h"
#include "engine/cost_model.h"
#include "engine/row_jumps.h"
#include "engine/row_sweep.h"
#include "model/runs.h"
#include "support/column_count.h"
#include "support/engine_variants.h"
#include "support/reference.h"

namespace pathcount {
namespace {

// A kernel's term j of part p: any fixed function of the key will do.
std::uint32_t term(std::int64_t k1, std::int64_t k2, int p, std::int64_t j) {
  return static_cast<std::uint32_t>(k1 * 1000003 + k2 * 7919 + p * 104729 + j * 31);
}

struct probe {
  kernel_cache cache;
  int parts;
  int builds = 0;
  std::int64_t last_length = -1;

  // Asks for (k1, k2) with n terms and checks every part's terms.
  void ask(std::int64_t k1, std::int64_t k2, std::int64_t n) {
    const std::uint32_t* const* v =
        cache.get(k1, k2, n, [&](std::int64_t length, std::uint32_t* const* out) {
          ++builds;
          last_length = length;
          for (int p = 0; p < parts; ++p)
            for (std::int64_t j = 0; j < length; ++j) out[p][j] = term(k1, k2, p, j);
        });
    for (int p = 0; p < parts; ++p)
      for (std::int64_t j = 0; j < n; ++j)
        ASSERT_EQ(v[p][j], term(k1, k2, p, j))
            << "key " << k1 << "," << k2 << " part " << p << " term " << j << " of " << n;
  }
};

TEST(KernelCache, KeepsRecurringKeysAndServesPrefixes) {
  for (const int parts : {1, 2}) {
    probe c{kernel_cache(1000, parts, kernel_cache_budget), parts};
    c.ask(5, 1, 100);  // first sight: built as asked, not kept
    EXPECT_EQ(c.builds, 1);
    EXPECT_EQ(c.last_length, 100);
    EXPECT_EQ(c.cache.kept_bytes(), 0);
    c.ask(7, 0, 50);   // another key in between
    c.ask(5, 1, 100);  // second sight: kept, built to twice the length
    EXPECT_EQ(c.builds, 3);
    EXPECT_EQ(c.last_length, 200);
    EXPECT_EQ(c.cache.kept_bytes(), 200 * parts * 4);
    c.ask(5, 1, 150);  // a prefix of what is kept
    c.ask(5, 1, 0);
    c.ask(5, 1, 200);
    EXPECT_EQ(c.builds, 3);
    EXPECT_EQ(c.cache.hits(), 3);
    c.ask(5, 1, 700);  // longer: rebuilt, capped at the full length
    EXPECT_EQ(c.builds, 4);
    EXPECT_EQ(c.last_length, 1000);
    c.ask(5, 1, 1000);
    EXPECT_EQ(c.builds, 4);
    c.ask(5, 2, 10);  // keys differ in either half
    c.ask(6, 1, 10);
    EXPECT_EQ(c.builds, 6);
    c.ask(7, 0, 1000);  // second sight at the full length
    EXPECT_EQ(c.last_length, 1000);
    c.ask(5, 1, 999);  // still kept after the others
    EXPECT_EQ(c.builds, 7);
  }
}

TEST(KernelCache, BudgetCapsWhatIsKept) {
  probe c{kernel_cache(1000, 1, 4 * 300), 1};
  c.ask(1, 0, 100);
  c.ask(1, 0, 100);  // kept: 200 terms
  c.ask(2, 0, 100);
  c.ask(2, 0, 100);  // 200 more would pass the budget: built aside
  EXPECT_EQ(c.cache.kept_bytes(), 4 * 200);
  EXPECT_EQ(c.last_length, 100);
  c.ask(2, 0, 100);
  EXPECT_EQ(c.builds, 5);
  c.ask(1, 0, 200);  // the kept one still hits
  EXPECT_EQ(c.builds, 5);
  c.ask(1, 0, 250);  // growing it would pass the budget: it goes, built aside
  EXPECT_EQ(c.cache.kept_bytes(), 0);
  EXPECT_EQ(c.last_length, 250);
  probe none{kernel_cache(1000, 2, 0), 2};
  for (int i = 0; i < 4; ++i) none.ask(3, 3, 500);
  EXPECT_EQ(none.builds, 4);
  EXPECT_EQ(none.cache.kept_bytes(), 0);
}

// Slopes 1/N and N/1 have runs of N rows (or columns) give or take one, so the
// groups' stretches repeat and are served from the cache; both orientations and
// every kernel set against the plain sweeps.
TEST(KernelCache, RepeatingStaircasesMatchThePlainSweeps) {
  const problem boxes[] = {{1, 40, 0, 0, 300, 12100},     {1, 41, 3, 123, 400, 16500},
                           {40, 1, 0, 0, 12000, 300},     {41, 1, 1, 1, 16000, 400},
                           {2, 81, 0, 20000, 300, 35000}, {81, 2, 0, 0, 12000, 300}};
  for (const kernel_set* k : testing::all_kernel_choices()) {
    if (!k->supported()) continue;
    for (const problem& p : boxes) {
      const staircase box = staircase::of(p);
      ASSERT_TRUE(box.start_admissible() && box.target_admissible()) << testing::to_input(p);
      const std::vector<row_run> rows = row_runs(box);
      const std::uint32_t plain = sweep_rows(box, rows, scalar_kernels);
      for (const grouping& g :
           {grouping{jump_rule::always, 32, 64}, grouping{jump_rule::always, 64, 128}}) {
        // Along the shorter side, as the engine counts.
        if (box.full_width() <= box.height()) {
          ASSERT_EQ(count_rows_with_jumps(box, rows, *k, g), plain)
              << k->name << " rows: " << testing::to_input(p);
        } else {
          ASSERT_EQ(count_columns_grouped(box, column_runs(rows), *k, g), plain)
              << k->name << " turned: " << testing::to_input(p);
        }
      }
    }
  }
}

// Wide enough that the rows after the groups go by transform with the kernels'
// transforms kept (rows of 2048 points and more), every kernel set, against the
// plain sweep of the best set.
TEST(KernelCache, WideRepeatingStaircasesMatchThePlainSweep) {
  const problem boxes[] = {{1, 40, 0, 0, 4500, 180100},
                           {1, 37, 2, 75, 3000, 111100},
                           {40, 1, 0, 0, 180000, 4500},
                           {37, 1, 1, 1, 111000, 3000}};
  for (const problem& p : boxes) {
    const staircase box = staircase::of(p);
    ASSERT_TRUE(box.start_admissible() && box.target_admissible()) << testing::to_input(p);
    const std::vector<row_run> rows = row_runs(box);
    const std::uint32_t plain = sweep_rows(box, rows, best_kernel_set());
    for (const kernel_set* k : testing::all_kernel_choices()) {
      if (!k->supported()) continue;
      const grouping g{jump_rule::always, 64, 128};
      const std::uint32_t got = box.full_width() <= box.height()
                                    ? count_rows_with_jumps(box, rows, *k, g)
                                    : count_columns_grouped(box, column_runs(rows), *k, g);
      ASSERT_EQ(got, plain) << k->name << ": " << testing::to_input(p);
    }
  }
}

}  // namespace
}  // namespace pathcount
