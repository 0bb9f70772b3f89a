// Keeping the process's secrets inside it.
#pragma once

// Turns core dumps off and makes the process non-dumpable, so that a crash
// never writes a private key to disk and no other process of the same user
// can read its memory or attach to it (/proc/PID/mem, environ, ptrace).
// Called first thing in main, before any key is read. Both calls only take
// rights away from the process itself, which the kernel always allows, so
// there is no failure to report.
void protectProcessMemory();
