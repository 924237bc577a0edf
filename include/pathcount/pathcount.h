// pathcount as a library: the count the program prints, from six integers.
//
// count(m, n, s1, s2, e1, e2) is the number of monotone lattice paths from the
// start (s1, s2) to the target (e1, e2) in unit steps
//   (x, y) -> (x + 1, y),
//   (x, y) -> (x, y + 1),
//   (x, y) -> (x + 1, y + 1), only from rows whose y is odd (negative rows too),
// that never leave the region where
//   float(x) <= float(m) / float(n) * float(y)
// (each conversion and operation in IEEE 754 binary32, rounding to nearest, ties
// to even) nor the box x <= e1, y <= e2. In full:
//   - A NaN bound (0 / 0, or 0 times an infinite quotient) admits every point
//     of its row; an infinite bound admits every point (+inf) or none (-inf).
//     Rounding past 2^24 and the 32-bit limits are those of binary32.
//   - A start or a target outside the region gives 0.
//   - A start beyond the target (s1 > e1 or s2 > e2) gives 0.
//   - The start equal to the target (and inside the region) gives 1.
//   - A step past the coordinate limit 2^31 - 1 leads beyond every target and
//     adds nothing.
//   - The result is the count modulo 2^32 read as a signed 32-bit integer (two's
//     complement), exactly what the program prints for the input
//     "m n s1 s2 e1 e2": count(1, 1, 0, 0, 17, 17) == -980045121.
//
// The caller passes integers: there are no reading rules here (the program's
// clamping of out-of-range text and its stopping at a non-digit are the
// program's own).
//
// Cost: the time grows with the admissible points of the part of the box the
// boundary cuts (a box it does not cut is one closed form), the memory with the
// shorter side of the box. `man pathcount` (NOTES) gives sizes and times.
//
// Threads: count may be called from any number of threads at once; nothing
// is shared between calls but what is filled once and safely for all threads:
// the kernel set chosen for this CPU (once per process), constant tables, and
// the largest table of roots of unity a series product has needed so far (kept
// under a lock, and kept until the process ends).
//
// Memory: before it allocates, count weighs the estimated peak memory of each
// way it could take against what this process can have (the machine's free
// memory, a container's memory limit, the process's address-space and data
// limits) and takes the fastest way that fits. When none fits (or an
// allocation fails all the same) it throws pathcount::out_of_memory (a
// std::bad_alloc) and never returns a wrong count; a count refused by its
// estimate says why in what(), for example "pathcount: this count needs about
// 150 GiB of memory; 23 GiB can be had". The library never changes its
// caller's limits.
//
// Stopping: count(..., stop) takes a std::stop_token; once a stop is requested
// (from any thread) the count ends within a few tens of milliseconds of work by
// throwing pathcount::cancelled, everything it held freed. A later count is
// unaffected.
//
// Estimates: estimate(m, n, s1, s2, e1, e2) says which way count would take,
// how long it is estimated to take with this CPU's kernel set and how much
// memory at its peak, and whether that fits, from the figures the program was
// tuned with (an estimate: within a few times of the
// measured time on the machines it was tuned on, and it leaves out the fixed
// cost of a call). It costs one pass over the boundary's corners at most.
//
// Link with the CMake package (find_package(pathcount 0.1 CONFIG), target
// pathcount::pathcount) or with `pkg-config --cflags --libs pathcount`.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <stop_token>

namespace pathcount {

// Thrown by count when the memory a count needs cannot be had.
class out_of_memory : public std::bad_alloc {
 public:
  out_of_memory() noexcept;
  // what() is `text` (cut at 127 characters).
  explicit out_of_memory(const char* text) noexcept;
  const char* what() const noexcept override;

 private:
  char text_[128];
};

// Thrown by count(..., stop) when the stop was requested before the count ended.
class cancelled : public std::exception {
 public:
  const char* what() const noexcept override;
};

// The count of admissible paths from (s1, s2) to (e1, e2) under the slope m / n,
// modulo 2^32 as a signed value (see above). Throws out_of_memory.
std::int32_t count(std::int32_t m, std::int32_t n, std::int32_t s1, std::int32_t s2,
                   std::int32_t e1, std::int32_t e2);

// The same count, which a stop request ends (see above). Throws out_of_memory
// and cancelled.
std::int32_t count(std::int32_t m, std::int32_t n, std::int32_t s1, std::int32_t s2,
                   std::int32_t e1, std::int32_t e2, std::stop_token stop);

// What count would do with the same values: the way it takes ("no path",
// "free box", "divide and conquer", "turned groups", "row jumps", "row sweep"
// or "periodic closed form"), its estimated time in seconds and peak memory in
// bytes (beyond what the process holds already), and whether that memory can
// be had (when not, count throws out_of_memory; strategy, seconds and bytes are
// then the fastest way's).
struct count_estimate {
  const char* strategy;  // a static string
  double seconds;
  double bytes;
  bool fits;
};
count_estimate estimate(std::int32_t m, std::int32_t n, std::int32_t s1, std::int32_t s2,
                        std::int32_t e1, std::int32_t e2);

// The library's version, "0.1.0".
const char* version() noexcept;

}  // namespace pathcount
