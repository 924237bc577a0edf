// Runs the built program on exact standard-input bytes and captures what it did.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace pathcount::testing {

struct run_result {
  std::string out, err;
  int status = -1;            // exit status, or -1 when the process did not exit normally
  int signal = 0;             // the terminating signal, if any
  std::int64_t peak_kib = 0;  // the child's peak resident size (getrusage), KiB
};

// `address_space_limit`, when non-zero, is set as the child's RLIMIT_AS in bytes.
// `stdout_path`, when given, is opened for the child's standard output instead
// of a capture file (r.out is then empty). `group_procs`, when given, is the
// cgroup.procs file of a control group the child joins before it starts.
run_result run_program(const std::string& input, std::uint64_t address_space_limit = 0,
                       const char* stdout_path = nullptr, const char* group_procs = nullptr);

// Success as the contract has it: exactly `output` on standard output, an empty
// standard error, exit status 0.
::testing::AssertionResult printed(const run_result& r, const std::string& output);

// A reported failure: exit status 1, nothing on standard output, one line on
// standard error.
::testing::AssertionResult failed_with_one_line(const run_result& r);

}  // namespace pathcount::testing
