// AVX-512 row kernels: a one-row step with an in-register prefix sum, and passes
// that carry several rows (or columns) through the buffer at once as a skewed
// wavefront. Every function here runs only where the CPU has AVX-512 F (see
// avx512_supported).
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <utility>

#include "kernels/kernels.h"
#include "kernels/tuning.h"

#define PATHCOUNT_AVX512 __attribute__((target("avx512f")))

namespace pathcount {
namespace {

// GCC 12 warns about the undefined source operand of the unmasked forms of some
// shuffles; the all-ones masked forms with a zero source are the same instruction.

// Lanes K.. of the pair (lo, hi) read as 32 lanes, lo first: lane i takes
// lo[i + K] below 16 - K and hi[i + K - 16] from there.
template <int K>
PATHCOUNT_AVX512 inline __m512i align(__m512i hi, __m512i lo) {
  return _mm512_maskz_alignr_epi32(0xFFFF, hi, lo, K);
}

// Lane i takes lane i - k of v, lanes below k take zero.
template <int K>
PATHCOUNT_AVX512 inline __m512i shift_up(__m512i v) {
  return align<16 - K>(v, _mm512_setzero_si512());
}

PATHCOUNT_AVX512 inline std::uint32_t lane0(__m512i v) {
  return static_cast<std::uint32_t>(_mm512_cvtsi512_si32(v));
}

PATHCOUNT_AVX512 inline std::uint32_t lane15(__m512i v) {
  return static_cast<std::uint32_t>(
      _mm_extract_epi32(_mm512_maskz_extracti32x4_epi32(0xF, v, 3), 3));
}

// The 16-wide blocks of a step over row[0, width): bit j of `d` is set where
// point j of a block takes the diagonal. `left` and `old_left` carry new[i-1] and
// old[i-1] in and out; returns where the blocks stopped. No alignment needed.
// Each block: x = old + d * old shifted one place, then a prefix sum of x in four
// shift-and-add steps; the carry from earlier blocks is added after, and grows by
// the block's total, which is found off the carry's dependency chain.
PATHCOUNT_AVX512 inline std::int64_t step_blocks(std::uint32_t* row, std::int64_t width,
                                                 __mmask16 d, std::uint32_t& left,
                                                 std::uint32_t& old_left) {
  const __m512i last = _mm512_set1_epi32(15);
  __m512i carry = _mm512_set1_epi32(static_cast<int>(left));  // new[i-1] in every lane
  __m512i prev = _mm512_maskz_set1_epi32(0x8000, static_cast<int>(old_left));  // lane 15
  std::int64_t i = 0;
  for (; i + 16 <= width; i += 16) {
    const __m512i old = _mm512_loadu_si512(row + i);
    const __m512i old_left_v = align<15>(old, prev);  // lane j: old[j-1]
    prev = old;
    __m512i x = _mm512_mask_add_epi32(old, d, old, old_left_v);
    x = _mm512_add_epi32(x, shift_up<1>(x));
    x = _mm512_add_epi32(x, shift_up<2>(x));
    x = _mm512_add_epi32(x, shift_up<4>(x));
    x = _mm512_add_epi32(x, shift_up<8>(x));
    const __m512i total = _mm512_maskz_permutexvar_epi32(0xFFFF, last, x);
    _mm512_storeu_si512(row + i, _mm512_add_epi32(x, carry));
    carry = _mm512_add_epi32(carry, total);
  }
  left = lane0(carry);
  old_left = lane15(prev);
  return i;
}

// Preconditions: as row_step.
PATHCOUNT_AVX512 void step_avx512(std::uint32_t* row, std::int64_t width, bool diagonal) {
  std::uint32_t left = 0, old_left = 0;
  const std::int64_t i = step_blocks(row, width, diagonal ? 0xFFFF : 0, left, old_left);
  row_step_from(row, i, width, left, old_left, diagonal);
}

// One column step: column_step_from over c[0, n) with new[-1] = old[-1] = 0.
// Preconditions: 0 <= n. Blocks start at even points, so the
// diagonal's pattern is the same in every block.
PATHCOUNT_AVX512 void column_avx512(std::uint32_t* c, std::int64_t n, bool first_diagonal) {
  std::uint32_t below = 0, old_below = 0;
  const std::int64_t t = step_blocks(c, n, first_diagonal ? 0x5555 : 0xAAAA, below, old_below);
  column_step_from(c, t, n, below, old_below, first_diagonal);
}

// Lanes j of block b where row b + Blocks * j takes the diagonal, given that row
// r takes it when r + phase is even.
template <int Blocks>
constexpr __mmask16 diagonal_lanes(int b, int phase) {
  unsigned m = 0;
  for (int j = 0; j < 16; ++j)
    if (((b + Blocks * j + phase) & 1) == 0) m |= 1u << j;
  return static_cast<__mmask16>(m);
}

// The wavefront: lane j of block b holds row r = b + Blocks * j of the pass, at
// position t - r after step t. Its inputs, the row below at t - r and t - r - 1,
// are the row below's values after steps t-1 and t-2. The row below is the same
// lane of the block before, so only block 0 needs a lane rotation (of the last
// block, with the pass's input coming into lane 0): one shuffle per step. With an
// even number of blocks, a block's rows all have the same parity, so whole blocks
// take the diagonal or not and the diagonal costs one add for half the blocks.
// Partial (one block only): the pass carries `used` < 16 rows, the lanes above
// compute rows that are never written.
template <int Blocks, bool Partial = false>
struct wave {
  static_assert(!Partial || Blocks == 1);
  static constexpr int rows = 16 * Blocks;
  __m512i v[Blocks];  // current values
  __m512i s[Blocks];  // the row below, one place back: old[i] of each lane
  int used = rows;    // rows carried; the top one is written
  __m512i pick{};     // Partial: used - 1 in every lane

