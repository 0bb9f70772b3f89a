// The files below testdata/: any of its JSON files, and the table of
// texts that every surface runs, read into cases.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// A JSON file below testdata/.
nlohmann::json loadVectors(const std::string& relativePath);

// The table of texts, testdata/texts.json, that every surface runs: each
// row's bytes as each of the ways it lists saves them, with the verdict
// expected. A row of a command-line value has one case, its text as it is.
struct TextCase {
  std::string name;  // the row's name and how it was saved
  std::string kind;  // "private key", "public key" or "sealed text"
  bool asValue;      // a command-line value, which only the program has
  std::string bytes;
  nlohmann::json verdict;  // status, position, character, length and hint
};
std::vector<TextCase> textCases();
// The table's fixture: keys, the sealed message and its plaintext.
nlohmann::json textFixture();
// A verdict's character as the byte it stands for, -1 for none (null).
int characterOf(const nlohmann::json& verdict);
// The C interface's value of a status or hint named in the table.
int statusNamed(const std::string& name);
int hintNamed(const std::string& name);
