// AVX2 row kernels: a one-row step with an in-register prefix sum, and a pass
// that carries several rows through the buffer at once as a skewed wavefront.
// Every function here runs only where avx2_supported() says so (see dispatch.cpp).
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>
#include <cassert>

#include "kernels/kernels.h"

#define PATHCOUNT_AVX2 __attribute__((target("avx2")))

namespace pathcount {
namespace {

// Lane i takes lane i-1 (lane 0 takes lane 7).
PATHCOUNT_AVX2 inline __m256i rotate_up(__m256i v) {
  return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6));
}

// The 8-wide blocks of a step over row[0, width): lane j of `d` is all ones where
// point j of a block takes the diagonal. `left` and `old_left` carry new[i-1] and
// old[i-1] in and out; returns where the blocks stopped. No alignment needed.
// Each block: x = old + d * old shifted one place, then a prefix sum of x in
// three shift-and-add steps; the carry from earlier blocks is added after, and
// grows by the block's total, which is found off the carry's dependency chain.
PATHCOUNT_AVX2 inline std::int64_t step_blocks(std::uint32_t* row, std::int64_t width, __m256i d,
                                               std::uint32_t& left, std::uint32_t& old_left) {
  const __m256i last = _mm256_set1_epi32(7);
  __m256i carry = _mm256_set1_epi32(static_cast<int>(left));  // new[i-1] in every lane
  __m256i prev_rot =
      _mm256_setr_epi32(static_cast<int>(old_left), 0, 0, 0, 0, 0, 0, 0);  // lane 0: old[i-1]
  std::int64_t i = 0;
  for (; i + 8 <= width; i += 8) {
    const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
    const __m256i rot = rotate_up(old);
    const __m256i old_left_v = _mm256_blend_epi32(rot, prev_rot, 1);
    prev_rot = rot;
    __m256i x = _mm256_add_epi32(old, _mm256_and_si256(old_left_v, d));
    x = _mm256_add_epi32(x, _mm256_slli_si256(x, 4));
    x = _mm256_add_epi32(x, _mm256_slli_si256(x, 8));
    const __m256i low_total = _mm256_shuffle_epi32(_mm256_permute2x128_si256(x, x, 0x08), 0xFF);
    x = _mm256_add_epi32(x, low_total);
    const __m256i total = _mm256_permutevar8x32_epi32(x, last);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), _mm256_add_epi32(x, carry));
    carry = _mm256_add_epi32(carry, total);
  }
  left = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(carry));
  old_left = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(prev_rot));
  return i;
}

// Preconditions: as row_step.
PATHCOUNT_AVX2 void step_avx2(std::uint32_t* row, std::int64_t width, bool diagonal) {
  std::uint32_t left = 0, old_left = 0;
  const std::int64_t i =
      step_blocks(row, width, _mm256_set1_epi32(diagonal ? -1 : 0), left, old_left);
  row_step_from(row, i, width, left, old_left, diagonal);
}

// One column step: column_step_from over c[0, n) with new[-1] = 0 and old[-1] =
// old_below. Preconditions: 0 <= n. Blocks start at even points, so the
// diagonal's pattern is the same in every block.
PATHCOUNT_AVX2 void column_avx2(std::uint32_t* c, std::int64_t n, std::uint32_t old_below,
                                bool first_diagonal) {
  const __m256i d = first_diagonal ? _mm256_setr_epi32(-1, 0, -1, 0, -1, 0, -1, 0)
                                   : _mm256_setr_epi32(0, -1, 0, -1, 0, -1, 0, -1);
  std::uint32_t below = 0;
  const std::int64_t t = step_blocks(c, n, d, below, old_below);
  column_step_from(c, t, n, below, old_below, first_diagonal);
}

// The wavefront: lane j of block b holds row r = 8b + j of the pass at position
// t - r after step t. Its inputs, the row below at t - r and t - r - 1, are the
// lane below after steps t-1 and t-2, so one lane rotation per block and step
// feeds every row at once; blocks are independent chains within a step.
template <int Blocks>
struct wave {
  static constexpr int rows = 8 * Blocks;
  __m256i v[Blocks];  // current values
  __m256i s[Blocks];  // the row below, one place back: old[i] of each lane
  __m256i d;          // all ones in the lanes whose row below is odd