  // One step of block b; `below` is the row below after the previous step.
  template <int B, int Phase, bool Masked>
  PATHCOUNT_AVX512 inline void block(__m512i below, const __m512i* limit, __m512i t) {
    constexpr __mmask16 d = diagonal_lanes<Blocks>(B, Phase);
    __m512i x = v[B];
    if constexpr (d == 0xFFFF) {
      x = _mm512_add_epi32(x, s[B]);
    } else if constexpr (d != 0) {
      x = _mm512_mask_add_epi32(x, d, x, s[B]);
    }
    if constexpr (Masked) {
      x = _mm512_maskz_add_epi32(_mm512_cmpgt_epi32_mask(limit[B], t), x, below);
    } else {
      x = _mm512_add_epi32(x, below);
    }
    v[B] = x;
    s[B] = below;
  }

  // Blocks from the last down, so each still sees the block before as it was.
  template <int Phase, bool Masked, std::size_t... I>
  PATHCOUNT_AVX512 inline void blocks(__m512i feed, const __m512i* limit, __m512i t,
                                      std::index_sequence<I...>) {
    (block<Blocks - 1 - int(I), Phase, Masked>(
         Blocks - 1 - int(I) == 0 ? feed : v[std::max(0, Blocks - 2 - int(I))], limit, t),
     ...);
  }

  // One step. Lane 15 of `in` holds old[t] of the pass's first row.
  template <int Phase, bool Masked>
  PATHCOUNT_AVX512 inline void step(__m512i in, const __m512i* limit, __m512i t) {
    const __m512i feed = align<15>(v[Blocks - 1], in);
    blocks<Phase, Masked>(feed, limit, t, std::make_index_sequence<Blocks>{});
  }

