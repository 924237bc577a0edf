// Small counts (1 1 0 0 17 17) through the library against the same counts
// through the program, one process each, per count:
//   taskset -c 12 build/bench/bench/library_bench
// The library runs a million counts; the program, spawned with posix_spawn
// (its standard input a file, its output read from a pipe), a few thousand,
// as a million would take a quarter of an hour. Every answer is checked. Real
// time, since the program's time is spent in other processes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pathcount/pathcount.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern char** environ;

namespace {

constexpr std::int32_t expected = -980045121;  // what the program prints for 1 1 0 0 17 17

void library(benchmark::State& state) {
  std::int64_t wrong = 0;
  for (auto _ : state) {
    const std::int32_t c = pathcount::count(1, 1, 0, 0, 17, 17);
    benchmark::DoNotOptimize(c);
    wrong += c != expected;
  }
  if (wrong != 0) state.SkipWithError("a wrong count");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(library)->Iterations(1000000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One run of the program on the input file; its output, or "" on failure.
std::string run_program(const char* input_path) {
  int out[2];
  if (pipe(out) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input_path, O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  char* argv[] = {const_cast<char*>(PATHCOUNT_EXE), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, PATHCOUNT_EXE, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buf[64];
  for (ssize_t n; spawned == 0 && (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, n);
  close(out[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return "";
  }
  return text;
}

void program(benchmark::State& state) {
  char input_path[] = "/tmp/library_bench-XXXXXX";
  const int fd = mkstemp(input_path);
  const char input[] = "1 1 0 0 17 17";
  if (fd < 0 || write(fd, input, sizeof input - 1) != sizeof input - 1) {
    state.SkipWithError("cannot write the input file");
    return;
  }
  close(fd);
  const std::string want = std::to_string(expected);
  std::int64_t wrong = 0;
  for (auto _ : state) wrong += run_program(input_path) != want;
  unlink(input_path);
  if (wrong != 0) state.SkipWithError("a wrong count or a failed run");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(program)->Iterations(3000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
