// Runs a program as a child process with the given arguments and standard
// input, and collects its standard output, standard error and exit status.
// The child has the default SIGPIPE and no descriptors but 0, 1 and 2.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct ProcessResult {
  int status = -1;  // the exit status, or 128 + signal number
  std::string out;
  std::string err;
};

struct ProcessOptions {
  // Bytes for standard input; without a value standard input is closed.
  std::optional<std::string> input = std::string();
  // When set, standard output goes to this file instead of being captured.
  std::string stdoutPath;
  // Standard output a pipe whose reading end is already closed.
  bool stdoutClosedPipe = false;
  // When true, standard input is a file holding `input`, not a pipe.
  bool inputFromFile = false;
};

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});