  PATHCOUNT_AVX512 inline std::uint32_t top() const {
    if constexpr (Partial) {
      return lane0(_mm512_maskz_permutexvar_epi32(0xFFFF, pick, v[0]));
    } else {
      return lane15(v[Blocks - 1]);
    }
  }
};

// Per-lane limit w[r] + r - base, so that lane r is inside its row at step t
// exactly when t - base < limit. Clamped where it cannot matter.
template <int Blocks>
PATHCOUNT_AVX512 inline void lane_limits(__m512i* limit, const std::int64_t* widths,
                                         std::int64_t base) {
  for (int b = 0; b < Blocks; ++b) {
    alignas(64) std::int32_t l[16];
    for (int j = 0; j < 16; ++j) {
      const std::int64_t r = b + Blocks * j;
      l[j] = static_cast<std::int32_t>(
          std::clamp<std::int64_t>(widths[r] + r - base, -1, max_spread + wave<Blocks>::rows));
    }
    limit[b] = _mm512_load_si512(l);
  }
}

// One step t of a wave, in which row r takes the diagonal when r + Phase is
// even. Read: the input at t is buf[t], else zero. Write: the top row's point
// t - (rows - 1) goes to the buffer.
template <int Phase, bool Masked, bool Read, bool Write, int Blocks, bool Partial>
PATHCOUNT_AVX512 inline void one_step(wave<Blocks, Partial>& w, std::uint32_t* buf, std::int64_t t,
                                      const __m512i* limit, std::int64_t base) {
  const __m512i in = Read ? _mm512_set1_epi32(static_cast<int>(buf[t])) : _mm512_setzero_si512();
  w.template step<Phase, Masked>(in, limit, _mm512_set1_epi32(static_cast<int>(t - base)));
  if constexpr (Write) buf[t - (w.used - 1)] = w.top();
}

// Steps [t, end) of a wave, the phase (t + flip) & 1: constant for rows
// (Alternate false, phase = flip), alternating from step to step for columns.
template <bool Masked, bool Read, bool Write, bool Alternate, int Blocks, bool Partial>
PATHCOUNT_AVX512 inline void run(wave<Blocks, Partial>& w, std::uint32_t* buf, std::int64_t t,
                                 std::int64_t end, int flip, const __m512i* limit,
                                 std::int64_t base) {
  if constexpr (!Alternate) {
    // Two steps a round: the registers' roles come back every second step, which
    // saves the compiler most of its register copies.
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
}

// The three stretches of a pass over widths[0, rows): steps before the top row
// has a point (masked: narrow rows may end there), steps before the first row
// ends (no mask), and steps to the last row's end (masked). `columns`: the
// diagonal alternates along the buffer and nothing past widths[0] is read.
// Partial: only the first `used` rows (widths[used, 16) equal to widths[used-1]).
template <int Blocks, bool Columns, bool Partial = false>
PATHCOUNT_AVX512 inline void wave_pass(std::uint32_t* buf, const std::int64_t* widths, int flip,
                                       int used = 16 * Blocks) {
  wave<Blocks, Partial> w;
  const int rows = Partial ? used : wave<Blocks>::rows;  // rows written
  w.used = rows;
  if constexpr (Partial) w.pick = _mm512_set1_epi32(used - 1);
  for (int b = 0; b < Blocks; ++b) w.v[b] = w.s[b] = _mm512_setzero_si512();
  const std::int64_t first_end = widths[0];
  const std::int64_t end = widths[rows - 1] + rows - 1;  // one past the last step
  __m512i limit[Blocks];
  lane_limits<Blocks>(limit, widths, 0);
  const std::int64_t head = std::min<std::int64_t>(rows - 1, Columns ? first_end : rows - 1);
  run<true, true, false, Columns>(w, buf, 0, head, flip, limit, 0);
  run<true, false, false, Columns>(w, buf, head, rows - 1, flip, limit, 0);
  run<false, true, true, Columns>(w, buf, rows - 1, first_end, flip, limit, 0);
  lane_limits<Blocks>(limit, widths, first_end);
  const std::int64_t t = std::max<std::int64_t>(rows - 1, first_end);
  run<true, !Columns, true, Columns>(w, buf, t, end, flip, limit, first_end);
}

// Preconditions: see kernel_set::pass; pass_rows = 16 * Blocks. Row r of the
// pass has the diagonal when row r-1 is odd: even r when the row before is odd.
template <int Blocks>
PATHCOUNT_AVX512 void pass_avx512(std::uint32_t* row, const std::int64_t* widths, bool diagonal) {
  wave_pass<Blocks, false>(row, widths, diagonal ? 0 : 1);
}

// The turned box's rows, widths as for a pass: column mode with its own widths.
template <int Blocks>
PATHCOUNT_AVX512 void turned_pass_avx512(std::uint32_t* row, const std::int64_t* widths,
                                         bool first_diagonal) {
  wave_pass<Blocks, true>(row, widths, first_diagonal ? 0 : 1);
}

// pass_rows column steps over c[0, n). Column r of the pass is at point t - r at
// step t, and takes the diagonal there when (t - r even) == first_diagonal, i.e.
// when r + (t + flip) is even.
template <int Blocks>
PATHCOUNT_AVX512 void column_wave(std::uint32_t* c, std::int64_t n, bool first_diagonal) {
  std::int64_t widths[wave<Blocks>::rows];
  std::fill_n(widths, wave<Blocks>::rows, n);
  wave_pass<Blocks, true>(c, widths, first_diagonal ? 0 : 1);
}

// Fewer than 16 column steps over c[0, n) in one wave of 16 lanes.
PATHCOUNT_AVX512 void column_wave_partial(std::uint32_t* c, std::int64_t n, int used,
                                          bool first_diagonal) {
  std::int64_t widths[16];
  std::fill_n(widths, 16, n);
  wave_pass<1, true, true>(c, widths, first_diagonal ? 0 : 1, used);
}

// Preconditions: see kernel_set::column_pass. 128 columns a pass, then 64, 32
// and 16 for what is left, then a wave of 16 lanes that carries fewer columns
// (from tuning::avx512_partial_wave_columns on), or single column steps.
PATHCOUNT_AVX512 void column_pass_avx512(std::uint32_t* c, std::int64_t n, std::int64_t columns,
                                         bool first_diagonal) {
  assert(n >= 0 && columns >= 0);
  if (n == 0) return;
  for (; columns >= wave<8>::rows; columns -= wave<8>::rows) column_wave<8>(c, n, first_diagonal);
  if (columns >= wave<4>::rows) {
    column_wave<4>(c, n, first_diagonal);
    columns -= wave<4>::rows;
  }
  if (columns >= wave<2>::rows) {
    column_wave<2>(c, n, first_diagonal);
    columns -= wave<2>::rows;
  }
  if (columns >= wave<1>::rows) {
    column_wave<1>(c, n, first_diagonal);
    columns -= wave<1>::rows;
  }
  if (columns >= tuning::avx512_partial_wave_columns) {
    column_wave_partial(c, n, static_cast<int>(columns), first_diagonal);
    return;
  }
  for (; columns > 0; --columns) column_avx512(c, n, first_diagonal);
}

// The row kernels need F only; the series loops that come with the set also
// need BW, VL and DQ. GCC's check covers the OS saving the zmm and mask
// registers as well.
bool avx512_supported() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
}

}  // namespace

// Eight blocks (128 rows) measured best of 2, 3, 4, 6 and 8; the shorter passes
// carry what is left of a sweep faster than single steps.
static_assert(wave<8>::rows <= max_pass_rows);
const kernel_set avx512_kernels = {
    .name = "avx512",
    .supported = avx512_supported,
    .pass_rows = wave<8>::rows,
    .step = step_avx512,
    .pass = pass_avx512<8>,
    .shorter = {{wave<4>::rows, pass_avx512<4>},
                {wave<2>::rows, pass_avx512<2>},
                {wave<1>::rows, pass_avx512<1>}},
    .column_pass = column_pass_avx512,
    .turned_pass = turned_pass_avx512<8>,
    .series = &avx512_series,
    .tuning = tuning::avx512,
};

}  // namespace pathcount

#endif
