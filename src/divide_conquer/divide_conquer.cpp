#include "divide_conquer/divide_conquer.h"

#include <algorithm>
#include <cassert>

#include "control/stop.h"
#include "divide_conquer/free_rectangle.h"
#include "kernels/kernels.h"
#include "model/parity.h"
#include "series/binomial.h"
#include "series/short_names.h"

namespace pathcount {
namespace {

class counter {
 public:
  counter(const staircase& box, const series_kernels& k, const dc_tuning& t, dc_stats& stats)
      : box_(box),
        k_(k),
        t_(t),
        rows_(std::max(box.full_width() + 2, box.height() / 2 + 40)),
        stats_(stats) {}

  // The points of row y (columns 0 .. cols(y) - 1 counted from s1).
  i64 cols(i64 y) const { return box_.width(static_cast<std::int32_t>(y)); }

  // The top row of the piece (x0, yb, yt) into out[0, cols(yt) - x0). bottom:
  // row yb from column x0 on, nb values, zeros past them; src[y - yb - 1] = S_y,
  // or null for none. With `last_only`, only the last value of the top row is
  // wanted (the others are left undefined). Precondition: cols(yt) > x0.
  void piece(i64 x0, i64 yb, i64 yt, const u32* bottom, i64 nb, const u32* src, u32* out,
             bool last_only = false) {
    poll_stop();
    const i64 a = cols(yt) - x0;
    assert(a >= 1 && yt > yb);
    if (cols(yb + 1) <= x0) skip_rows_left_of(x0, yb, yt, bottom, nb, src);
    const i64 h = yt - yb;
    if (h < 2 || h * a <= t_.piece_leaf_area) {
      ++stats_.swept_pieces;
      sweep_piece(x0, yb, yt, bottom, nb, src, out);
      return;
    }
    if (cols(yb + 1) == cols(yt)) {  // one run: a free rectangle
      ++stats_.rectangle_pieces;
      rectangle_piece({a, h, is_odd(yb)}, bottom, nb, src, out);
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
  // above it, and the upper piece to the rectangle's right, fed by it.
  void split(i64 x0, i64 yb, i64 yt, i64 ym, const u32* bottom, i64 nb, const u32* src, u32* out,
             bool last_only) {
    const i64 low_a = cols(ym) - x0;
    std::vector<u32> low(sz(low_a));
    piece(x0, yb, ym, bottom, nb, src, low.data());
    const free_rectangle r{low_a, yt - ym, is_odd(ym)};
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
      out[low_a - 1] = right[sz(r.b - 1)];
      return;
    }
    const std::vector<u32> up = upper_sources(ym, r.b, low[sz(low_a - 1)], right.data());
    piece(x0 + low_a, ym, yt, nullptr, 0, up.data(), out + low_a, last_only);
  }

  // The upper piece's sources, rows ym + 1 .. ym + b: sideways from the
  // rectangle's right column, and diagonally from it (from the split corner,
  // whose value is `corner`, for its first row).
  static std::vector<u32> upper_sources(i64 ym, i64 b, u32 corner, const u32* right) {
    std::vector<u32> up(sz(b));
    for (i64 j = 1; j <= b; ++j) {
      const u32 below = j == 1 ? corner : right[j - 2];
      up[sz(j - 1)] = right[j - 1] + (is_odd(ym + j - 1) ? below : 0u);
    }
    return up;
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

  const staircase box_;
  const series_kernels& k_;
  dc_tuning t_;
  binomial_rows rows_;
  rectangle_spectra kept_;
  dc_stats& stats_;
};

}  // namespace

u32 count_divide_conquer(const staircase& box, const series_kernels& k, const dc_tuning& tuning,
                         dc_stats* stats) {
  const i64 w = box.full_width();
  if (box.e2 == box.s2) return 1;  // the start row is the target row, all first-coordinate steps
  dc_stats unused;
  counter c(box, k, tuning, stats ? *stats : unused);
  const std::vector<u32> start(sz(c.cols(box.s2)), 1u);
  std::vector<u32> top(sz(w));
  c.piece(0, box.s2, box.e2, start.data(), static_cast<i64>(start.size()), nullptr, top.data(),
          true);
  return top[sz(w - 1)];
}

}  // namespace pathcount
