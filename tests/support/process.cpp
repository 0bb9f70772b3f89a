#include "process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {

struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe makePipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  return {fds[0], fds[1]};
}

// A file holding `input`, unlinked already, at its start, for the child's
// standard input: in the place of a pipe's writing end, with no reading end.
Pipe fileHolding(const std::string& input) {
  char path[] = "/tmp/quorvaline-input-XXXXXX";
  const int fd = mkostemp(path, O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("mkostemp failed");
  unlink(path);
  for (std::size_t written = 0; written < input.size();) {
    const ssize_t n = write(fd, input.data() + written, input.size() - written);
    if (n <= 0) throw std::runtime_error("write failed");
    written += static_cast<std::size_t>(n);
  }
  lseek(fd, 0, SEEK_SET);
  return {-1, fd};
}

[[noreturn]] void execChild(const std::string& program, const std::vector<std::string>& args,
                            const ProcessOptions& options, const Pipe& in, const Pipe& out,
                            const Pipe& err) {
  if (options.inputFromFile) {
    dup2(in.write, 0);  // the file, in place of a pipe's end
  } else if (options.input) {
    dup2(in.read, 0);
  } else {
    close(0);
  }
  if (options.stdoutClosedPipe) {
    const Pipe closed = makePipe();
    close(closed.read);
    dup2(closed.write, 1);
  } else if (options.stdoutPath.empty()) {
    dup2(out.write, 1);
  } else {
    int fd = open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) _exit(126);
    dup2(fd, 1);
  }
  dup2(err.write, 2);
  // The child starts as the program would from a shell: with the default
  // SIGPIPE (the parent ignores it, and that would survive exec) and with
  // standard input, output and error alone.
  signal(SIGPIPE, SIG_DFL);
  close_range(3, ~0u, 0);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

void closeAndForget(int& fd) {
  close(fd);
  fd = -1;
}

// Feeds standard input and drains both outputs at once, so a child that
// writes much before it reads cannot block on a full pipe.
void exchange(const std::string& input, int inFd, int outFd, int errFd, ProcessResult& result) {
  std::size_t written = 0;
  if (input.empty() && inFd >= 0) closeAndForget(inFd);
  char buffer[65536];
  while (inFd >= 0 || outFd >= 0 || errFd >= 0) {
    pollfd fds[3] = {{inFd, POLLOUT, 0}, {outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    if (inFd >= 0 && fds[0].revents) {
      ssize_t n = write(inFd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n <= 0 || written == input.size()) closeAndForget(inFd);
    }
    int* readFds[2] = {&outFd, &errFd};
    std::string* sinks[2] = {&result.out, &result.err};
    for (int i = 0; i < 2; ++i) {
      if (*readFds[i] < 0 || !fds[i + 1].revents) continue;
      ssize_t n = read(*readFds[i], buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        closeAndForget(*readFds[i]);
      }
    }
  }
}

ProcessResult runOnce(const std::string& program, const std::vector<std::string>& args,
                      const ProcessOptions& options) {
  signal(SIGPIPE, SIG_IGN);
  Pipe in = options.inputFromFile ? fileHolding(options.input.value_or("")) : makePipe();
  Pipe out = makePipe(), err = makePipe();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) execChild(program, args, options, in, out, err);

  if (options.inputFromFile) closeAndForget(in.write);  // the child has it
  close(in.read);
  close(out.write);
  close(err.write);
  ProcessResult result;
  exchange(options.inputFromFile ? "" : options.input.value_or(""), in.write, out.read, err.read,
           result);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Wine, under load, now and then fails to start a Windows program at all, and
// says so on standard output in the words of its start.exe, with status 1:
// the program never ran, so it is started again.
bool wineFailedToStart(const ProcessResult& result) {
  return result.status == 1 && result.out.starts_with("Application could not be started");
}

}  // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  ProcessResult result = runOnce(program, args, options);
  for (int attempt = 1; attempt < 3 && wineFailedToStart(result); ++attempt) {
    result = runOnce(program, args, options);
  }
  return result;
}
