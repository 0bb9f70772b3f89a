/*
 * Reads JSON test data and expands texts.json into cases: a row's placeholders are filled from the
 * fixture, then the text is encoded once for each saving that applies to it. The other functions
 * turn a verdict's character, status and hint into the numbers tests compare. Nothing is cached,
 * so each load parses its file again.
 */
#include "testdata.hpp"

#include <fstream>
#include <stdexcept>

#include "hex_values.hpp"
#include "windows_saving.hpp"

nlohmann::json loadVectors(const std::string& relativePath) {
  const std::string path = std::string(QUORVALINE_TESTDATA_DIR) + "/" + relativePath;
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot open " + path);
  return nlohmann::json::parse(file);
}

namespace {

// `text` with each {NAME} of the fixture replaced by its value.
std::string withFixture(std::string text, const nlohmann::json& fixture) {
  for (const auto& [name, value] : fixture.items()) {
    const std::string placeholder = "{" + name + "}";
    // The search restarts at the front after each replacement, so a fixture value must not contain
    // its own placeholder, or the loop would not end.
    for (std::size_t at; (at = text.find(placeholder)) != std::string::npos;)
      text.replace(at, placeholder.size(), value.get<std::string>());
  }
  return text;
}

// Only the utf16 savings are matched by prefix, so only they can take "-cut": "utf16le-mark-cut"
// gives FF FE, the text and one byte less, while "lf-cut" throws.
std::string savedAs(const std::string& saving, std::string text) {
  const bool cut = saving.ends_with("-cut");
  std::string bytes;
  if (saving == "lf") {
    bytes = text;
  } else if (saving == "crlf") {
    for (const char c : text) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
  } else if (saving == "utf8-mark") {
    bytes = "\xef\xbb\xbf" + text;
  } else if (saving.starts_with("utf16le")) {
    bytes = (saving.starts_with("utf16le-mark") ? "\xff\xfe" : "") + utf16Of(text);
  } else if (saving.starts_with("utf16be")) {
    bytes = (saving.starts_with("utf16be-mark") ? "\xfe\xff" : "") + utf16Of(text, true);
  } else {
    throw std::runtime_error("texts.json: no saving " + saving);
  }
  // Dropping one byte leaves half a UTF-16 unit at the end; without a mark the text must not be
  // empty, since there would be nothing to drop.
  if (cut) bytes.pop_back();
  return bytes;
}

}  // namespace

nlohmann::json textFixture() { return loadVectors("texts.json")["fixture"]; }

std::vector<TextCase> textCases() {
  const nlohmann::json table = loadVectors("texts.json");
  std::vector<TextCase> cases;
  for (const nlohmann::json& row : table["rows"]) {
    const std::string name = row["name"];
    const bool asValue = row.value("way", "file") == "value";
    if (row.contains("bytes")) {
      // Raw bytes bypass placeholders and savings, and give exactly one case.
      const auto bytes = bytesOf(row["bytes"].get<std::string>());
      cases.push_back({name + " (bytes)", row["kind"], asValue,
                       std::string(bytes.begin(), bytes.end()), row["verdict"]});
      continue;
    }
    const std::string text = withFixture(row["text"], table["fixture"]);
    // A command-line value ignores "saved"; a file row without that list takes the table's default
    // savings.
    const nlohmann::json savings =
        asValue ? nlohmann::json::array({"lf"}) : row.value("saved", table["savings"]["default"]);
    for (const std::string saving : savings)
      cases.push_back({name + " (" + saving + ")", row["kind"], asValue, savedAs(saving, text),
                       row["verdict"]});
  }
  return cases;
}

int characterOf(const nlohmann::json& verdict) {
  if (!verdict.contains("character") || verdict["character"].is_null()) return -1;
  const std::string utf8 = verdict["character"];
  const auto first = static_cast<unsigned char>(utf8[0]);
  if (first < 0x80) return first;
  // Joins the five low bits of a two-byte lead with six of the next byte: C3 A9 gives 3 << 6 |
  // 0x29, which is 0xE9. Longer sequences are not handled, so the table must stay below U+0800.
  return (first & 0x1f) << 6 | (static_cast<unsigned char>(utf8[1]) & 0x3f);
}

int statusNamed(const std::string& name) {
  if (name == "QV_OK") return 0;
  if (name == "QV_ERR_INVALID_HEX") return -1;
  if (name == "QV_ERR_INVALID_SIZE") return -2;
  throw std::runtime_error("texts.json: no status " + name);
}

// A hint's value is its index here, from NONE as 0 to NOT_ITS_OWN_PUBLIC_KEY as 18, so the order
// must follow the C interface, and a name inserted in the middle shifts those after it.
int hintNamed(const std::string& name) {
  static const char* const kNames[] = {"NONE",
                                       "FILE_NAME",
                                       "WHOLE_KEYGEN_LINE",
                                       "KEYGEN_FIRST_LINE",
                                       "KEYGEN_PRIVATE_LINE",
                                       "KEYGEN_PUBLIC_LINE",
                                       "KEYGEN_CUT_SHORT",
                                       "ENCRYPT_LINE",
                                       "SEALED_WHERE_KEY",
                                       "CHARACTER_BEFORE_KEY",
                                       "NO_BREAK_AFTER_KEY",
                                       "UTF8_MARK",
                                       "UTF16_NOT_ASCII",
                                       "UTF16_WITHOUT_MARK",
                                       "UTF32",
                                       "NOT_ASCII",
                                       "NOT_TEXT",
                                       "CUT_IN_CHARACTER",
                                       "NOT_ITS_OWN_PUBLIC_KEY"};
  for (std::size_t i = 0; i < std::size(kNames); ++i)
    if (name == kNames[i]) return static_cast<int>(i);
  throw std::runtime_error("texts.json: no hint " + name);
}
