#include "divide_conquer/divide_conquer.h"

#include <algorithm>
#include <cassert>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "control/stop.h"
#include "divide_conquer/free_rectangle.h"
#include "kernels/kernels.h"
#include "model/parity.h"
#include "series/binomial.h"
#include "series/short_names.h"
#include "series/transform_limits.h"

namespace pathcount {
namespace {

// The largest steps free most of what the one before them used, in blocks of
// many sizes, and the allocator keeps freed blocks for reuse. Before a
// rectangle or an upper piece whose height plus width is at least trim_from,
// the free blocks' pages go back to the system, so that the count's peak is what
// it holds rather than what it has held (a few tens of calls in a count of 10^7
// each way; 30 MB of 190 at `1 1 0 0 3000000 3000000`).
constexpr i64 trim_from = i64{1} << 19;

void give_back_free_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

class counter {
 public:
  counter(const staircase& box, const series_kernels& k, const dc_tuning& t, dc_stats& stats)
      : counter(box, k, t, stats, kept_sizes(box.height() + box.full_width(), t)) {}

  // The points of row y (columns 0 .. cols(y) - 1 counted from s1).
  i64 cols(i64 y) const { return box_.width(static_cast<std::int32_t>(y)); }

  // The top row of the piece (x0, yb, yt) into out[0, cols(yt) - x0). bottom:
  // row yb from column x0 on, nb values, zeros past them; src[y - yb - 1] = S_y,
  // or null for none. With `last_only`, only the last value of the top row is
  // wanted, into out[0] (out holds one value). Precondition: cols(yt) > x0.
  void piece(i64 x0, i64 yb, i64 yt, const u32* bottom, i64 nb, const u32* src, u32* out,
             bool last_only = false) {
    poll_stop();
    const i64 a = cols(yt) - x0;
    assert(a >= 1 && yt > yb);
    if (cols(yb + 1) <= x0) skip_rows_left_of(x0, yb, yt, bottom, nb, src);
    const i64 h = yt - yb;
    const bool swept = h < 2 || h * a <= t_.piece_leaf_area;
    if (swept || cols(yb + 1) == cols(yt)) {  // swept, or one run: a free rectangle
      std::vector<u32> row(last_only ? sz(a) : 0);
      u32* top = last_only ? row.data() : out;
      if (swept) {
        ++stats_.swept_pieces;
        sweep_piece(x0, yb, yt, bottom, nb, src, top);
      } else {
        ++stats_.rectangle_pieces;
        rectangle_piece({a, h, is_odd(yb)}, bottom, nb, src, top);
      }
      if (last_only) out[0] = row[sz(a - 1)];
      return;
    }
    ++stats_.splits;
    split(x0, yb, yt, split_row(x0, yb, yt), bottom, nb, src, out, last_only);
  }

 private:
  // Rows that do not reach column x0 hold no point of the piece: their sources
  // are dropped, and the row below the first one that does is all zeros here.
  // Moves yb up to that row below. Precondition: cols(yb + 1) <= x0 < cols(yt).
  void skip_rows_left_of(i64 x0, i64& yb, i64 yt, const u32*& bottom, i64& nb,
                         const u32*& src) const {
    i64 lo = yb + 1, hi = yt;  // cols(lo) <= x0 < cols(hi)
    while (hi - lo > 1) {
      const i64 mid = lo + (hi - lo) / 2;
      (cols(mid) <= x0 ? lo : hi) = mid;
    }
    if (src) src += lo - yb;
    yb = lo;
    bottom = nullptr;
    nb = 0;
  }

