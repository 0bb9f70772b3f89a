/*
 * Rebuilds, byte for byte, what PowerShell and Notepad write for a text. savedBy first turns line
 * ends into CR LF, then adds the last line end, the mark or the UTF-16 encoding that the chosen
 * saving calls for; utf16Of writes no mark itself, so its callers put one in front.
 */
#include "windows_saving.hpp"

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

std::string utf16Of(std::string_view text, bool bigEndian) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
    // Keeps the lead byte's payload bits; each continuation byte then adds six more, so C3 A9
    // gives 3, then 0xE9.
    char32_t point = length == 1 ? c : c & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) point = point << 6 | (text[i + k] & 0x3f);
    i += length;
    const auto unit = [&](char16_t u) {
      const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xff);
      out += bigEndian ? std::string{high, low} : std::string{low, high};
    };
    if (point < 0x10000) {
      unit(static_cast<char16_t>(point));
    } else {
      // The high surrogate carries the upper ten bits and comes first in either byte order;
      // bigEndian swaps only the bytes within a unit.
      unit(static_cast<char16_t>(0xd800 + ((point - 0x10000) >> 10)));
      unit(static_cast<char16_t>(0xdc00 + ((point - 0x10000) & 0x3ff)));
    }
  }
  return out;
}

std::string savedBy(WindowsSaving saving, std::string_view text) {
  std::string lines;
  for (const char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  switch (saving) {
    case WindowsSaving::kPowerShell5Redirect:
      // PowerShell ends the last line too, whereas the Notepad cases leave an unfinished line as
      // it is.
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
