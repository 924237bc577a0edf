// fork + exec with the three standard streams on temporary files, so inputs of
// any size go in without a writer thread and nothing can deadlock on a pipe.
#include "support/run_program.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pathcount::testing {
namespace {

std::string temp_path(const char* tag) {
  std::string path = std::string("/tmp/pathcount-") + tag + "-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  return path;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

run_result run_program(const std::string& input, std::uint64_t address_space_limit,
                       const char* stdout_path, const char* group_procs) {
  const std::string in_path = temp_path("in"), out_path = temp_path("out"),
                    err_path = temp_path("err");
  {
    std::ofstream in(in_path, std::ios::binary);
    in.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = open(in_path.c_str(), O_RDONLY);
    const int out = open(stdout_path ? stdout_path : out_path.c_str(), O_WRONLY | O_TRUNC);
    const int err = open(err_path.c_str(), O_WRONLY | O_TRUNC);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (group_procs != nullptr) {
      const int g = open(group_procs, O_WRONLY);
      const std::string pid_text = std::to_string(getpid());
      if (g < 0 || write(g, pid_text.data(), pid_text.size()) < 0) _exit(126);
      close(g);
    }
    if (address_space_limit != 0) {
      const rlimit lim{address_space_limit, address_space_limit};
      setrlimit(RLIMIT_AS, &lim);
    }
    execl(PATHCOUNT_EXE, PATHCOUNT_EXE, static_cast<char*>(nullptr));
    _exit(127);
  }
  int wstatus = 0;
  rusage usage{};
  wait4(pid, &wstatus, 0, &usage);
  run_result r;
  r.peak_kib = static_cast<std::int64_t>(usage.ru_maxrss);
  r.out = slurp(out_path);
  r.err = slurp(err_path);
  if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
  std::remove(in_path.c_str());
  std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  return r;
}

namespace {

std::string describe(const run_result& r) {
  return "stdout \"" + r.out + "\", stderr \"" + r.err + "\", status " + std::to_string(r.status) +
         ", signal " + std::to_string(r.signal);
}

}  // namespace

::testing::AssertionResult printed(const run_result& r, const std::string& output) {
  if (r.out == output && r.err.empty() && r.status == 0 && r.signal == 0) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "expected stdout \"" << output << "\" and a clean exit, got " << describe(r);
}

::testing::AssertionResult failed_with_one_line(const run_result& r) {
  const bool one_line = !r.err.empty() && r.err.find('\n') == r.err.size() - 1;
  if (r.out.empty() && one_line && r.status == 1 && r.signal == 0) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "expected exit 1 with one line on stderr, got " << describe(r);
}

}  // namespace pathcount::testing
