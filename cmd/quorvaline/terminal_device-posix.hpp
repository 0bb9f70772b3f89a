// The terminal that standard input is, as POSIX reaches it: which one it
// is, whether the process is its foreground job, waiting until it is, and
// writes that a signal handler may make.
#pragma once

#include <string_view>

namespace posix_terminal {

// The terminal that standard input is: read and written through the
// controlling terminal when that is the same one, so that prompts do not
// depend on where standard error goes; otherwise standard input itself, with
// prompts on standard error.
struct Terminal {
  int in;
  int out;
};

Terminal theTerminal();

// Whether a prompt has been written, so that typing may have been asked for.
extern bool promptShown;

// A terminal that is not the controlling one has no foreground job to wait
// for.
bool inForeground(int fd);

// Until the process is the terminal's foreground job, lets the terminal
// stop it as it stops a background job that acts on it (SIGTTOU), so that a
// job started with & waits for fg. tcdrain asks the kernel, which tells
// foreground from background and stops the job in one step (a test and a
// stop of our own would leave a moment between them), and changes nothing
// of the terminal. Gives false when it cannot wait: SIGTTOU is ignored, or
// the process group is orphaned and the stop never comes.
bool waitForForeground(int fd);

// Writes with write(2) alone, so that the signal handlers may call it.
void writeRaw(int fd, std::string_view text);

}  // namespace posix_terminal
