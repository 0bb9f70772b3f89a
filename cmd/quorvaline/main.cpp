// quorvaline: authenticated public-key encryption of short messages.
//
// The first argument names the command; the arguments after it belong to the
// command. Results, the usage summary and the unknown-command line go to
// standard output; error lines and option listings go to standard error. The
// exit status is 0 on success, 1 on a failure and 2 when a command's options
// cannot be parsed.
#include <string>
#include <vector>

#include "commands.hpp"
#include "io.hpp"
#include "protect.hpp"

namespace {

// The usage summary names the program as "quorvaline" whatever it was started as.
void printUsage() {
  writeOut(
      "Usage:\n"
      "  quorvaline keygen\n"
      "  quorvaline encrypt -sender-priv <key> -recipient-pub <key> -msg <message>\n"
      "  quorvaline decrypt -recipient-priv <key> -sender-pub <key> -ciphertext <hex>\n");
}

}  // namespace

int main(int argc, char** argv) {
  protectProcessMemory();
  if (argc < 2) {
    printUsage();
    exitWith(1);
  }
  const std::string_view command = argv[1];
  const engine::Engine e;
  const std::vector<std::string_view> args(argv + 2, argv + argc);

  if (command == "keygen") {
    handleKeygen(e);
  } else if (command == "encrypt") {
    handleEncrypt(e, args);
  } else if (command == "decrypt") {
    handleDecrypt(e, args);
  } else {
    writeOut("Unknown command: " + std::string(command) + "\n");
    printUsage();
    exitWith(1);
  }
  exitWith(0);
}
