// Helpers shared by the tests.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine.hpp"

// The bytes of a hexadecimal text that the test knows to be valid.
std::vector<std::uint8_t> bytesOf(std::string_view hex);

// The bytes of a text, as the command line passes them.
std::vector<std::uint8_t> bytesOfText(std::string_view text);

engine::X25519PrivateKey privateKeyOf(std::string_view hex);
engine::X25519PublicKey publicKeyOf(std::string_view hex);

// A JSON file below testdata/.
nlohmann::json loadVectors(const std::string& relativePath);

// How Windows saves a text, byte for byte, for the tests of texts that
// travel from Windows. Windows PowerShell 5.1's `>` is its Out-File, which
// writes UTF-16 LE after the mark FF FE and ends every line, the last
// included, with CR LF; PowerShell 7's `>` writes UTF-8 without a mark, CR
// LF likewise. Notepad's "UTF-8 with BOM" writes EF BB BF first, "Unicode"
// FF FE and UTF-16 LE, "Unicode big endian" FE FF and UTF-16 BE, each with
// the lines as they were, CR LF typed at Windows, and nothing added.
enum class WindowsSaving {
  kPowerShell5Redirect,
  kPowerShell7Redirect,
  kNotepadUtf8WithBom,
  kNotepadUnicode,
  kNotepadUnicodeBigEndian,
};
inline constexpr WindowsSaving kWindowsSavings[] = {
    WindowsSaving::kPowerShell5Redirect, WindowsSaving::kPowerShell7Redirect,
    WindowsSaving::kNotepadUtf8WithBom, WindowsSaving::kNotepadUnicode,
    WindowsSaving::kNotepadUnicodeBigEndian};
const char* nameOf(WindowsSaving saving);
// `text`, ASCII with lines ended by "\n", as `saving` writes it.
std::string savedBy(WindowsSaving saving, std::string_view text);
// UTF-16 of `text`, UTF-8 or ASCII, with no mark: little-endian unless
// `bigEndian`.
std::string utf16Of(std::string_view text, bool bigEndian = false);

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
