// Linked into a build of the program for one test alone, with
// -Wl,--wrap=write: every write to standard output or standard error moves
// at most 1000 bytes, as a write to a pipe, a terminal or a socket may, so
// that the test sees whether the program goes on where a write stopped.
#include <unistd.h>

#include <algorithm>

extern "C" ssize_t __real_write(int fd, const void* data, size_t size);

extern "C" ssize_t __wrap_write(int fd, const void* data, size_t size) {
  if (fd == STDOUT_FILENO || fd == STDERR_FILENO) size = std::min<size_t>(size, 1000);
  return __real_write(fd, data, size);
}
