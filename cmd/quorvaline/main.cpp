// quorvaline: authenticated public-key encryption of short messages.
//
// The first argument names the command; the arguments after it belong to the
// command. Results, the usage summary and the unknown-command line go to
// standard output; error lines and option listings go to standard error. The
// exit status is 0 on success, 1 on a failure and 2 when a command's options
// cannot be parsed. The process ends only by returning from main, so that
// everything that held a secret has been wiped by then.
#include <new>
#include <string>
#include <vector>

#include "command_options.hpp"
#include "commands.hpp"
#include "io.hpp"
#include "system.hpp"
#include "terminal.hpp"

namespace {

void printUsage() { writeOut(usageSummary()); }

int run(const std::vector<std::string_view>& arguments) {
  if (arguments.size() < 2) {
    printUsage();
    return 1;
  }
  const std::string_view command = arguments[1];
  const engine::Engine e;
  const std::vector<std::string_view> args(arguments.begin() + 2, arguments.end());

  if (command == "keygen") return handleKeygen(e);
  if (command == "encrypt") return handleEncrypt(e, args);
  if (command == "decrypt") return handleDecrypt(e, args);
  writeOut("Unknown command: " + std::string(command) + "\n");
  printUsage();
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  prepareProcess();
  int status;
  // Running out of memory unwinds to here, wiping on the way.
  try {
    status = run(programArguments(argc, argv));
  } catch (const std::bad_alloc&) {
    writeErr("Error: out of memory\n");
    status = 1;
  }
  status = finalStatus(status);
  if (status != 0) discardUnreadTyping();
  return status;
}
