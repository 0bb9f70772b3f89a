// The harness that starts the program under test as a child process.
#include "process.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

// The program under test meets what a shell gives it: a SIGPIPE that is not
// ignored, and no descriptor beyond the standard three (ls adds one of its
// own, 3, for the folder it lists).
TEST(ProcessHarness, ChildrenStartAsFromAShell) {
  const ProcessResult ignored =
      runProcess("/bin/sh", {"-c", "exec sed -n 's/^SigIgn:[[:space:]]*//p' /proc/self/status"});
  const unsigned long mask = std::stoul(ignored.out, nullptr, 16);
  EXPECT_EQ(mask & (1ul << (SIGPIPE - 1)), 0u) << "SIGPIPE is ignored in the child";

  const ProcessResult descriptors = runProcess("/bin/ls", {"/proc/self/fd"});
  EXPECT_EQ(descriptors.out, "0\n1\n2\n3\n");
}

}  // namespace
