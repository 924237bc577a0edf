// A count in a child process, and the child's peak resident size: what the
// memory figures are measured by (bench/memory_bench, bench/tune). The child
// is forked before it allocates anything of the count's, so its peak is the
// parent's resident pages at the fork plus what the count takes.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

#include "engine/count.h"
#include "model/problem.h"

namespace pathcount::bench {

struct child_run {
  double peak_bytes = 0;
  std::uint32_t count = 0;
  bool ok = false;  // the child counted and exited normally
};

inline child_run count_in_child(const problem& p, const engine_options& opt) {
  int fd[2];
  if (pipe(fd) != 0) return {};
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    close(fd[0]);
    const std::uint32_t c = count_paths(p, opt);
    const ssize_t wrote = write(fd[1], &c, sizeof c);
    _exit(wrote == static_cast<ssize_t>(sizeof c) ? 0 : 1);
  }
  close(fd[1]);
  child_run r;
  r.ok = read(fd[0], &r.count, sizeof r.count) == static_cast<ssize_t>(sizeof r.count);
  close(fd[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  r.ok = r.ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  r.peak_bytes = static_cast<double>(usage.ru_maxrss) * 1024;
  return r;
}

}  // namespace pathcount::bench
