// Every measured number the engine decides by, in one place: per kernel set, what
// stepping and jumping cost and where the vector loops start to pay; for all sets,
// the sizes of groups of runs and of the transform's cache blocks.
//
// `bench/tune` re-measures the per-set figures on the machine at hand and prints
// this file's `tuning::` block in the same form (`build/bench/bench/tune`, from
// the `bench` preset), so that a user on another CPU can retune and anyone can
// see how far a machine is from these figures. Each set has its own block,
// measured on the machine that would choose it (the AVX-512 set's on a CPU that
// has AVX-512, the AVX2 set's on one that has AVX2 only), and a block per CPU
// model it was measured on besides (tuning::cpus): a set runs with the block of
// the CPU it runs on when the file has one (kernels/cpu_figures.h).
#pragma once

#include <cstdint>

namespace pathcount {

// What stepping and jumping cost with a kernel set, for the cost model
// (engine/cost_model.h).
// bench/tune says how each is timed.
struct kernel_costs {
  // Stepped rows, whole-count rate ("1 64 0 0 10000 640050", runs of 64 rows),
  // points per ns.
  double step_points_per_ns;
  // Crossing a run inside a group of runs, and alone (one product), ns per
  // column of the runs' widths, from the same box with every run jumped.
  double group_ns_per_column;
  double alone_ns_per_column;
  // Stepped turned rows (the columns of a wide box, "300 1 0 0 900000 3000"),
  // points per ns.
  double column_step_points_per_ns;
  // The turned box's runs jumped in groups and alone, ns per column of the
  // runs' widths ("64 1 0 0 639999 10000", runs of 64 columns).
  double turned_group_ns_per_column;
  double turned_alone_ns_per_column;
  // The group costs again at far_width columns ("1 64 0 0 40000 2560050" and
  // "64 1 0 0 2559999 40000"): a group's products and windows outgrow the
  // caches, and the cost model follows the two figures by log2 of the width.
  double far_group_ns_per_column;
  double far_turned_group_ns_per_column;
};

// The widths the near and far group costs are measured at.
inline constexpr double near_width = 10000;
inline constexpr double far_width = 40000;

// Everything measured about one kernel set.
struct set_tuning {
  kernel_costs costs;
  // The transform of length L costs about L log2 L units; one unit is worth this
  // many multiply-adds of the set's dot products (series/product.cpp chooses by it).
  double transform_unit;
  // Rows (and turned rows) narrower than this stay on the scalar loop: a pass
  // starts at min_pass_width points, a one-row vector step at min_step_width.
  std::int64_t min_pass_width;
  std::int64_t min_step_width;
  // Divide and conquer (divide_conquer/divide_conquer.h) of a box of height plus width L
  // costs about this many ns times L log2(L)^3 (`bench/dc_bench curve SET`).
  double dc_ns_per_unit;
  // The periodic closed form for an odd period R (series/periodic_walk.h) of a
  // box W columns wide costs about this many ns times L log2(L) (1 + 0.12
  // log2 R), L the power of two past W + 5 (`bench/periodic_bench SET`).
  double odd_periodic_ns_per_unit;
};

namespace tuning {

// The scalar loops (compiler-vectorised where the compiler sees how), measured
// on an AMD EPYC (Zen 3: family 25, model 1) by bench/tune; the scalar set is a
// fallback no x86-64 CPU with AVX2 chooses.
inline constexpr set_tuning scalar = {
    .costs = {.step_points_per_ns = 1.46,
              .group_ns_per_column = 15.2,
              .alone_ns_per_column = 357,
              .column_step_points_per_ns = 0.993,
              .turned_group_ns_per_column = 24.4,
              .turned_alone_ns_per_column = 483,
              .far_group_ns_per_column = 19.3,
              .far_turned_group_ns_per_column = 23.1},
    .transform_unit = 29.1,
    .min_pass_width = 1,
    .min_step_width = 1,
    // Zen 3: 0.8 - 1.0 ns per unit, the curve crossing the scalar sweep near n = 10^4.
    .dc_ns_per_unit = 0.85,
    // Zen 4's figure (bench/periodic_bench scalar: 121 - 488 over R = 1 - 1001,
    // W = 10^3 - 3 10^5, the upper end); not measured on a Zen 3.
    .odd_periodic_ns_per_unit = 490,
};

// AVX2, measured on an AMD EPYC (Zen 3: family 25, model 1; AVX2 and no AVX-512)
// by bench/tune (pinned, in its quietest run of the session; on busier runs the
// step rate came out between 20 and 27 points per ns and the turned group cost
// between 4.7 and 6.6 ns per column). The cut-offs are kept at 12 and 16: on that
// machine the measured ones moved between 1 and 24 from run to run.
inline constexpr set_tuning avx2 = {
    .costs = {.step_points_per_ns = 25.9,
              .group_ns_per_column = 3.44,
              .alone_ns_per_column = 87.2,
              .column_step_points_per_ns = 28.7,
              .turned_group_ns_per_column = 4.84,
              .turned_alone_ns_per_column = 99.4,
              .far_group_ns_per_column = 3.42,
              .far_turned_group_ns_per_column = 4.04},
    .transform_unit = 25.4,
    .min_pass_width = 12,
    .min_step_width = 16,
    // `bench/dc_bench curve avx2 316228` (`1 1 0 0 n n`, `10 7 0 0 n n`, `1 2 0 0 n
    // 2n`, one pinned core) with this pass: 0.27 - 0.37 ns per unit from n = 10^5
    // to 3.2 10^5, the sweep behind from n = 1.8 - 3.2 10^5.
    .dc_ns_per_unit = 0.32,
    // Zen 4's figure (the zen4_avx2 block below); not measured on a Zen 3.
    .odd_periodic_ns_per_unit = 140,
};

// AVX-512, measured on an AMD EPYC (Zen 4: family 25, model 17) by bench/tune,
// pinned to one core with the other cores idle (`taskset -c 13
// build/bench/bench/tune avx512`), after the set's own window loops and the
// lighter divide and conquer: the step rates, alone costs, transform unit and
// cut-offs as the three idle runs before them (step rate 41.0 - 43.3 points per
// ns, column step 35.5 - 35.9, alone 47.9 - 52.2 and 50.1 - 55.5 ns a column,
// cut-offs 4 - 7 and 16 - 29), the group costs a fifth lower (2.54 / 2.99 /
// 2.63 / 3.35 before). On that machine `bench/dc_bench curve avx512 316228` with
// these figures picks the faster way, or one within 10% of it, at every point.
// Divide and conquer's time jumps where height plus width passes 2^19 (its
// transforms double), which one smooth figure does not follow: between the
// curve's points the choice can be about 20% off.
// After the set's faster transforms (radix-4 passes, roots in Shoup's form) and
// the odd form on split transforms, four runs of `taskset -c 12
// build/bench/bench/tune avx512` on the same machine, busier now (the same
// binary moved by up to 1.3x between them): the figures that rest on the
// transforms are the medians of the four (alone 31.8 - 38.7 and 37.6 - 46.1 ns a
// column, unit 15.7 - 16.9, divide and conquer 0.141 - 0.211, odd form 83.4 -
// 108); the step rates, cut-offs and group costs, whose loops did not change and
// whose four runs straddled the figures above (group 1.82 - 3.42), stay.
inline constexpr set_tuning avx512 = {
    .costs = {.step_points_per_ns = 42.2,
              .group_ns_per_column = 2.04,
              .alone_ns_per_column = 36.8,
              .column_step_points_per_ns = 35.6,
              .turned_group_ns_per_column = 2.28,
              .turned_alone_ns_per_column = 40.9,
              .far_group_ns_per_column = 1.95,
              .far_turned_group_ns_per_column = 2.32},
    .transform_unit = 15.9,
    .min_pass_width = 7,
    .min_step_width = 29,
    // bench/tune: each run the median over `1 1 0 0 n n`, `10 7 0 0 n n` and
    // `1 2 0 0 n 2n`, n = 100000 - 316227; the median of the four runs.
    .dc_ns_per_unit = 0.17,
    // bench/tune: each run the largest over R = 3, 101, 1001 at W = 10^4 and
    // 3 10^4. After the odd form's one-sum windows and A-part products, two runs
    // gave 60.8 and 66.9 (the four runs before them 83.4 - 108, with 91 here).
    .odd_periodic_ns_per_unit = 64,
};

// The AVX2 and scalar sets on the AMD EPYC Zen 4 above (family 25, model 17),
// where the program picks AVX-512 and these run only when asked for by name
// (tests, benchmarks, `dc_bench curve avx2`). bench/tune pinned to one core
// while other cores built and ran tests; an earlier run on an idle machine of
// the same kind gave step 31.2 points per ns, group / alone 2.65 / 53.3 ns per
// column, column step 33.3, turned 3.22 / 64, far 2.51 / 3.12, unit 27.5,
// divide and conquer 0.204. Re-measured after the set's faster transforms
// (radix-4 passes, roots in Shoup's form) and the odd form on split transforms:
// every figure the median of three runs of `taskset -c 12 build/bench/bench/tune
// avx2` on a busy machine (the same binary moved by up to 1.3x between them;
// step 29.4 - 32.4, group 2.16 - 2.75, alone 39.2 - 49, turned 2.49 - 3.43 /
// 39.2 - 46.3, far 2.09 - 2.93 / 2.31 - 3.98, unit 15.3 - 18.3, divide and
// conquer 0.152 - 0.256, odd form 88.9 - 158).
inline constexpr set_tuning zen4_avx2 = {
    .costs = {.step_points_per_ns = 30.4,
              .group_ns_per_column = 2.33,
              .alone_ns_per_column = 42.1,
              .column_step_points_per_ns = 32.1,
              .turned_group_ns_per_column = 2.59,
              .turned_alone_ns_per_column = 41.2,
              .far_group_ns_per_column = 2.77,
              .far_turned_group_ns_per_column = 3.45},
    .transform_unit = 17.8,
    .min_pass_width = 7,
    .min_step_width = 16,
    // Each run the median over `1 1 0 0 n n`, `10 7 0 0 n n` and `1 2 0 0 n 2n`,
    // n = 100000 - 316227.
    .dc_ns_per_unit = 0.23,
    // Each run the largest over R = 3, 101, 1001 at W = 10^4 and 3 10^4; after
    // the odd form's one-sum windows and A-part products, one run: 86.6.
    .odd_periodic_ns_per_unit = 87,
};

inline constexpr set_tuning zen4_scalar = {
    .costs = {.step_points_per_ns = 1.49,
              .group_ns_per_column = 16.5,
              .alone_ns_per_column = 327,
              .column_step_points_per_ns = 1.37,
              .turned_group_ns_per_column = 21.2,
              .turned_alone_ns_per_column = 278,
              .far_group_ns_per_column = 12.2,
              .far_turned_group_ns_per_column = 17.7},
    .transform_unit = 32.3,
    .min_pass_width = 1,
    .min_step_width = 1,
    // 0.416 - 0.67 ns per unit on `1 1 0 0 n n`, `10 7 0 0 n n` and `1 2 0 0 n
    // 2n`, n = 10000 - 31622 (the median).
    .dc_ns_per_unit = 0.566,
    // bench/periodic_bench scalar: 121 - 488 (the upper end).
    .odd_periodic_ns_per_unit = 490,
};

}  // namespace tuning

// The CPU models the figures were measured on, and each set's block there. A
// CPU is known by its cpuid family and model (kernels/cpu_figures.h); on one
// that is not listed, or for a set its entry does not name, a set runs with its
// own block above (the scalar and AVX2 sets Zen 3's, the AVX-512 set Zen 4's).

struct model_range {
  int first = 1, last = 0;  // the default matches no model
};
struct cpu_tuning {
  const char* name;
  int family;
  model_range models[4];
  struct set_figures {
    const char* set = nullptr;
    const set_tuning* figures = nullptr;
    const char* block = nullptr;  // the figures' name in this file, as bench/tune prints it
  };
  set_figures sets[3];
};

namespace tuning {

inline constexpr cpu_tuning cpus[] = {
    // Family 19h: Zen 3 is models 00h - 0Fh and 20h - 5Fh.
    {.name = "AMD Zen 3",
     .family = 25,
     .models = {{0x00, 0x0f}, {0x20, 0x5f}},
     .sets = {{"scalar", &scalar, "scalar"}, {"avx2", &avx2, "avx2"}}},
    // Zen 4 is models 10h - 1Fh, 60h - 7Fh and A0h - AFh.
    {.name = "AMD Zen 4",
     .family = 25,
     .models = {{0x10, 0x1f}, {0x60, 0x7f}, {0xa0, 0xaf}},
     .sets = {{"scalar", &zen4_scalar, "zen4_scalar"},
              {"avx2", &zen4_avx2, "zen4_avx2"},
              {"avx512", &avx512, "avx512"}}},
};

// ---- Memory: what the chooser estimates a count's peak at ----------------
// Bytes per unit of the size each strategy's memory grows with, the same for
// every set (the sets share their buffers' shapes). `bench/tune --memory`
// measures them (the peak resident size of a child that counts, less a
// one-point count's, about 1.5 MB) and prints these lines; `bench/memory_bench`
// prints estimate against measured for a table of boxes of every strategy from
// 10^3 to 10^7 (all within 2x, release build, AMD EPYC Zen 4). None of them
// changes a count: they decide only which strategy fits and when a count is
// refused.
//
// Rows stepped: the one row, 4 bytes a point of its width.
inline constexpr double sweep_bytes_per_column = 4;
// Runs crossed in groups (rows by the box's width, turned by its height): the
// rows or columns and the groups' products, and the kept kernels of the runs
// that are jumped (series/kernel_cache.h), which stop at the kernels' budgets.
// Fitted by hand to bench/tune's six boxes (one figure a unit cannot follow
// both): 600 - 1090 bytes a unit where every run is jumped, 61 on `3 2 0 0
// 300000 300000` (few jumped), 214 on `64 1 0 0 639999 10000` (none jumped,
// most of it the buffers every count has).
inline constexpr double groups_bytes_per_unit = 50;
inline constexpr double kept_kernels_bytes_per_unit = 700;
// Divide and conquer, per unit L of height plus width: 12 bytes, and 14 more
// for what it keeps up to L = 6 10^6 (kept spectra and tables whose budgets
// scale with the box and stop at fixed caps). Fitted to whole-process peaks
// from L = 10^3 to 2 10^8, every cut shape within 0.82 - 1.28 of it (`1 1 0 0
// n n`: 50 MB at n = 10^6, 160 MB at 3 10^6, 387 MB at 10^7, 2.34 GB at 10^8;
// `3 2` and `10 7` 53 MB at 10^6).
inline constexpr double dc_bytes_per_unit = 12;
inline constexpr double dc_kept_bytes_per_unit = 14;
inline constexpr double dc_kept_units = 6e6;
// The periodic closed form for an odd period, per point of its transforms (the
// power of two past W + 5):
// the rank-2 algebra's series and their kept transforms, 207 measured by
// `bench/tune --memory` (190 - 225 on `1 3 0 0 W 3W+100`; 340 before Newton's
// steps ran on split transforms).
inline constexpr double odd_periodic_bytes_per_unit = 207;
// Period 1 has no products by (1 + u)^m (m = 0) and one product by gamma: its
// odd form costs this share of the figure above, per unit (`bench/tune
// --memory`: 103 - 127 on `1 1 0 0 W W`, W = 10^5 - 10^6).
inline constexpr double odd_periodic_slope_one_bytes_per_unit = 114;
// ... and this share of a set's odd_periodic_ns_per_unit in time (`bench/tune`,
// each set: the largest share over `1 1 0 0 W W`, W = 3 10^4 and 10^5: 0.242,
// 0.278 with avx512, 0.278, 0.308 with avx2 in two runs on a Zen 4; after the
// odd form's later steps, whose unit fell more than period 1's cost, 0.352 and
// 0.466 with avx512 (units 66.9 and 60.8), 0.331 with avx2 (86.6): 0.37 - 0.44
// of the file's unit of 64 for avx512, 0.33 of its 87 for avx2).
inline constexpr double odd_periodic_slope_one_share = 0.44;
// Periodic stretches glued at runs of other lengths and to starts off the
// corner (series/glued_walk.h): bytes per point of its products' transforms
// (the power of two past 2 (W + 2)). `bench/tune --memory` on three boxes with
// one moved corner: 50.5 - 95.5, then 40.7 - 83.5 (middle 58.3) after the
// kept kernels; 71 stays for those kernels (up to 16 series of W) on boxes
// with many changed runs.
inline constexpr double glued_periodic_bytes_per_unit = 71;
// ... and per point of the start row's (the power of two past 2 (w0 + 2)): a
// start row of 50,001 points beyond what the figure above gives its box, 78.2.
inline constexpr double glued_start_bytes_per_unit = 78;
// ... and its time in transform units of L log2(L) (engine/cost_model.h):
// products every box pays, products a doubling of the period (Newton's steps
// and the powers of E(F)), products a changed run (of L_j log2(L_j) at its own
// column), and products of a start row's L' log2(L') a doubling of L'.
// `bench/tune`, Zen 4, the larger of the avx512 and avx2 sets: 1.0 / 1.12 (1 2
// 3 10 100000 200100), 0.293 / 0.308 (the largest over 1 1000 0 0 16000
// 16000100, 1 120 0 0 100000 12001000 and 1 200 0 0 100000 20001000), 0.0607 /
// 0.0649 (1 1000 0 0 67500 67501000, 398 changed runs, most at columns 67,105 -
// 67,500), 0.111 / 0.0965 (1 100 0 5000000 60000 6001000, a start row of 50,001
// points).
inline constexpr double glued_base_products = 1.12;
// (The doubling's figure: 0.2 / 0.255 in a later run, after Newton's last
// step came to give P = w^h.)
inline constexpr double glued_periodic_products = 0.255;
inline constexpr double glued_defect_products = 0.065;
inline constexpr double glued_start_products = 0.111;
// An odd period's changed run (series/periodic_walk.h): its transform units of
// the box's L log2(L) (the odd form's length, engine/memory_model.h), from
// `bench/tune`: 40 changed runs at W = 10^5, R = 101, beyond the box without
// them. 0.935 with avx512 (Zen 4; 0.734 at W = 20000), 0.895 in a later run.
inline constexpr double odd_glued_defect_products = 0.94;
// ... and a product of a stretch of repeating runs (engine/cost_model.h):
// `bench/tune`, the box against itself without its stretch on 10^5 runs of
// periods 2 and 4 (rows from 2^25 and 2^26), the larger: 0.0438 with avx512,
// 0.0319 with avx2 (Zen 4).
inline constexpr double glued_stretch_products = 0.044;
// A wide box turned in closed form (series/wide_walk.h): transform units of L
// log2(L), L the power of two past its rows, that every box pays and a
// doubling of 2N pays (Newton's steps on the factor and the powers of the
// column step), and its bytes per L. `bench/tune` (N = 2 and 600 at 10^5
// rows), Zen 4, the larger of the avx512 and avx2 sets: 12.4 / 15.5 and 6.48 /
// 6.65; `bench/tune --memory` 271 (268 - 274).
inline constexpr double wide_base_products = 15.5;
inline constexpr double wide_products = 6.65;
inline constexpr double wide_bytes_per_unit = 270;
// ... and where corners move (the glued count of series/wide_walk.h), its
// time as shares of the one-stretch figure above: the glued count of one
// stretch and each moved corner beyond. `bench/tune avx512` on Zen 4 (N = 600,
// 10^5 rows; the avx2 set not measured): 1.31 and 0.148.
inline constexpr double wide_glued_share = 1.31;
inline constexpr double wide_stretch_share = 0.15;
// ... and its memory, a share of wide_bytes_per_unit's a moved stretch (the
// kept diagonals and powers): peaks of 45, 48, 63 and 84 MB at N = 200, 600,
// 1000 and 2000 (1 - 4 moves, 10^5 rows) against 35 MB for one stretch
// (GNU time, Zen 4, avx512; `bench/tune --memory` does not measure it).
inline constexpr double wide_stretch_bytes_share = 0.3;
// Counts estimated under this take no look at what the machine and its control
// groups can give (their reads cost a fifth of the program's start-up): every
// machine has this much. From limits_check_from on, the process's own limits are
// read (two system calls and one small read).
inline constexpr double memory_check_from = 64.0 * (1 << 20);
inline constexpr double limits_check_from = 4.0 * (1 << 20);
// A strategy that does not fit gives way to the fastest that does only if that
// one is estimated at most this many times slower; otherwise the count is
// refused. A square of side 2^31 would fit swept (8 GiB) but take years.
inline constexpr double memory_fallback_slowdown = 10;
// Weighing divide and conquer against a box's runs of rows, the chooser costs at
// most this many of them (about 30 ms of its pass) and scales what they cost by
// the box's area: a square of side 2^31 is chosen, or refused, at once.
inline constexpr std::int64_t memory_pass_runs = std::int64_t{1} << 20;

// The chooser's pass over a box's runs of rows (model/runs.h: a gallop and a
// bisection a run, each step a row's width in binary32), which every count
// that needs it pays: ns per run, and more per doubling of the rows a run
// holds. `pathcount.estimate` timed on an AMD EPYC Zen 4: 50 ns a run on `1 1
// 0 0 200000 200000` (runs of one row), 48 on `3 7 0 0 30000 70000`, 66 on `1
// 7 0 0 100000 700000`, 130 and 160 on `1 100 0 0 10000 2147483647` and `1
// 1000 0 0 30000 2147483647` (runs of 2 10^5 and 7 10^4 rows).
inline constexpr double pass_ns_per_run = 30;
inline constexpr double pass_ns_per_doubling = 8;

// The periodic closed form for an even period (series/periodic_walk.h), ns a
// count whatever the box: two sums of 32 terms of three binomials, stepped
// from one made in logarithmic time each, the same scalar code whatever the
// kernel set. `bench/periodic_bench` on an AMD EPYC (Zen 4), one
// pinned core: 58 - 133 us for periods 2 and 16, from 10^3 to 10^6 columns.
inline constexpr double periodic_even_ns = 150e3;

// Groups of runs (engine/run_groups.h): at most group_max_runs runs whose widths
// spread by at most group_max_band. A group pays one long product (two for the
// turned box) and, per run, a window of dot products as wide as the band above
// the run: larger groups share the product among more runs and widen the windows.
// With the windows read a block at a time (series_kernels::window_dots) and run
// kernels kept by shape (series/kernel_cache.h), 64 runs within 128 columns beat
// 32 within 64 for both orientations: on an AMD EPYC (Zen 3, AVX2), one pinned
// core, a shared and busy machine, "1 150 0 0 30000 4501000" took 1.6 - 2.0 s
// against 2.2 - 2.6 s and "150 1 0 0 4499999 30000" 3.4 - 4.4 s against 4.8 - 5.0 s
// (48/96, 96/192 and 128/256 were no better; 16/32 and 256/512 were worse).
inline constexpr std::int64_t group_max_runs = 64;
inline constexpr std::int64_t group_max_band = 128;
inline constexpr std::int64_t turned_group_max_runs = 64;
inline constexpr std::int64_t turned_group_max_band = 128;

// 2^12 values (16 KiB) per transform block: measured best of 2^10..2^14
// (bench/product_bench.cpp, transform at 2^20, Zen 4).
inline constexpr int transform_block_log = 12;

// ---- Sizes for every set: windows, leaves, budgets -------------------------
// Each says where it came from; most were chosen rather than measured. None of
// them changes a count, only time and memory.

// A whole row after a group of runs (the group's last stretch from point 0) at
// least this many points long is made through kept transforms: the kernel's
// spectrum, kept when it recurs, for the box's rows (engine/row_jumps.cpp), and
// two sums of products brought back at once for the turned box
// (engine/column_groups.cpp). Chosen when those ways were written. Re-timed on an
// AMD EPYC (Zen 4, family 25 model 17), one pinned core of a busy machine, whole
// processes, medians of 5 alternating runs, after the transforms' speed-ups:
// on `1 1000 0 0 30000 30001000`, `7 841 0 0 30000 3604290`, `150 1 0 0 4499999
// 30000` and `1000 1 0 0 29999999 30000` both at 512, 1024, 4096 and 8192 took
// 0.93 - 1.04 of 2048's time with the avx512 set and 0.89 - 1.09 with avx2, no
// value ahead on every box (runs of one setting spread 5 - 10%). These boxes'
// whole rows are 64, 128, ... 30000 points, so a change of the width moves only
// the few rows between the two widths. Kept at 2048.
inline constexpr std::int64_t whole_window = 2048;
inline constexpr std::int64_t turned_whole_window = 2048;

// Where divide and conquer stops (divide_conquer/divide_conquer.h, the defaults of
// dc_tuning): a piece of at most dc_piece_leaf_area points is swept whole, a
// free rectangle of at most dc_rect_leaf_area points, or at most
// dc_rect_leaf_side columns or rows, is stepped row by row, and a node of the
// series trees of at most series_tree_leaf values is worked out directly (also
// the default leaf of divide_conquer/power_projection.h and divide_conquer/composition.h).
// Chosen on `1 1 0 0 n n` when divide and conquer was written, with no figures
// kept; `bench/dc_bench one dc SET PIECE RECT_AREA RECT_SIDE TREE < input` times
// others. Re-timed so after the transforms' speed-ups, on an AMD EPYC (Zen 4,
// family 25 model 17), one pinned core of a busy machine, medians of 5
// alternating runs, on `3 2 0 0 n n`, `10 7 0 0 n n` and `7 3 0 0 n n` for n = 3
// 10^5 and 10^6: pieces of 2^13 and 2^15, rectangles of 2^15 - 2^18 and sides of
// 8 and 32 took 0.95 - 1.07 of these figures' time with the avx512 set (0.98 -
// 1.05 with avx2, n = 3 10^5), about the runs' own spread. A tree leaf of 24 was
// 1.00 - 1.04; 64 - 192 were 0.86 - 1.07 in dc_bench with avx512 (192 the
// steadiest, 0.88 - 0.98), but as whole processes (the program built with 96
// and 192 against 48, medians of 7 and 5) 0.96 - 1.01 with avx512 and 0.98 -
// 1.03 with avx2. Kept.
inline constexpr std::int64_t dc_piece_leaf_area = std::int64_t{1} << 14;
inline constexpr std::int64_t dc_rect_leaf_area = std::int64_t{1} << 16;
inline constexpr std::int64_t dc_rect_leaf_side = 16;
inline constexpr std::int64_t series_tree_leaf = 48;

// What one count may keep, in bytes. Run kernels for groups of runs
// (series/kernel_cache.h): at a box side of 10^5, 320 turned kernels (both
// parities) or 640 row kernels. A slope whose boundary is rounded (N W past
// 2^24) gives runs of N columns give or take the rounding, so that a group's
// stretches take a few hundred lengths: "5000 1 0 0 499999999 100000" asks for
// 355 kernels (195 of them more than once), and took 42 s at 129 MB with room
// for 80 against 23 s at 202 MB with room for 320 (AMD EPYC Zen 3, AVX2, one run
// each).
inline constexpr std::int64_t kernel_cache_budget = std::int64_t{256} << 20;
// The kernels' kept transforms (kept_spectra in engine/row_jumps.cpp and
// engine/column_groups.cpp): chosen, not measured.
inline constexpr std::int64_t kernel_spectra_budget = std::int64_t{64} << 20;
// Divide and conquer's kept transforms: the series trees' (1 - z)^m
// (divide_conquer/binomial_spectra.h) and the free rectangles' kernels by shape
// (divide_conquer/free_rectangle.h). Chosen, not measured: what is kept stays within
// 80 MiB however large the box.
inline constexpr std::int64_t binomial_spectra_budget = std::int64_t{32} << 20;
inline constexpr std::int64_t rectangle_spectra_budget = std::int64_t{48} << 20;
// Within those budgets, what divide and conquer keeps grows with the box, its
// height plus width L (divide_conquer/divide_conquer.h): the trees' kept
// spectra within dc_binomial_bytes_per_unit L bytes and the rectangles' within
// dc_rectangle_bytes_per_unit L, and no spectrum longer than L /
// dc_units_per_spectrum_point is kept or made for a rectangle's shared products
// (those hold up to six spectra of 12 bytes a point at once; a longer product
// goes through multiply_window, whose work space is two rows of its transform).
// Chosen on `1 1 0 0 n n`, `10 7 0 0 n n` and `1 2 0 0 n 2n`, n = 10^6 and
// 10^7, against the fixed budgets (larger rates, 4 and 6, were slower at 3
// 10^6); bench/dc_bench.cpp times others.
inline constexpr double dc_binomial_bytes_per_unit = 2;
inline constexpr double dc_rectangle_bytes_per_unit = 3;
inline constexpr std::int64_t dc_units_per_spectrum_point = 16;

// The AVX-512 column pass (kernels/avx512.cpp, column_pass_avx512) carries the
// last 4..15 columns of a run in one part-used wave of 16 lanes, fewer in
// single column steps: from this many columns the wave was ahead in a bench/
// comparison whose figures were not kept.
inline constexpr std::int64_t avx512_partial_wave_columns = 4;

// Sizes that stay in their own files, and why:
// - The transform's length caps, series/transform_limits.h, one place with
//   what each protects. 2^25 (transform_max_log) is the primes': no longer
//   length has roots of unity modulo all three, whatever the machine. 2^23 per
//   product (transform_memory_log) and 2^20 per kept spectrum
//   (kept_spectrum_max_log) bound memory, chosen rather than measured; they sit
//   beside the first so that every cap is read in one place.
// - How many blocks of rows each set's wave carries, and its shorter passes
//   (six blocks of eight lanes in kernels/avx2.cpp, eight of sixteen in
//   kernels/avx512.cpp): template arguments of each set's loops, fixed when
//   they compile; the measurements that chose them are beside the sets'
//   kernel_set definitions. Likewise the AVX-512 window loops' blocks (64
//   outputs in four 16-lane registers, six terms sharing their loads; rests in
//   8-lane registers, kernels/series_avx512.cpp), timed there.
// - Where the odd periodic form's series products turn to the transform: the
//   products' own choice (series/product.cpp, by transform_unit), which
//   series/quadratic_algebra.cpp and series/kernel_factor.cpp follow.

// The window loops of the AVX2 and AVX-512 sets (kernels/series_avx2.cpp,
// window_dots_strided; kernels/series_avx512.cpp, which rounds it down to a
// multiple of its groups of terms) take the long factor this many terms at a
// time for all their outputs, so that the chunk and the part of the other
// factor it meets stay in the first-level cache however long the factor is.
// Chosen, not measured (no figures were kept).
inline constexpr std::int64_t window_chunk = 2048;

}  // namespace tuning
}  // namespace pathcount
