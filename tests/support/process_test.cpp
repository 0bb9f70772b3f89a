// The harness that starts the program under test as a child process.
#include "process.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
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

// A Windows program that Wine failed to start is started again with the same
// standard input, as from a file so from a pipe; one that ran and failed is
// not.
TEST(ProcessHarness, AProgramWineFailedToStartIsStartedAgain) {
  const std::filesystem::path started =
      std::filesystem::temp_directory_path() / ("wine-start-" + std::to_string(getpid()));
  const std::string wineFailsOnce =
      "if [ -e \"$0\" ]; then rm \"$0\"; exec cat; fi; : > \"$0\"; echo 'Application could not "
      "be started, or no application associated with the specified file.'; exit 1";
  for (const bool fromFile : {false, true}) {
    ProcessOptions options;
    options.inputFromFile = fromFile;
    options.input = std::string("\0sealed\n", 8);
    const ProcessResult result = runProcess("/bin/sh", {"-c", wineFailsOnce, started}, options);
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out, std::string("\0sealed\n", 8));
  }
  const ProcessResult failed = runProcess("/bin/sh", {"-c", "echo 'Application failed'; exit 1"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "Application failed\n");
}

}  // namespace
