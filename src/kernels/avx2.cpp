// AVX2 row kernels: a one-row step with an in-register prefix sum, and passes
// that carry several rows (or columns) through the buffer at once as a skewed
// wavefront.
// Every function here runs only where avx2_supported() says so (see dispatch.cpp).
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <utility>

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

// One column step: column_step_from over c[0, n) with new[-1] = old[-1] = 0.
// Preconditions: 0 <= n. Blocks start at even points, so the
// diagonal's pattern is the same in every block.
PATHCOUNT_AVX2 void column_avx2(std::uint32_t* c, std::int64_t n, bool first_diagonal) {
  const __m256i d = first_diagonal ? _mm256_setr_epi32(-1, 0, -1, 0, -1, 0, -1, 0)
                                   : _mm256_setr_epi32(0, -1, 0, -1, 0, -1, 0, -1);
  std::uint32_t below = 0, old_below = 0;
  const std::int64_t t = step_blocks(c, n, d, below, old_below);
  column_step_from(c, t, n, below, old_below, first_diagonal);
}

// The wavefront: lane j of block b holds row r = b + Blocks * (7 - j) of the
// pass, at position t - r after step t. Its inputs, the row below at t - r and
// t - r - 1, are the row below's values after steps t-1 and t-2. The row below
// is the same lane of the block before, so only block 0 needs a lane rotation
// (of the last block down one lane, the pass's input coming into lane 7): one
// cross-half permute that brings the input in with it and one byte alignment a
// step, no blend. The top row sits in lane 0 of the last block, so its point
// goes to the buffer with one scalar store. With an even number
// of blocks a block's rows all have the same parity, so whole blocks take the
// diagonal or not. The wave is the same for the turned box's rows and for column
// steps, where the diagonal alternates along the buffer.
// Used < 8 * Blocks: the wave carries rows 0 .. Used - 1 only; the lanes above
// compute rows that are never written, and the top row's point is taken from
// its lane.
template <int Blocks, int Used = 8 * Blocks>
struct wave {
  static_assert(0 < Used && Used <= 8 * Blocks);
  static constexpr int rows = Used;  // rows carried; the top one is written
  static constexpr int top_block = (Used - 1) % Blocks, top_lane = 7 - (Used - 1) / Blocks;
  __m256i v[Blocks];  // current values
  __m256i s[Blocks];  // the row below, one place back: old[i] of each lane

  // Row of lane j in block b.
  static constexpr int row_of(int b, int j) { return b + Blocks * (7 - j); }

  // Lanes j of block b whose row takes the diagonal, given that row r takes it
  // when r + phase is even: bit j set.
  static constexpr int diagonal_lanes(int b, int phase) {
    int m = 0;
    for (int j = 0; j < 8; ++j)
      if (((row_of(b, j) + phase) & 1) == 0) m |= 1 << j;
    return m;
  }

  // One step of block B; `below` is the row below after the previous step.
  // Masked: zero the lanes past their row's end.
  template <int B, int Phase, bool Masked>
  PATHCOUNT_AVX2 inline void block(__m256i below, const __m256i* limit, __m256i t) {
    constexpr int d = diagonal_lanes(B, Phase);
    __m256i x = below;
    if constexpr (d == 0xFF) {
      x = _mm256_add_epi32(x, s[B]);
    } else if constexpr (d != 0) {
      const __m256i lanes =
          _mm256_setr_epi32(-(d & 1), -((d >> 1) & 1), -((d >> 2) & 1), -((d >> 3) & 1),
                            -((d >> 4) & 1), -((d >> 5) & 1), -((d >> 6) & 1), -((d >> 7) & 1));
      x = _mm256_add_epi32(x, _mm256_and_si256(s[B], lanes));
    }
    x = _mm256_add_epi32(v[B], x);
    if constexpr (Masked) x = _mm256_andnot_si256(_mm256_cmpgt_epi32(t, limit[B]), x);
    v[B] = x;
    s[B] = below;
  }

  // Blocks from the last down, so each still sees the block before as it was.
  template <int Phase, bool Masked, std::size_t... I>
  PATHCOUNT_AVX2 inline void blocks(__m256i feed, const __m256i* limit, __m256i t,
                                    std::index_sequence<I...>) {
    (block<Blocks - 1 - int(I), Phase, Masked>(
         Blocks - 1 - int(I) == 0 ? feed : v[std::max(0, Blocks - 2 - int(I))], limit, t),
     ...);
  }

  // The top row's point, in lane top_lane of block top_block.
  PATHCOUNT_AVX2 static inline std::uint32_t top_of(__m256i x) {
    if constexpr (top_lane == 0) return static_cast<std::uint32_t>(_mm256_cvtsi256_si32(x));
    const __m128i half = top_lane < 4 ? _mm256_castsi256_si128(x) : _mm256_extracti128_si256(x, 1);
    return static_cast<std::uint32_t>(_mm_extract_epi32(half, top_lane % 4));
  }

