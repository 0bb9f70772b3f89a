/*
 * Turns test constants into bytes and keys, writes texts in the byte forms Windows programs save,
 * and expands texts.json into cases. The parts meet in textCases: it fills in the fixture's
 * values, has savedAs encode the text, through utf16Of where needed, and decodes rows given as raw
 * bytes with bytesOf. Hexadecimal the engine rejects, a file that cannot be opened and unknown
 * saving, status or hint names all end in exceptions, so faulty test data cannot pass as a result.
 */
#include "support.hpp"

#include <fstream>
#include <stdexcept>

#include "hex.hpp"

std::vector<std::uint8_t> bytesOf(std::string_view hex) {
  auto bytes = engine::HexDecode(hex);
  if (!bytes) throw std::invalid_argument(std::string("bad hex in test data: ") + std::string(hex));
  return *bytes;
}

// Copies exactly the view's length: no terminator is added, and zero bytes inside the text stay.
std::vector<std::uint8_t> bytesOfText(std::string_view text) { return {text.begin(), text.end()}; }

engine::X25519PrivateKey privateKeyOf(std::string_view hex) {
  auto key = engine::Engine{}.DecodePrivateKey(hex);
  if (!key)
    throw std::invalid_argument(std::string("bad private key in test data: ") + std::string(hex));
  return *key;
}

engine::X25519PublicKey publicKeyOf(std::string_view hex) {
  auto key = engine::Engine{}.DecodePublicKey(hex);
  if (!key)
    throw std::invalid_argument(std::string("bad public key in test data: ") + std::string(hex));
  return *key;
}

// A file that cannot be opened throws std::runtime_error with its path, while malformed JSON
// throws the library's own parse error.
nlohmann::json loadVectors(const std::string& relativePath) {
  const std::string path = std::string(QUORVALINE_TESTDATA_DIR) + "/" + relativePath;
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot open " + path);
  return nlohmann::json::parse(file);
}

const char* nameOf(WindowsSaving saving) {
  switch (saving) {
    case WindowsSaving::kPowerShell5Redirect:
      return "Windows PowerShell 5.1's > and Out-File";
    case WindowsSaving::kPowerShell7Redirect:
      return "PowerShell 7's >";
    case WindowsSaving::kNotepadUtf8WithBom:
      return "Notepad's UTF-8 with BOM";
    case WindowsSaving::kNotepadUnicode:
      return "Notepad's Unicode";
    case WindowsSaving::kNotepadUnicodeBigEndian:
      return "Notepad's Unicode big endian";
  }
  return "";
}

// Decodes one UTF-8 character at a time and writes it as one or two UTF-16 units. The input must
// be well-formed: continuation bytes are neither checked nor tested against the end of the text.
std::string utf16Of(std::string_view text, bool bigEndian) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
    // The shift leaves just the payload bits of the lead byte: 0x1f for two bytes, 0x0f for three,
    // 0x07 for four. E2 82 AC starts as 2, then grows to 0x82 and 0x20AC.
    char32_t point = length == 1 ? c : c & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) point = point << 6 | (text[i + k] & 0x3f);
    i += length;
    const auto unit = [&](char16_t u) {
      // The braces build a string of exactly two characters, so the zero high byte of an ASCII
      // character is kept.
      const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xff);
      out += bigEndian ? std::string{high, low} : std::string{low, high};
    };
    if (point < 0x10000) {
      unit(static_cast<char16_t>(point));
    } else {
      // Points above U+FFFF need a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper
      // bits 0x3D give D83D and whose low ten bits 0x200 give DE00.
      unit(static_cast<char16_t>(0xd800 + ((point - 0x10000) >> 10)));
      unit(static_cast<char16_t>(0xdc00 + ((point - 0x10000) & 0x3ff)));
    }
  }
  return out;
}

// Line ends become CR LF before any encoding, so utf16Of widens the CR as well. A text that
// already holds CR LF would come out with CR CR LF, hence the bare "\n" it expects.
std::string savedBy(WindowsSaving saving, std::string_view text) {
  std::string lines;
  for (const char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  switch (saving) {
    case WindowsSaving::kPowerShell5Redirect:
      // Adds the last line end only where it is missing: "a" and "a\n" both become FF FE 61 00 0D
      // 00 0A 00, and an empty text becomes the mark and one line end.
      if (!lines.ends_with("\r\n")) lines += "\r\n";
      return "\xff\xfe" + utf16Of(lines);
    case WindowsSaving::kPowerShell7Redirect:
      if (!lines.ends_with("\r\n")) lines += "\r\n";
      return lines;
    case WindowsSaving::kNotepadUtf8WithBom:
      return "\xef\xbb\xbf" + lines;
    case WindowsSaving::kNotepadUnicode:
      return "\xff\xfe" + utf16Of(lines);
    case WindowsSaving::kNotepadUnicodeBigEndian:
      return "\xfe\xff" + utf16Of(lines, true);
  }
  return lines;
}

namespace {

// `text` with each {NAME} of the fixture replaced by its value.
std::string withFixture(std::string text, const nlohmann::json& fixture) {
  for (const auto& [name, value] : fixture.items()) {
    const std::string placeholder = "{" + name + "}";
    // Each search starts again from the front, so a value that held its own placeholder would keep
    // the loop running for ever.
    for (std::size_t at; (at = text.find(placeholder)) != std::string::npos;)
      text.replace(at, placeholder.size(), value.get<std::string>());
  }
  return text;
}

// "lf", "crlf" and "utf8-mark" must match exactly; the UTF-16 names are matched by prefix, which
// leaves room for "-mark" and "-cut" after them.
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
  // Cuts in the middle of the last UTF-16 unit: little-endian text loses a high byte, big-endian
  // text a low one.
  if (cut) bytes.pop_back();
  return bytes;
}

}  // namespace

// The fixture is copied out before the temporary document is destroyed.
nlohmann::json textFixture() { return loadVectors("texts.json")["fixture"]; }

std::vector<TextCase> textCases() {
  // The table is const, so operator[] does not add a missing key, and reading one is undefined;
  // optional fields therefore go through contains or value.
  const nlohmann::json table = loadVectors("texts.json");
  std::vector<TextCase> cases;
  for (const nlohmann::json& row : table["rows"]) {
    const std::string name = row["name"];
    const bool asValue = row.value("way", "file") == "value";
    if (row.contains("bytes")) {
      const auto bytes = bytesOf(row["bytes"].get<std::string>());
      cases.push_back({name + " (bytes)", row["kind"], asValue,
                       std::string(bytes.begin(), bytes.end()), row["verdict"]});
      continue;
    }
    const std::string text = withFixture(row["text"], table["fixture"]);
    // A command-line value always gets the single saving "lf", which leaves its text unchanged,
    // whatever the row lists.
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
  // Covers two-byte UTF-8 only, enough for characters that stand for one byte: U+00FF is C3 BF,
  // and 3 << 6 | 0x3f gives 255.
  return (first & 0x1f) << 6 | (static_cast<unsigned char>(utf8[1]) & 0x3f);
}

int statusNamed(const std::string& name) {
  if (name == "QV_OK") return 0;
  if (name == "QV_ERR_INVALID_HEX") return -1;
  if (name == "QV_ERR_INVALID_SIZE") return -2;
  throw std::runtime_error("texts.json: no status " + name);
}

// The position in this list is the value returned, so UTF8_MARK is 11; keep the order in step with
// the C interface.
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
