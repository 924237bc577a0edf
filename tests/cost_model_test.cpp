// The cost model follows the tuning file: for each kernel set, jump_pays turns
// from stepping to jumping within one transition of the run length that the
// set's figures in kernels/tuning.h imply (rate times cost per column), for rows
// and turned rows, in a group and alone; and each set carries its own figures.
#include "engine/cost_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "kernels/kernels.h"
#include "kernels/tuning.h"
#include "support/engine_variants.h"

namespace pathcount {
namespace {

// The file's block for a set, by name.
const set_tuning* file_block(const char* name) {
  if (std::strcmp(name, "scalar") == 0) return &tuning::scalar;
  if (std::strcmp(name, "avx2") == 0) return &tuning::avx2;
  if (std::strcmp(name, "avx512") == 0) return &tuning::avx512;
  return nullptr;
}

class CostModel : public ::testing::TestWithParam<const kernel_set*> {};

TEST_P(CostModel, SetCarriesItsFigures) {
  const kernel_set& k = *GetParam();
  const set_tuning* f = file_block(k.name);
  ASSERT_NE(f, nullptr) << k.name << " has no block in kernels/tuning.h";
  EXPECT_EQ(k.tuning.costs.step_points_per_ns, f->costs.step_points_per_ns);
  EXPECT_EQ(k.tuning.costs.group_ns_per_column, f->costs.group_ns_per_column);
  EXPECT_EQ(k.tuning.costs.alone_ns_per_column, f->costs.alone_ns_per_column);
  EXPECT_EQ(k.tuning.costs.column_step_points_per_ns, f->costs.column_step_points_per_ns);
  EXPECT_EQ(k.tuning.costs.turned_group_ns_per_column, f->costs.turned_group_ns_per_column);
  EXPECT_EQ(k.tuning.costs.turned_alone_ns_per_column, f->costs.turned_alone_ns_per_column);
  EXPECT_EQ(k.tuning.costs.far_group_ns_per_column, f->costs.far_group_ns_per_column);
  EXPECT_EQ(k.tuning.costs.far_turned_group_ns_per_column, f->costs.far_turned_group_ns_per_column);
  EXPECT_EQ(k.series->transform_unit, f->transform_unit) << "the products' cost unit";
  EXPECT_EQ(k.tuning.min_pass_width, f->min_pass_width);
  EXPECT_EQ(k.tuning.min_step_width, f->min_step_width);
  EXPECT_GE(f->min_step_width, 1);
  EXPECT_GE(f->min_pass_width, 1);
}

// The group cost at a width from the file's two figures, worked out here: the
// near figure up to 10^4 columns, then on a line in log2 of the width through the
// far one at 4 10^4 and beyond it, never under half the near one.
double file_group_cost(const kernel_costs& c, bool turned, double width) {
  const double near = turned ? c.turned_group_ns_per_column : c.group_ns_per_column;
  const double far = turned ? c.far_turned_group_ns_per_column : c.far_group_ns_per_column;
  if (width <= 1e4) return near;
  const double per_doubling = (far - near) / 2;  // 4 10^4 is two doublings of 10^4
  return std::max(near + per_doubling * std::log2(width / 1e4), near / 2);
}

TEST_P(CostModel, JumpPaysSwitchesWhereTheFiguresSay) {
  const kernel_set& k = *GetParam();
  const set_tuning& f = *file_block(k.name);
  for (const std::int64_t width : {std::int64_t{64}, std::int64_t{10000}, std::int64_t{40000},
                                   std::int64_t{100000}, std::int64_t{2000000000}}) {
    for (const bool turned : {false, true}) {
      for (const bool alone : {false, true}) {
        const double rate = turned ? f.costs.column_step_points_per_ns : f.costs.step_points_per_ns;
        const double per_column =
            alone ? (turned ? f.costs.turned_alone_ns_per_column : f.costs.alone_ns_per_column)
                  : file_group_cost(f.costs, turned, static_cast<double>(width));
        const double crossover = rate * per_column;
        ASSERT_GT(crossover, 1.0) << k.name;
        const auto pays = [&](std::int64_t t) {
          return jump_pays(t, width, alone, k, jump_rule::by_cost, turned);
        };
        // Find where the decision turns; it turns once.
        std::int64_t first_jump = 1;
        while (!pays(first_jump)) ++first_jump;
        const std::string what = std::string(k.name) + (turned ? " turned" : " rows") +
                                 (alone ? " alone" : " grouped") + ", width " +
                                 std::to_string(width) + ", crossover " + std::to_string(crossover);
        EXPECT_LE(std::abs(static_cast<double>(first_jump) - crossover), 1.0) << what;
        for (const std::int64_t t :
             {first_jump, first_jump + 1, 10 * first_jump, std::int64_t{1} << 40})
          EXPECT_TRUE(pays(t)) << what << ", t " << t;
        for (std::int64_t t = 1; t < first_jump; t += std::max<std::int64_t>(1, first_jump / 50))
          EXPECT_FALSE(pays(t)) << what << ", t " << t;
        // The rules for tests and for the closed forms off ignore the figures.
        EXPECT_TRUE(jump_pays(1, width, alone, k, jump_rule::always, turned));
        EXPECT_FALSE(jump_pays(std::int64_t{1} << 40, width, alone, k, jump_rule::never, turned));
        EXPECT_FALSE(jump_pays(0, width, alone, k, jump_rule::always, turned))
            << "nothing to cross";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, CostModel, ::testing::ValuesIn(testing::all_kernel_choices()),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace pathcount
