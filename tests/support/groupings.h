// The groupings of runs the grouped counts are tested with, the same in every
// suite: one run at a time (the run-by-run jumps the others are checked
// against) first, then a few runs, the default and as many as there are, with
// bands narrow and wide, so that every band path runs.
#pragma once

#include <string>

#include "engine/cost_model.h"

namespace pathcount::testing {

inline constexpr grouping groupings[] = {
    {jump_rule::always, 1, 0},         {jump_rule::always, 2, 3},   {jump_rule::always, 3, 1000},
    {jump_rule::always, 7, 5},         {jump_rule::always, 32, 64}, {jump_rule::always, 64, 128},
    {jump_rule::always, 1000, 100000}, {jump_rule::by_cost, 1, 0},  {}};

// "always jump, groups of 7 runs within 5", for failure messages.
inline std::string describe(const grouping& g) {
  return std::string(g.rule == jump_rule::always ? "always jump" : "by cost") + ", groups of " +
         std::to_string(g.max_runs) + " runs within " + std::to_string(g.max_band);
}

}  // namespace pathcount::testing
