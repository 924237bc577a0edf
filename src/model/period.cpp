#include "model/period.h"

#include <cmath>
#include <cstddef>
#include <map>
#include <numeric>
#include <utility>
#include <vector>

#include "model/parity.h"
#include "model/region.h"

namespace pathcount {

run_kind kind_of(const row_run& r) {
  return {r.rows(), odd_rows(r.first - 1, r.last)};
}

namespace {

// The rows a pattern's runs average, as rows over runs in lowest terms.
std::pair<std::int64_t, std::int64_t> average_of(const std::vector<run_kind>& pattern) {
  std::int64_t rows = 0;
  for (const run_kind& k : pattern) rows += k.rows;
  const auto runs = static_cast<std::int64_t>(pattern.size());
  const std::int64_t g = std::gcd(rows, runs);
  return {rows / g, runs / g};
}

// Whether a stretch with that average can be glued: a whole number of rows, or
// an even number over an odd one (the glued form's powers then have an odd
// denominator, which is a unit modulo 2^32).
bool may_glue(std::pair<std::int64_t, std::int64_t> average) {
  return average.second == 1 || (average.first % 2 == 0 && average.second % 2 == 1);
}

// Past this many runs alone or in stretches that cannot glue the glued form
// would keep more than max_defects runs (the pass may stop).
constexpr std::int64_t max_loose = 2 * static_cast<std::int64_t>(max_defects);

// The runs pending past which a cut leaves the rest pending (a stretch may
// begin there), and how many make a cut.
constexpr std::size_t kept_pending = 2 * max_stretch_period * min_stretch_periods;
constexpr std::size_t cut_at = 4096 + kept_pending;

}  // namespace

void period_finder::add(const row_run& r) {
  if (runs_ == 0) {
    start_ = r;
  } else if (regular_) {
    regular_ = r.width == last_width_ + 1;
    if (r.width < full_width_ && regular_) {  // a run between the first and the last
      ++middle_;
      if (middle_ == 1) period_ = r.rows();
      if (middle_ <= 2) early_[middle_ - 1] = r;
      if (middle_ == 3 && r.rows() == early_[1].rows() && r.rows() != period_)
        period_ = r.rows();  // the first was the other one
      add_middle(r);
    }
  }
  if (runs_ == 1) second_first_ = r.first;
  last_width_ = r.width;
  last_first_ = r.first;
  ++runs_;
}

void period_finder::add_middle(const row_run& r) {
  if (open_) {
    const std::vector<run_kind>& p = open_->pattern;
    if (kind_of(r) == p[static_cast<std::size_t>(open_->runs) % p.size()]) {
      ++open_->runs;
      return;
    }
    close(std::move(*open_));
    open_.reset();
  }
  pending_.push_back(r);
  if (pending_.size() >= cut_at) cut(false);
}

void period_finder::cut(bool all) {
  const std::size_t n = pending_.size();
  std::vector<run_kind> kinds(n);
  for (std::size_t j = 0; j < n; ++j) kinds[j] = kind_of(pending_[j]);
  std::size_t i = 0;
  while (i < n && regular_) {
    if (!all && n - i < kept_pending) break;
    std::size_t period = 0, end = i + 1;
    for (std::size_t l = 1; l <= max_stretch_period; ++l) {
      if (i + l * min_stretch_periods > n) break;
      std::size_t j = i + l;
      while (j < n && kinds[j] == kinds[j - l]) ++j;
      if (j - i >= l * min_stretch_periods && j > end) {
        period = l;
        end = j;
      }
    }
    if (period == 0) {
      close({pending_[i], 1, {kinds[i]}, true});
      ++i;
      continue;
    }
    segment s{pending_[i], static_cast<std::int64_t>(end - i),
              std::vector<run_kind>(kinds.begin() + static_cast<std::ptrdiff_t>(i),
                                    kinds.begin() + static_cast<std::ptrdiff_t>(i + period)),
              false};
    s.glues = may_glue(average_of(s.pattern));
    i = end;
    if (end == n && !all) {
      open_ = std::move(s);  // the next runs may go on with it
      break;
    }
    close(std::move(s));
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(i));
}

bool period_finder::may_be_periodic() const {
  return regular_ && !(open_ && !open_->glues && loose_ + open_->runs > max_loose);
}

void period_finder::close(segment s) {
  if (s.runs == 1) {
    ++alone_;
  } else if (!s.glues) {
    loose_ += s.runs;
  }
  segments_.push_back(std::move(s));
  // Runs alone are other lengths or plain runs between them.
  if (alone_ + loose_ > max_loose ||
      segments_.size() - static_cast<std::size_t>(alone_) > 2 * max_stretches)
    regular_ = false;
}

std::optional<period_shape> period_finder::shape() const {
  if (!regular_ || runs_ < 3 || last_width_ != full_width_) return std::nullopt;
  period_finder done = *this;  // the pending runs cut, the open stretch closed
  done.cut(true);
  if (done.open_) done.close(std::move(*done.open_));
  if (!done.regular_) return std::nullopt;
  // The period: the average that the most runs in stretches have (the
  // staircase's slope, where rounding repeats), else the first runs'.
  std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> weight;
  for (const segment& s : done.segments_) {
    const auto l = static_cast<std::int64_t>(s.pattern.size());
    if (s.runs < l * min_stretch_periods || !s.glues) continue;
    weight[average_of(s.pattern)] += s.runs;
  }
  std::pair<std::int64_t, std::int64_t> period{period_, 1};
  std::int64_t most = 0;
  for (const auto& [p, runs] : weight) {
    if (runs > most) {
      period = p;
      most = runs;
    }
  }
  // Over a period of more than one column no run is the period's: every one
  // goes to the glued form, in a stretch or alone.
  const auto [rows_per, columns] = period;
  period_shape shape{rows_per, last_first_, second_first_, {}, start_, {}, columns};
  for (const segment& s : done.segments_) {
    const auto l = static_cast<std::int64_t>(s.pattern.size());
    std::int64_t rows = 0, odd = 0;
    bool plain = true;
    for (const run_kind& k : s.pattern) {
      rows += k.rows;
      odd += k.odd;
      plain = plain && columns == 1 && k.rows == rows_per;
    }
    if (plain) continue;
    if (s.runs >= l * min_stretch_periods && rows * columns == l * rows_per && 2 * odd == rows) {
      if (shape.stretches.size() >= max_stretches) return std::nullopt;
      shape.stretches.push_back({s.first, s.runs, s.pattern});
      continue;
    }
    // Its runs one by one, those of another length kept.
    std::int64_t y = s.first.first;
    for (std::int64_t j = 0; j < s.runs; ++j) {
      const run_kind& k = s.pattern[static_cast<std::size_t>(j % l)];
      if (k.rows != rows_per || columns != 1) {
        if (shape.defects.size() >= max_defects) return std::nullopt;
        shape.defects.push_back({y, y + k.rows - 1, s.first.width + j});
      }
      y += k.rows;
    }
  }
  return shape;
}

std::optional<period_shape> find_period(const staircase& box) {
  constexpr std::int64_t exact = (std::int64_t{1} << 24) - 65;
  const std::int64_t w = box.full_width() - 1;  // the target's column, counted from s1
  if (w < 2 || box.s2 <= -exact || box.e2 >= exact || box.s1 <= -exact || box.e1 >= exact)
    return std::nullopt;
  // A cut box has a positive slope: the bounds rise with the rows.
  const float q = box.q;
  if (!(std::fabs(row_bound(q, box.s2)) < exact && std::fabs(row_bound(q, box.e2)) < exact))
    return std::nullopt;
  if (box.width(box.s2) != 1) return std::nullopt;
  const std::int64_t corner1 = last_row_of_width(box, box.s2, 1) + 1;
  if (corner1 > box.e2 || box.width(static_cast<std::int32_t>(corner1)) != 2) return std::nullopt;
  const std::int64_t period = last_row_of_width(box, corner1, 2) + 1 - corner1;
  const std::int64_t last_corner = corner1 + period * (w - 1);
  if (last_corner > box.e2) return std::nullopt;
  // Column k (from s1) opens at row c = corner1 + period (k - 1): row c - 1 ends
  // at column k - 1 and row c at column k (at least, for the last). Below 2^24
  // a row ends at the floor of its bound, so each is two comparisons with
  // floats that hold the columns exactly. Rows only widen, so the rows between
  // corners are right too.
  const auto c1 = static_cast<std::int32_t>(corner1), p = static_cast<std::int32_t>(period);
  const std::int32_t s1 = box.s1, last = static_cast<std::int32_t>(w);
  // The bounds rise with the rows, so below >= x - 1 follows from the column
  // before's at >= x - 1 (column 1's from its corner's width), and at < x + 1
  // from the column after's below < x + 1 (the last column's is checked after
  // the loop). Written as one OR of failures (the bounds are finite), the loop
  // runs four columns a step in the vector unit.
  bool ok = true;
  for (std::int32_t k = 2; k < last && ok; k += 4096) {
    const std::int32_t end = k + 4096 < last ? k + 4096 : last;
    int bad = 0;
    std::int32_t c = c1 + p * (k - 1);  // column j's corner, one period a column
    for (std::int32_t j = k; j < end; ++j, c += p) {
      const float at_row = static_cast<float>(c);  // exact, as is at_row - 1
      const float below = q * (at_row - 1.0f), at = q * at_row;
      const float x = static_cast<float>(s1 + j);
      bad |= (below >= x) | (at < x);
    }
    ok = bad == 0;
  }
  const auto c = static_cast<std::int32_t>(last_corner);
  const float x = static_cast<float>(s1 + last);
  ok = ok && row_bound(q, c - 1) >= x - 1.0f && row_bound(q, c - 1) < x && row_bound(q, c) >= x;
  if (!ok) return std::nullopt;
  return period_shape{period, last_corner, corner1, {}, row_run{box.s2, corner1 - 1, 1}};
}

}  // namespace pathcount
