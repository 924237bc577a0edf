// Reads the figures from /proc and the control-group file system; anything
// that cannot be read counts as no limit.
#include "control/memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace pathcount {

namespace {

using bytes = std::optional<std::uint64_t>;

bytes least(bytes a, bytes b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// A limit file's value: a number of bytes, or nothing for "max", a value so
// large that it means no limit, or a file that cannot be read.
bytes limit_file(const std::string& path) {
  std::ifstream in(path);
  std::string word;
  if (!(in >> word) || word.empty() || word == "max") return std::nullopt;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(word.c_str(), &end, 10);
  if (*end != '\0' || v >= (std::uint64_t{1} << 62)) return std::nullopt;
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
  std::ifstream in("/proc/self/cgroup");
  bytes l;
  for (std::string line; std::getline(in, line);) {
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

bytes machine_free() {
  std::ifstream in("/proc/meminfo");
  bytes available, swap;
  for (std::string name; in >> name;) {
    std::uint64_t kib = 0;
    in >> kib;
    if (name == "MemAvailable:") available = kib * 1024;
    if (name == "SwapFree:") swap = kib * 1024;
    in.ignore(64, '\n');
  }
  if (!available) return std::nullopt;
  return *available + swap.value_or(0);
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
  std::ifstream in("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  if (!(in >> size >> resident)) return std::nullopt;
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

std::optional<std::uint64_t> memory_can_be_had() {
  return least(least(machine_free(), control_group_limit()),
               least(soft_limit(RLIMIT_AS), soft_limit(RLIMIT_DATA)));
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

}  // namespace pathcount
