// Reads the figures from /proc and the control-group file system with plain
// reads (no streams: the program pays this at every start); anything that
// cannot be read counts as no limit.
#include "control/memory.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace pathcount {

namespace {

using bytes = std::optional<std::uint64_t>;

bytes least(bytes a, bytes b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// A small file's text (its first 4 KiB at most); empty when it cannot
// be read.
std::string small_file(const char* path) {
  char buf[4096];
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::size_t n = 0;
  for (ssize_t r; n + 1 < sizeof buf && (r = read(fd, buf + n, sizeof buf - 1 - n)) > 0;)
    n += static_cast<std::size_t>(r);
  close(fd);
  return std::string(buf, n);
}

// A limit file's value: a number of bytes, or nothing for "max", a value so
// large that it means no limit, or a file that cannot be read.
bytes limit_file(const std::string& path) {
  const std::string text = small_file(path.c_str());
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  if (v >= (std::uint64_t{1} << 62)) return std::nullopt;
  return v;
}

// The least limit of the group at `path` under `root` and of its parents.
bytes group_limit(const std::string& root, std::string path, const char* file) {
  bytes l;
  while (true) {
    l = least(l, limit_file(root + path + (path.back() == '/' ? "" : "/") + file));
    if (path == "/" || path.empty()) return l;
    const std::size_t slash = path.find_last_of('/');
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
}

bytes control_group_limit() {
  const std::string groups = small_file("/proc/self/cgroup");
  bytes l;
  for (std::size_t at = 0; at < groups.size();) {
    std::size_t end = groups.find('\n', at);
    if (end == std::string::npos) end = groups.size();
    const std::string line = groups.substr(at, end - at);
    at = end + 1;
    // "id:controllers:path"; v2 has id 0 and no controllers.
    const std::size_t a = line.find(':'), b = line.find(':', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    const std::string controllers = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
    if (path.empty() || path[0] != '/') continue;
    if (controllers.empty()) {
      l = least(l, group_limit("/sys/fs/cgroup", path, "memory.max"));
    } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
      l = least(l, group_limit("/sys/fs/cgroup/memory", path, "memory.limit_in_bytes"));
    }
  }
  return l;
}

// A "Name:   N kB" line of /proc/meminfo, in bytes.
bytes meminfo_field(const std::string& info, const char* name) {
  const std::size_t at = info.find(name);
  if (at == std::string::npos) return std::nullopt;
  return std::strtoull(info.c_str() + at + std::strlen(name), nullptr, 10) * 1024;
}

bytes machine_free() {
  const std::string info = small_file("/proc/meminfo");
  const bytes available = meminfo_field(info, "\nMemAvailable:");
  if (!available) return std::nullopt;
  return *available + meminfo_field(info, "\nSwapFree:").value_or(0);
}

bytes soft_limit(int resource) {
  rlimit r{};
  if (getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(r.rlim_cur);
}

// Bytes of address space mapped now and of them resident (the first two fields
// of /proc/self/statm).
struct mapped {
  std::uint64_t size, resident;
};
std::optional<mapped> mapped_now() {
  const std::string statm = small_file("/proc/self/statm");
  char* end = nullptr;
  const std::uint64_t size = std::strtoull(statm.c_str(), &end, 10);
  if (end == statm.c_str()) return std::nullopt;
  const std::uint64_t resident = std::strtoull(end, nullptr, 10);
  const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  return mapped{size * page, resident * page};
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

}  // namespace

std::optional<std::uint64_t> process_can_have() {
  // The address-space limit counts what is mapped already.
  bytes address_space = soft_limit(RLIMIT_AS);
  if (address_space) {
    const std::optional<mapped> now = mapped_now();
    const std::uint64_t used = now ? now->size : 0;
    address_space = *address_space > used ? *address_space - used : 0;
  }
  return least(address_space, soft_limit(RLIMIT_DATA));
}

std::optional<std::uint64_t> memory_can_be_had() {
  return least(least(machine_free(), control_group_limit()), process_can_have());
}

std::optional<std::uint64_t> cap_address_space() {
  if (sanitized) return std::nullopt;
  const bytes can = least(machine_free(), control_group_limit());
  const std::optional<mapped> now = mapped_now();
  if (!can || !now || *can <= now->resident) return std::nullopt;
  // What is mapped now, and what may still become resident less a sixteenth
  // for what the kernel charges beside it (page tables and the like): the
  // address space bounds the resident memory from above.
  const std::uint64_t cap = now->size + (*can - now->resident) / 16 * 15;
  rlimit r{};
  if (getrlimit(RLIMIT_AS, &r) != 0) return std::nullopt;
  if (r.rlim_cur != RLIM_INFINITY && r.rlim_cur <= cap) return std::nullopt;
  r.rlim_cur = static_cast<rlim_t>(cap);
  if (setrlimit(RLIMIT_AS, &r) != 0) return std::nullopt;
  return cap;
}

void format_bytes(double bytes, char* out, std::size_t size) noexcept {
  const double mib = bytes / (1 << 20), gib = mib / 1024;
  if (gib >= 10) {
    std::snprintf(out, size, "%.0f GiB", gib);
  } else if (gib >= 1) {
    std::snprintf(out, size, "%.1f GiB", gib);
  } else {
    std::snprintf(out, size, "%.0f MiB", mib);
  }
}

memory_refused::memory_refused(double need_bytes, double have_bytes) noexcept
    : need(need_bytes), have(have_bytes) {
  char n[32], h[32];
  format_bytes(need, n, sizeof n);
  format_bytes(have, h, sizeof h);
  std::snprintf(text_, sizeof text_,
                "pathcount: this count needs about %s of memory; %s can be had", n, h);
}

}  // namespace pathcount
