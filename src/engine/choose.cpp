// The choice of strategy. Answers that need no counting come first and cost
// nothing in proportion to the box; then one pass over the runs of rows adds up
// what stepping and jumping them would cost, in both orientations, against
// divide and conquer's estimate for the box.
#include "engine/choose.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "control/memory.h"
#include "engine/cost_model.h"
#include "engine/memory_model.h"
#include "kernels/tuning.h"
#include "model/parity.h"
#include "model/period.h"
#include "model/runs.h"
#include "model/wide_period.h"

namespace pathcount {

namespace {

// The periodic closed form for a box whose staircase has that shape: for an
// even period O(W) dot products, for an odd one powers in a rank-2 algebra of
// series of about W/2 terms, O(M(W) log R) (series/periodic_walk.h). With runs
// of other lengths or stretches of repeating runs, an even period glues its
// stretches by a series reversion, a product or so each changed run, an online
// product each stretch and a power projection for a start off the corner
// (series/glued_walk.h, series/repeating_blocks.h); an odd one takes its
// chain in the algebra, from a start on a corner (series/odd_glued_walk.h). A
// period of more columns (runs averaging an even number of rows over an odd
// one) is glued the even way.
std::optional<plan> periodic_plan(const staircase& box, const period_shape& shape,
                                  const kernel_set& k) {
  const std::int64_t first = shape.last_corner;  // where the last column opens
  const std::int64_t width = box.full_width();
  const bool even = shape.period % 2 == 0;
  plan p{.how = strategy::periodic,
         .ns = even ? tuning::periodic_even_ns
                    : k.tuning.odd_periodic_ns_per_unit * odd_periodic_units(width, shape.period),
         .bytes = even ? 0.0 : odd_periodic_bytes(width, shape.period),
         .periodic = {
             .period = shape.period,
             .width = width - 1,
             .above = std::int64_t{box.e2} - first + 1,
             .odd_above = odd_rows(first - 1, box.e2),
             .odd_first = odd_rows(shape.first_corner - 1, shape.first_corner - 1 + shape.period)}};
  p.periodic.period_columns = shape.period_columns;
  const std::int64_t start_width = shape.start.width;
  const bool one_column = shape.period_columns == 1;
  if (shape.defects.empty() && shape.stretches.empty() && start_width == 1 && one_column) return p;
  if (!even && start_width != 1) return std::nullopt;
  // The run of width w opens column w - 1: block w - 1.
  for (const row_run& r : shape.defects) {
    const run_kind g = kind_of(r);
    p.periodic.defects.push_back({r.width - 1, g.rows, g.odd});
  }
  for (const run_stretch& s : shape.stretches) {
    block_stretch b{s.first.width - 1, s.runs, {}};
    for (const run_kind& g : s.pattern) b.pattern.push_back({g.rows, g.odd});
    p.periodic.stretches.push_back(std::move(b));
  }
  if (!even) {
    p.ns += k.tuning.transform_unit * odd_glued_units(p.periodic);
    p.bytes += odd_glued_bytes(p.periodic);
    return p;
  }
  p.periodic.start_width = start_width;
  p.periodic.start_rows = shape.start.rows();
  p.periodic.start_odd = odd_rows(shape.start.first, shape.start.last);
  p.ns = k.tuning.transform_unit * glued_periodic_units(p.periodic);
  p.bytes = glued_periodic_bytes(p.periodic);
  return p;
}

// What every other strategy is estimated to cost at least on a box that opens a
// column every `period` rows, without a pass over its runs: divide and
// conquer's figure, or its runs each stepped or jumped, the cheaper (a run of w
// columns costs at least w times the cheaper of period / step rate and half the
// group cost per column).
double others_at_least(const staircase& box, std::int64_t period, const kernel_set& k,
                       double dc_ns) {
  const kernel_costs& c = k.tuning.costs;
  const double w = static_cast<double>(box.full_width() - 1);
  const double columns = (w + 2) * (w - 1) / 2;  // runs of widths 2 .. w
  const double per_column =
      std::min(static_cast<double>(period) / c.step_points_per_ns, c.group_ns_per_column / 2);
  return std::min(dc_ns, columns * per_column);
}

// The closed form, if the staircase has a period and the form is cheaper than
// `other` (or the rule takes it wherever it can).
std::optional<plan> periodic_if_cheaper(const staircase& box,
                                        const std::optional<period_shape>& shape, double other,
                                        periodic_rule rule, const kernel_set& k) {
  if (!shape) return std::nullopt;
  const std::optional<plan> closed = periodic_plan(box, *shape, k);
  if (closed && (rule == periodic_rule::always || closed->ns < other)) return closed;
  return std::nullopt;
}

// The first of `ways` (the fastest) if it fits; else the fastest that fits and
// is at most memory_fallback_slowdown times slower; else the first, refused.
plan take_what_fits(const std::vector<plan>& ways, double can_be_had) {
  const plan& first = ways.front();
  if (first.bytes <= can_be_had) return first;
  const plan* fallback = nullptr;
  for (const plan& p : ways) {
    if (p.bytes <= can_be_had && p.ns <= first.ns * tuning::memory_fallback_slowdown &&
        (fallback == nullptr || p.ns < fallback->ns))
      fallback = &p;
  }
  if (fallback != nullptr) return *fallback;
  plan refused = first;
  refused.fits = false;
  return refused;
}

}  // namespace

const char* strategy_name(strategy s) {
  switch (s) {
    case strategy::no_path:
      return "no path";
    case strategy::free_box:
      return "free box";
    case strategy::divide_conquer:
      return "divide and conquer";
    case strategy::turned_groups:
      return "turned groups";
    case strategy::row_jumps:
      return "row jumps";
    case strategy::row_sweep:
      return "row sweep";
    case strategy::periodic:
      return "periodic closed form";
  }
  return "?";
}

plan choose(const staircase& box, const engine_options& opt, std::vector<row_run>* turned_runs,
            double can_be_had) {
  if (!box.start_admissible() || !box.target_admissible()) return {strategy::no_path};
  if (opt.closed_forms && box.width(box.s2) == box.full_width()) return {strategy::free_box};
  const kernel_set& k = *opt.kernels;
  const std::int64_t width = box.full_width(), height = box.height();
  // A box wider than tall is costed by its turned runs, whichever way it is
  // counted: that is what divide and conquer is weighed against.
  const bool wide = width > height;
  const bool dc_candidate = opt.divide_conquer && !divide_conquer_ruled_out(width, height, k);
  const plan dc = {.how = strategy::divide_conquer,
                   .ns = dc_candidate ? divide_conquer_ns(width, height, k) : 0,
                   .bytes = divide_conquer_bytes(width, height)};
  const bool dc_fits = dc.bytes <= can_be_had;
  // A staircase that opens a column every R rows, found without a pass
  // over its runs, takes the closed form when every other way costs more.
  const bool periodic_candidate = opt.closed_forms && opt.periodic != periodic_rule::never;
  if (periodic_candidate) {
    const std::optional<period_shape> shape = find_period(box);
    const double dc_bound = dc_candidate ? dc.ns : std::numeric_limits<double>::infinity();
    const double other = shape ? others_at_least(box, shape->period, k, dc_bound) : 0;
    if (const std::optional<plan> closed = periodic_if_cheaper(box, shape, other, opt.periodic, k);
        closed && closed->bytes <= can_be_had)
      return *closed;
  }
  // The turned count works a run at a time: it gets the runs of this pass.
  const bool counted_turned = opt.columns && wide;
  if (turned_runs != nullptr) turned_runs->clear();
  run_costs costs(box.e2);
  period_finder period{width};
  row_run last{};
  bool sampled = false;  // the pass stopped at memory_pass_runs runs
  // A pass of many runs against divide and conquer is costed from a sample of
  // them (the first memory_pass_runs), unless the box is counted turned (the
  // count needs every run) or may yet prove periodic.
  const bool may_sample = dc_candidate && !counted_turned;
  for_each_row_run(box, [&](const row_run& r) {
    costs.add(r, k);
    last = r;
    if (periodic_candidate) period.add(r);
    if (counted_turned && turned_runs != nullptr) turned_runs->push_back(r);
    const bool periodic_open = periodic_candidate && period.may_be_periodic();
    if (may_sample && !periodic_open && costs.runs >= tuning::memory_pass_runs) {
      sampled = true;
      return false;
    }
    // Once divide and conquer is sure to pay and the closed form is ruled
    // out, the rest cannot change the choice; when divide and conquer does not
    // fit, once the runs cost too much more to stand in for it.
    const double enough = dc_fits ? dc.ns : dc.ns * tuning::memory_fallback_slowdown;
    return !dc_candidate || costs.whole_ns[wide] <= enough || periodic_open;
  });
  // A sampled pass: the rest of the box costs as the part seen did, by area.
  if (sampled) {
    const double seen =
        static_cast<double>(last.last - box.s2 + 1) * static_cast<double>(last.width);
    const double scale = static_cast<double>(width) * static_cast<double>(height) / seen;
    for (double& ns : costs.stepped_ns) ns *= scale;
    for (double& ns : costs.whole_ns) ns *= scale;
  }
  // Every way the box can be counted, the fastest first as the figures have it.
  std::vector<plan> ways;
  // What the closed forms are weighed against: the runs' cost, or divide and
  // conquer's where cheaper.
  const double other = dc_candidate ? std::min(dc.ns, costs.whole_ns[wide]) : costs.whole_ns[wide];
  // The closed form, with the runs' costs in hand (and rows past 2^24, which
  // the test without the pass leaves alone).
  if (periodic_candidate) {
    // Only a pass over every run shows a period.
    const bool whole_pass = last.last == box.e2;
    if (const std::optional<plan> closed = periodic_if_cheaper(
            box, whole_pass ? period.shape() : std::nullopt, other, opt.periodic, k))
      ways.push_back(*closed);
  }
  // A wide box of one periodic stretch, turned: its closed form, the same way.
  if (periodic_candidate && wide) {
    if (const std::optional<wide_shape> shape = find_wide_period(box)) {
      const std::size_t moves = shape->ends.size() + (shape->odd[0] != 0 ? 1 : 0);
      plan p{
          .how = strategy::periodic,
          .ns = k.tuning.transform_unit * wide_periodic_units(shape->blocks, shape->columns, moves),
          .bytes = wide_periodic_bytes(shape->blocks, moves)};
      p.periodic.wide_ends = shape->ends;
      p.periodic.wide_offsets.clear();
      for (std::size_t s = 0; s < shape->even.size(); ++s)
        p.periodic.wide_offsets.push_back({shape->even[s], shape->odd[s]});
      p.periodic.turned = true;
      p.periodic.period = shape->columns;
      p.periodic.width = shape->blocks;
      p.periodic.odd_first = shape->phase;
      p.periodic.start_width = shape->lead + 1;
      if (opt.periodic == periodic_rule::always || p.ns < other) ways.push_back(p);
    }
  }
  // A box cut at many corners for its size: divide and conquer, when it is faster.
  if (dc_candidate && costs.whole_ns[wide] > dc.ns) ways.push_back(dc);
  // Memory goes with the side the count runs along: take the shorter one.
  // (Turned round, so that a pass of the kernels carries many columns at once.)
  if (counted_turned) {
    const bool jumps = opt.closed_forms;
    ways.push_back({.how = strategy::turned_groups,
                    .ns = jumps ? costs.whole_ns[1] : costs.stepped_ns[1],
                    .bytes = groups_bytes(height, jumps ? costs.jumped_share(true) : 0)});
  } else {
    // Rows with no run worth a jump are swept with their widths read off the
    // staircase: memory for one row and nothing per run.
    if (opt.closed_forms && costs.some_jump_pays) {
      ways.push_back({.how = strategy::row_jumps,
                      .ns = costs.whole_ns[0],
                      .bytes = groups_bytes(width, costs.jumped_share(false))});
    }
    ways.push_back(
        {.how = strategy::row_sweep, .ns = costs.stepped_ns[0], .bytes = sweep_bytes(width)});
  }
  // Divide and conquer where it is slower, the last way to fit.
  if (dc_candidate && costs.whole_ns[wide] <= dc.ns) ways.push_back(dc);
  // Whichever way is taken, the count has paid for this pass.
  const double rows_seen = static_cast<double>(last.last - box.s2 + 1);
  const double runs = static_cast<double>(costs.runs);
  const double pass_ns = runs * (tuning::pass_ns_per_run +
                                 tuning::pass_ns_per_doubling * std::log2(1 + rows_seen / runs));
  for (plan& w : ways) w.ns += pass_ns;
  return take_what_fits(ways, can_be_had);
}

}  // namespace pathcount

namespace pathcount {

plan choose_within_memory(const staircase& box, const engine_options& opt,
                          std::vector<row_run>* turned_runs) {
  plan chosen = choose(box, opt, turned_runs);
  if (chosen.bytes < tuning::limits_check_from && !opt.memory_can_be_had) return chosen;
  double have = std::numeric_limits<double>::infinity();
  if (opt.memory_can_be_had) {
    have = *opt.memory_can_be_had;
  } else if (const std::optional<std::uint64_t> system = chosen.bytes < tuning::memory_check_from
                                                             ? process_can_have()
                                                             : memory_can_be_had()) {
    have = static_cast<double>(*system);
  }
  if (chosen.bytes > have) chosen = choose(box, opt, turned_runs, have);
  chosen.can_be_had = have;
  return chosen;
}

}  // namespace pathcount
