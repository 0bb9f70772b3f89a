/* Runs a command and writes the largest resident set it reached, in KiB, to
 * standard error.
 * Linux counts the pages a child had before exec in its peak, so the
 * launcher is a small static program: what it adds is a few pages, the same
 * for every command, where /usr/bin/time adds its own whole resident set.
 *   peak_memory COMMAND [ARGS...]
 */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return 1;
  fprintf(stderr, "%ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