  // One step, `in` the old[t] of the pass's first row; returns the top row's
  // point of the step before.
  template <int Phase, bool Masked>
  PATHCOUNT_AVX2 inline std::uint32_t step(std::uint32_t in, const __m256i* limit, __m256i t) {
    // feed = last's lanes 1..7, then `in`: the byte alignment of last over
    // (last's high half, in), whose lane 4 only is read of the second half.
    const __m256i last = v[Blocks - 1];
    const __m256i input = _mm256_castsi128_si256(_mm_cvtsi32_si128(static_cast<int>(in)));
    const __m256i feed = _mm256_alignr_epi8(_mm256_permute2x128_si256(last, input, 0x21), last, 4);
    const std::uint32_t prev = top_of(v[top_block]);
    blocks<Phase, Masked>(feed, limit, t, std::make_index_sequence<Blocks>{});
    return prev;
  }

  PATHCOUNT_AVX2 inline std::uint32_t top() const { return top_of(v[top_block]); }
};

// Per-lane limit w[r] + r - base - 1, so that lane r is past its row at step t
// exactly when t - base > limit. Clamped where it cannot matter; the lanes above
// the rows used take the top row's width.
template <int Blocks, int Used>
PATHCOUNT_AVX2 inline void lane_limits(__m256i* limit, const std::int64_t* widths,
                                       std::int64_t base) {
  for (int b = 0; b < Blocks; ++b) {
    alignas(32) std::int32_t l[8];
    for (int j = 0; j < 8; ++j) {
      const std::int64_t r = wave<Blocks, Used>::row_of(b, j);
      const std::int64_t w = widths[std::min<std::int64_t>(r, Used - 1)];
      l[j] = static_cast<std::int32_t>(
          std::clamp<std::int64_t>(w + r - base - 1, -2, max_spread + 8 * Blocks));
    }
    limit[b] = _mm256_load_si256(reinterpret_cast<const __m256i*>(l));
  }
}

// One step t of a wave, in which row r takes the diagonal when r + Phase is
// even. Read: the input at t is buf[t], else zero. Write: the top row's point
// of step t - 1, t - rows, goes to the buffer.
template <int Phase, bool Masked, bool Read, bool Write, int Blocks, int Used>
PATHCOUNT_AVX2 inline void one_step(wave<Blocks, Used>& w, std::uint32_t* buf, std::int64_t t,
                                    const __m256i* limit, std::int64_t base) {
  const std::uint32_t in = Read ? buf[t] : 0u;
  const std::uint32_t prev =
      w.template step<Phase, Masked>(in, limit, _mm256_set1_epi32(static_cast<int>(t - base)));
  if constexpr (Write) buf[t - Used] = prev;
}

// Steps [t, end) of a wave, the phase (t + flip) & 1: constant for rows
// (Alternate false, phase = flip), alternating from step to step for columns.
// Two steps a round: the registers' roles come back every second step. The
// wave is copied in and out so that the loop works on a local whose address is
// never taken: GCC then keeps it in registers rather than spilling part of it
// to the stack every step (measured: 31 against 23 points per ns at 48 rows).
template <bool Masked, bool Read, bool Write, bool Alternate, int Blocks, int Used>
PATHCOUNT_AVX2 inline void run(wave<Blocks, Used>& state, std::uint32_t* buf, std::int64_t t,
                               std::int64_t end, int flip, const __m256i* limit,
                               std::int64_t base) {
  wave<Blocks, Used> w = state;
  if constexpr (!Alternate) {
    if (flip == 0) {
      for (; t + 2 <= end; t += 2) {
        one_step<0, Masked, Read, Write>(w, buf, t, limit, base);
        one_step<0, Masked, Read, Write>(w, buf, t + 1, limit, base);
      }
      if (t < end) one_step<0, Masked, Read, Write>(w, buf, t, limit, base);
    } else {
      for (; t + 2 <= end; t += 2) {
        one_step<1, Masked, Read, Write>(w, buf, t, limit, base);
        one_step<1, Masked, Read, Write>(w, buf, t + 1, limit, base);
      }
      if (t < end) one_step<1, Masked, Read, Write>(w, buf, t, limit, base);
    }
  } else {
    if (t < end && ((t + flip) & 1) != 0)
      one_step<1, Masked, Read, Write>(w, buf, t++, limit, base);
    for (; t + 2 <= end; t += 2) {
      one_step<0, Masked, Read, Write>(w, buf, t, limit, base);
      one_step<1, Masked, Read, Write>(w, buf, t + 1, limit, base);
    }
    if (t < end) one_step<0, Masked, Read, Write>(w, buf, t, limit, base);
  }
  state = w;
}

