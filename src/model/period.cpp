#include "model/period.h"

#include <cmath>

#include "model/region.h"

namespace pathcount {

void period_finder::add(const row_run& r) {
  if (runs_ == 0) {
    start_ = r;
  } else if (regular_) {
    regular_ = r.width == last_width_ + 1;
    if (r.width < full_width_) {  // a run between the first and the last
      ++middle_;
      if (middle_ == 1) period_ = r.rows();
      if (middle_ <= 2) early_[middle_ - 1] = r;
      if (middle_ == 3 && r.rows() == early_[1].rows() && r.rows() != period_) {
        period_ = r.rows();  // the first was the other one
        defects_.assign(1, early_[0]);
      } else if (r.rows() != period_) {
        regular_ = regular_ && defects_.size() < max_defects;
        if (regular_) defects_.push_back(r);
      }
    }
  }
  if (runs_ == 1) second_first_ = r.first;
  last_width_ = r.width;
  last_first_ = r.first;
  ++runs_;
}

std::optional<period_shape> period_finder::shape() const {
  if (!regular_ || runs_ < 3 || last_width_ != full_width_) return std::nullopt;
  return period_shape{period_, last_first_, second_first_, defects_, start_};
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
  bool ok = true;
  for (std::int32_t k = 2; k < last && ok; k += 1024) {
    const std::int32_t end = k + 1024 < last ? k + 1024 : last;
    for (std::int32_t j = k; j < end; ++j) {
      const std::int32_t c = c1 + p * (j - 1);
      const float below = q * static_cast<float>(c - 1), at = q * static_cast<float>(c);
      const float x = static_cast<float>(s1 + j);
      ok &= (below >= x - 1.0f) & (below < x) & (at >= x) & (at < x + 1.0f);
    }
  }
  const auto c = static_cast<std::int32_t>(last_corner);
  const float x = static_cast<float>(s1 + last);
  ok = ok && row_bound(q, c - 1) >= x - 1.0f && row_bound(q, c - 1) < x && row_bound(q, c) >= x;
  if (!ok) return std::nullopt;
  return period_shape{period, last_corner, corner1, {}, row_run{box.s2, corner1 - 1, 1}};
}

}  // namespace pathcount