  // One step. `in` holds old[t] of the pass's first row in lane 0.
  template <bool Masked>
  PATHCOUNT_AVX2 inline void step(__m256i in, const __m256i* limit, __m256i t) {
    __m256i feed = in;
    for (int b = 0; b < Blocks; ++b) {
      const __m256i rot = rotate_up(v[b]);
      const __m256i below = _mm256_blend_epi32(rot, feed, 1);
      feed = rot;
      __m256i x = _mm256_add_epi32(_mm256_add_epi32(v[b], _mm256_and_si256(s[b], d)), below);
      if constexpr (Masked) x = _mm256_and_si256(x, _mm256_cmpgt_epi32(limit[b], t));
      v[b] = x;
      s[b] = below;
    }
  }

  PATHCOUNT_AVX2 inline std::uint32_t top() const {
    return static_cast<std::uint32_t>(_mm256_extract_epi32(v[Blocks - 1], 7));
  }
};

// Per-lane limit w[r] + r - base, so that lane r is inside its row at step t
// exactly when t - base < limit. Clamped where it cannot matter.
template <int Blocks>
PATHCOUNT_AVX2 inline void lane_limits(__m256i* limit, const std::int64_t* widths,
                                       std::int64_t base) {
  for (int b = 0; b < Blocks; ++b) {
    alignas(32) std::int32_t l[8];
    for (int j = 0; j < 8; ++j) {
      const std::int64_t r = 8 * b + j;
      l[j] = static_cast<std::int32_t>(
          std::clamp<std::int64_t>(widths[r] + r - base, -1, max_spread + 64));
    }
    limit[b] = _mm256_load_si256(reinterpret_cast<const __m256i*>(l));
  }
}

// Preconditions: see kernel_set::pass; pass_rows = 8 * Blocks.
// Steps before the first row ends need no mask; steps from there to the last
// row's end zero each lane past its row's width.
// With Turned, the rows are the turned box's: row r = 8b + j of the pass is at
// point t - r at step t and takes the diagonal there when (t - r even) ==
// `diagonal`, so the lanes that take it are the even or the odd ones, flipping
// every step.
template <int Blocks, bool Turned = false>
PATHCOUNT_AVX2 void pass_avx2(std::uint32_t* row, const std::int64_t* widths, bool diagonal) {
  constexpr int rows = wave<Blocks>::rows;
  wave<Blocks> w;
  for (int b = 0; b < Blocks; ++b) w.v[b] = w.s[b] = _mm256_setzero_si256();
  // Row r of the pass has the diagonal when row r-1 is odd: even r when the row
  // before the pass is odd.
  const __m256i even = _mm256_setr_epi32(-1, 0, -1, 0, -1, 0, -1, 0);
  const __m256i odd = _mm256_setr_epi32(0, -1, 0, -1, 0, -1, 0, -1);
  w.d = diagonal ? even : odd;
  const int flip = diagonal ? 0 : 1;

  const std::int64_t first_end = widths[0];
  const std::int64_t end = widths[rows - 1] + rows - 1;  // one past the last step
  __m256i limit[Blocks];

  // Steps 0 .. rows-2: the top row has no point yet to write.
  lane_limits<Blocks>(limit, widths, 0);
  std::int64_t t = 0;
  for (; t < rows - 1; ++t) {
    if constexpr (Turned) w.d = ((t + flip) & 1) == 0 ? even : odd;
    w.template step<true>(_mm256_set1_epi32(static_cast<int>(row[t])), limit,
                          _mm256_set1_epi32(static_cast<int>(t)));
  }
  for (; t < first_end; ++t) {
    if constexpr (Turned) w.d = ((t + flip) & 1) == 0 ? even : odd;
    w.template step<false>(_mm256_set1_epi32(static_cast<int>(row[t])), limit, limit[0]);
    row[t - (rows - 1)] = w.top();
  }
  lane_limits<Blocks>(limit, widths, first_end);
  for (; t < end; ++t) {
    if constexpr (Turned) w.d = ((t + flip) & 1) == 0 ? even : odd;
    w.template step<true>(_mm256_set1_epi32(static_cast<int>(row[t])), limit,
                          _mm256_set1_epi32(static_cast<int>(t - first_end)));
    row[t - (rows - 1)] = w.top();
  }
}

