/*
 * Zeroes the soft and hard core limits, then clears dumpability.
 */
#include "protect.hpp"

#include <sys/prctl.h>
#include <sys/resource.h>

void protectProcessMemory() {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}