  // Where the piece (x0, yb, yt) splits: the first row whose height plus width
  // above the piece's bottom corner reaches half the piece's (its height plus
  // its top row's width).
  i64 split_row(i64 x0, i64 yb, i64 yt) const {
    const i64 half = (yt - yb + cols(yt) - x0) / 2;
    i64 lo = yb + 1, hi = yt - 1;
    while (lo < hi) {
      const i64 mid = lo + (hi - lo) / 2;
      if ((mid - yb) + (cols(mid) - x0) >= half) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return lo;
  }

  // A piece that is one run: the free rectangle r over its bottom row (nb
  // values, zeros past them).
  void rectangle_piece(const free_rectangle& r, const u32* bottom, i64 nb, const u32* src,
                       u32* out) {
    std::vector<u32> b(sz(r.a), 0u);
    if (bottom) std::copy(bottom, bottom + nb, b.begin());
    rectangle(r, b.data(), src, out, nullptr);
  }

  // The piece (x0, yb, yt) split at row ym: the lower piece, the free rectangle
  // above it, and the upper piece to the rectangle's right, fed by it. The
  // lower piece's top row goes before the upper piece starts.
  void split(i64 x0, i64 yb, i64 yt, i64 ym, const u32* bottom, i64 nb, const u32* src, u32* out,
             bool last_only) {
    const i64 low_a = cols(ym) - x0;
    std::vector<u32> low(sz(low_a));
    piece(x0, yb, ym, bottom, nb, src, low.data());
    const free_rectangle r{low_a, yt - ym, is_odd(ym)};
    if (r.a + r.b >= trim_from) give_back_free_memory();
    const u32* rect_src = src ? src + (ym - yb) : nullptr;
    const bool upper = cols(yt) > cols(ym);
    if (!upper && !last_only) {  // nothing above the rectangle's right
      rectangle(r, low.data(), rect_src, out, nullptr);
      return;
    }
    // The last value alone: the rectangle's top is not wanted (its corner is the
    // right column's last value).
    std::vector<u32> right(sz(r.b));
    rectangle(r, low.data(), rect_src, last_only ? nullptr : out, right.data());
    if (!upper) {
      out[last_only ? 0 : low_a - 1] = right[sz(r.b - 1)];
      return;
    }
    const u32 corner = low[sz(low_a - 1)];
    std::vector<u32>().swap(low);
    if (r.a + r.b >= trim_from) give_back_free_memory();
    to_upper_sources(ym, corner, right);
    piece(x0 + low_a, ym, yt, nullptr, 0, right.data(), last_only ? out : out + low_a, last_only);
  }

  // The upper piece's sources, rows ym + 1 .. ym + b, over the rectangle's right
  // column (b values): sideways from it, and diagonally from it (from the split
  // corner, whose value is `corner`, for its first row). From the top down, so
  // that each row's value below is still the column's.
  static void to_upper_sources(i64 ym, u32 corner, std::vector<u32>& right) {
    for (i64 j = static_cast<i64>(right.size()); j >= 1; --j) {
      const u32 below = j == 1 ? corner : right[sz(j - 2)];
      if (is_odd(ym + j - 1)) right[sz(j - 1)] += below;
    }
  }

  void sweep_piece(i64 x0, i64 yb, i64 yt, const u32* bottom, i64 nb, const u32* src, u32* out) {
    const i64 a = cols(yt) - x0;
    std::fill(out, out + a, 0u);
    if (bottom) std::copy(bottom, bottom + nb, out);
    for (i64 y = yb + 1; y <= yt; ++y) {
      const i64 w = cols(y) - x0;
      if (w <= 0) continue;
      const u32 old = out[0];
      out[0] = old + (src ? src[y - yb - 1] : 0u);
      row_step_from(out, 1, w, out[0], old, is_odd(y - 1));
    }
  }

  // top (a values) and right (b values) of a free rectangle; either may be null.
  void rectangle(const free_rectangle& r, const u32* bottom, const u32* src, u32* top, u32* right) {
    if (r.a * r.b <= t_.rect_leaf_area || std::min(r.a, r.b) <= t_.rect_leaf_side) {
      ++stats_.swept_rectangles;
      sweep_free_rectangle(r, bottom, src, top, right);
      return;
    }
    ++stats_.series_rectangles;
    stats_.with_sources += src ? 1 : 0;
    stats_.with_right += right ? 1 : 0;
    if (top) std::fill(top, top + r.a, 0u);
    if (right) std::fill(right, right + r.b, 0u);
    add_transfers(r, bottom, src, top, right, rows_, k_, t_.tree_leaf, &kept_);
  }

  counter(const staircase& box, const series_kernels& k, const dc_tuning& t, dc_stats& stats,
          const dc_kept_sizes& kept)
      : box_(box),
        k_(k),
        t_(t),
        rows_(std::max(box.full_width() + 2, box.height() / 2 + 40)),
        kept_(kept.rectangle_budget, kept.binomial_budget, kept.max_log),
        stats_(stats) {}

  const staircase box_;
  const series_kernels& k_;
  dc_tuning t_;
  binomial_rows rows_;
  rectangle_spectra kept_;
  dc_stats& stats_;
};

}  // namespace

dc_kept_sizes kept_sizes(i64 units, const dc_tuning& t) {
  const auto within = [&](double per_unit, i64 cap) {
    return std::min<i64>(cap, static_cast<i64>(per_unit * static_cast<double>(units)));
  };
  int max_log = 0;
  while (max_log < kept_spectrum_max_log &&
         (i64{2} << max_log) * t.units_per_spectrum_point <= units) {
    ++max_log;
  }
  return {within(t.binomial_bytes_per_unit, tuning::binomial_spectra_budget),
          within(t.rectangle_bytes_per_unit, tuning::rectangle_spectra_budget), max_log};
}

u32 count_divide_conquer(const staircase& box, const series_kernels& k, const dc_tuning& tuning,
                         dc_stats* stats) {
  if (box.e2 == box.s2) return 1;  // the start row is the target row, all first-coordinate steps
  dc_stats unused;
  counter c(box, k, tuning, stats ? *stats : unused);
  const std::vector<u32> start(sz(c.cols(box.s2)), 1u);
  u32 last = 0;
  c.piece(0, box.s2, box.e2, start.data(), static_cast<i64>(start.size()), nullptr, &last, true);
  return last;
}

}  // namespace pathcount