// pass_rows column steps over c[0, n), see kernel_set::column_pass. Column r = 8b + j of the pass
// is at point t - r at step t and takes the diagonal there when (t - r even) == first_diagonal; r
// and j have the same parity, so the lanes that take it are the even or the odd ones, flipping
// every step. Nothing past c[n) is read.
template <int Blocks>
PATHCOUNT_AVX2 void column_wave(std::uint32_t* c, std::int64_t n, bool first_diagonal) {
  constexpr int rows = wave<Blocks>::rows;
  if (n == 0) return;
  wave<Blocks> w;
  for (int b = 0; b < Blocks; ++b) w.v[b] = w.s[b] = _mm256_setzero_si256();
  const __m256i even = _mm256_setr_epi32(-1, 0, -1, 0, -1, 0, -1, 0);
  const __m256i odd = _mm256_setr_epi32(0, -1, 0, -1, 0, -1, 0, -1);
  // At step t the even lanes take the diagonal when t + flip is even.
  const int flip = first_diagonal ? 0 : 1;
  std::int64_t widths[rows];
  std::fill_n(widths, rows, n);
  __m256i limit[Blocks];
  lane_limits<Blocks>(limit, widths, 0);
  std::int64_t t = 0;
  for (; t < rows - 1; ++t) {
    w.d = ((t + flip) & 1) == 0 ? even : odd;
    const int in = t < n ? static_cast<int>(c[t]) : 0;
    w.template step<true>(_mm256_set1_epi32(in), limit, _mm256_set1_epi32(static_cast<int>(t)));
  }
  if (t < n && ((t + flip) & 1) != 0) {
    w.d = odd;
    w.template step<false>(_mm256_set1_epi32(static_cast<int>(c[t])), limit, limit[0]);
    c[t - (rows - 1)] = w.top();
    ++t;
  }
  for (; t + 2 <= n; t += 2) {
    w.d = even;
    w.template step<false>(_mm256_set1_epi32(static_cast<int>(c[t])), limit, limit[0]);
    c[t - (rows - 1)] = w.top();
    w.d = odd;
    w.template step<false>(_mm256_set1_epi32(static_cast<int>(c[t + 1])), limit, limit[0]);
    c[t + 1 - (rows - 1)] = w.top();
  }
  lane_limits<Blocks>(limit, widths, n);
  for (const std::int64_t end = n + rows - 1; t < end; ++t) {
    w.d = ((t + flip) & 1) == 0 ? even : odd;
    const int in = t < n ? static_cast<int>(c[t]) : 0;
    w.template step<true>(_mm256_set1_epi32(in), limit, _mm256_set1_epi32(static_cast<int>(t - n)));
    c[t - (rows - 1)] = w.top();
  }
}

// Preconditions: see kernel_set::column_pass. 32 columns a pass, then 16 and 8
// for what is left, then one at a time.
PATHCOUNT_AVX2 void column_pass_avx2(std::uint32_t* c, std::int64_t n, std::int64_t columns,
                                     bool first_diagonal) {
  assert(n >= 0 && columns >= 0);
  for (; columns >= wave<4>::rows; columns -= wave<4>::rows) column_wave<4>(c, n, first_diagonal);
  if (columns >= wave<2>::rows) {
    column_wave<2>(c, n, first_diagonal);
    columns -= wave<2>::rows;
  }
  if (columns >= wave<1>::rows) {
    column_wave<1>(c, n, first_diagonal);
    columns -= wave<1>::rows;
  }
  for (; columns > 0; --columns) column_avx2(c, n, 0, first_diagonal);
}

bool avx2_supported() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

}  // namespace

static_assert(wave<4>::rows <= max_pass_rows);
const kernel_set avx2_kernels = {
    .name = "avx2",
    .supported = avx2_supported,
    .pass_rows = wave<4>::rows,
    .step = step_avx2,
    .pass = pass_avx2<4>,
    .shorter = {},
    .column_pass = column_pass_avx2,
    .turned_pass = pass_avx2<4, true>,
    .series = &avx2_series,
    .tuning = tuning::avx2,
};

}  // namespace pathcount

#endif
