/*
 * Builds argument lists, starts the program once for each run, and checks or takes apart what it
 * wrote. sealedFrom links two runs: the text it cuts from encrypt's output goes into decryptArgs
 * for the next.
 */
#include "program_under_test.hpp"

#include <gtest/gtest.h>

#include <utility>

ProcessResult run(const Args& args, std::optional<std::string> input) {
  return runProcess(QUORVALINE_BINARY, args, {std::move(input), ""});
}

ProcessResult runFromFile(const Args& args, const std::string& input) {
  ProcessOptions fromFile;
  fromFile.input = input;
  fromFile.inputFromFile = true;
  return runProcess(QUORVALINE_BINARY, args, fromFile);
}

std::string argsText(const Args& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + arg + "]";
  return text;
}

void expectExact(const ExactCase& c) {
  const ProcessResult result = run(c.args);
  EXPECT_EQ(result.status, c.status) << argsText(c.args);
  EXPECT_EQ(result.out, c.out) << argsText(c.args);
  EXPECT_EQ(result.err, c.err) << argsText(c.args);
}

std::string sealedFrom(const ProcessResult& encrypted) {
  EXPECT_EQ(encrypted.status, 0) << encrypted.err;
  EXPECT_EQ(encrypted.out.rfind("Ciphertext: ", 0), 0u);
  // "Ciphertext: " is 12 characters and the newline at the end one more, so 13 come off: a line of
  // 157 bytes gives 144 digits. The expectations above do not stop the test, and substr throws if
  // the output is shorter than 12.
  return encrypted.out.substr(12, encrypted.out.size() - 13);
}

Args encryptArgs(const std::string& priv, const std::string& pub, const std::string& msg) {
  return {"encrypt", "-sender-priv", priv, "-recipient-pub", pub, "-msg", msg};
}

Args decryptArgs(const std::string& priv, const std::string& pub, const std::string& sealed) {
  return {"decrypt", "-recipient-priv", priv, "-sender-pub", pub, "-ciphertext", sealed};
}

std::string bobKeyFile(const std::string& newline) {
  return "Generated KeyPair:" + newline + "Private Key: " + kBobPriv + newline +
         "Public Key:  " + kBobPub + newline;
}
