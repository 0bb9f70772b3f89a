// Built with the flags of every target: a copy into a buffer of known size
// whose length is known only when it runs, which the fortified memcpy checks
// (a call to __memcpy_chk) wherever _FORTIFY_SOURCE is on.
#include <cstring>

int main(int argc, char** argv) {
  char buffer[8] = {};
  if (argc > 1) std::memcpy(buffer, argv[1], std::strlen(argv[1]));
  return buffer[0];
}
