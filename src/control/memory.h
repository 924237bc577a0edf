// How much memory this process can have, from what the system says: the memory
// the machine has free (MemAvailable and free swap), the limits of the control
// groups the process is in (cgroup v2 memory.max, v1 memory.limit_in_bytes, and
// those of their parents), and the process's own address-space and data
// limits. And, for the program alone, a cap on its own address space at that
// much, so that a count the machine cannot hold fails with the program's line
// instead of being ended by the kernel's out-of-memory killer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>

namespace pathcount {

// The least of those figures in bytes, or nullopt when none of them is known.
std::optional<std::uint64_t> memory_can_be_had();

// The process's own limits alone (address space less what is mapped, data):
// two system calls and one small read, for counts too small to be worth the
// rest.
std::optional<std::uint64_t> process_can_have();

// Sets this process's address-space limit to what it has mapped now plus what
// can be had (less a margin for what the kernel charges beside it), unless a limit at least as low
// is already set, or the build is sanitized (the sanitizers reserve address space they need later).
// The program calls it once before it counts; the library never does (it must not change its
// caller's limits). Returns the limit set, if any.
std::optional<std::uint64_t> cap_address_space();

// A count refused before it starts, because its estimated peak memory is more
// than can be had. what() is the line that says so, as the program prints it
// and the library's out_of_memory says it, for example (without the quotes)
// `pathcount: this count needs about 150 GiB of memory; 23 GiB can be had`.
class memory_refused : public std::bad_alloc {
 public:
  memory_refused(double need_bytes, double have_bytes) noexcept;
  const char* what() const noexcept override { return text_; }
  double need, have;

 private:
  char text_[128];
};

// Bytes as that line says them: whole GiB from 10 GiB on ("150 GiB"), tenths
// of a GiB from 1 GiB ("1.5 GiB"), whole MiB below ("600 MiB").
void format_bytes(double bytes, char* out, std::size_t size) noexcept;

}  // namespace pathcount