// The stretches of a pass over widths[0, rows): steps before the top row has a
// point (masked only when narrow rows end there; negative positions stay zero
// by themselves), steps before the first row ends (no mask), and steps to the
// last row's end (masked, nothing read: the previous row is zero there). Each
// step writes the top row's point of the step before, the last one after the
// steps. Columns: the diagonal alternates along the buffer, and nothing from
// widths[0] on is read.
template <int Blocks, bool Columns, int Used = 8 * Blocks>
PATHCOUNT_AVX2 inline void wave_pass(std::uint32_t* buf, const std::int64_t* widths, int flip) {
  constexpr int rows = Used;
  wave<Blocks, Used> w;
  for (int b = 0; b < Blocks; ++b) w.v[b] = w.s[b] = _mm256_setzero_si256();
  const std::int64_t first_end = widths[0];
  const std::int64_t end = widths[rows - 1] + rows - 1;  // one past the last step
  __m256i limit[Blocks];
  if (first_end >= rows) {
    run<false, true, false, Columns>(w, buf, 0, rows, flip, limit, 0);
    run<false, true, true, Columns>(w, buf, rows, first_end, flip, limit, 0);
  } else {
    lane_limits<Blocks, Used>(limit, widths, 0);
    run<true, true, false, Columns>(w, buf, 0, first_end, flip, limit, 0);
    run<true, false, false, Columns>(w, buf, first_end, rows, flip, limit, 0);
  }
  lane_limits<Blocks, Used>(limit, widths, first_end);
  const std::int64_t t = std::max<std::int64_t>(rows, first_end);
  run<true, false, true, Columns>(w, buf, t, end, flip, limit, first_end);
  buf[end - rows] = w.top();
}

// Preconditions: see kernel_set::pass; pass_rows = 8 * Blocks. Row r of the
// pass has the diagonal when row r-1 is odd: even r when the row before is odd.
template <int Blocks, int Used = 8 * Blocks>
PATHCOUNT_AVX2 void pass_avx2(std::uint32_t* row, const std::int64_t* widths, bool diagonal) {
  wave_pass<Blocks, false, Used>(row, widths, diagonal ? 0 : 1);
}

// The turned box's rows, widths as for a pass: row r of the pass is at point
// t - r at step t and takes the diagonal there when (t - r even) ==
// first_diagonal, i.e. when r + (t + flip) is even.
template <int Blocks>
PATHCOUNT_AVX2 void turned_pass_avx2(std::uint32_t* row, const std::int64_t* widths,
                                     bool first_diagonal) {
  wave_pass<Blocks, true>(row, widths, first_diagonal ? 0 : 1);
}

// pass_rows column steps over c[0, n), see kernel_set::column_pass: the turned
// pass over rows all n wide, which reads and writes only c[0, n).
template <int Blocks, int Used = 8 * Blocks>
PATHCOUNT_AVX2 void column_wave(std::uint32_t* c, std::int64_t n, bool first_diagonal) {
  if (n == 0) return;
  std::int64_t widths[Used];
  std::fill_n(widths, Used, n);
  wave_pass<Blocks, true, Used>(c, widths, first_diagonal ? 0 : 1);
}

// Preconditions: see kernel_set::column_pass. Full waves, then the shorter ones
// for what is left (as the shorter row passes), then one column at a time.
PATHCOUNT_AVX2 void column_pass_avx2(std::uint32_t* c, std::int64_t n, std::int64_t columns,
                                     bool first_diagonal) {
  assert(n >= 0 && columns >= 0);
  if (n == 0) return;
  for (; columns >= wave<6>::rows; columns -= wave<6>::rows) column_wave<6>(c, n, first_diagonal);
  if (columns >= wave<4>::rows) {
    column_wave<4>(c, n, first_diagonal);
    columns -= wave<4>::rows;
  }
  if (columns >= 16) {
    column_wave<4, 16>(c, n, first_diagonal);
    columns -= 16;
  }
  if (columns >= 8) {
    column_wave<4, 8>(c, n, first_diagonal);
    columns -= 8;
  }
  for (; columns > 0; --columns) column_avx2(c, n, first_diagonal);
}

bool avx2_supported() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

}  // namespace

// Six blocks (48 rows) measured best of 4, 6, 8, 10 and 12 on Zen 3, for rows
// and turned rows alike (from eight on, GCC spills the wave). The shorter passes
// carry what is left of a sweep: 32 rows in four blocks, and 16 and 8 in four
// blocks too, part used (on Zen 3 at width 30,000: 10.4 points per ns against
// 8.2 for two full blocks, and 5.6 against 2.5 for one block and 3.3 for single
// steps).
static_assert(wave<6>::rows <= max_pass_rows);
const kernel_set avx2_kernels = {
    .name = "avx2",
    .supported = avx2_supported,
    .pass_rows = wave<6>::rows,
    .step = step_avx2,
    .pass = pass_avx2<6>,
    .shorter = {{32, pass_avx2<4>}, {16, pass_avx2<4, 16>}, {8, pass_avx2<4, 8>}},
    .column_pass = column_pass_avx2,
    .turned_pass = turned_pass_avx2<6>,
    .series = &avx2_series,
    .tuning = tuning::avx2,
};

}  // namespace pathcount

#endif
