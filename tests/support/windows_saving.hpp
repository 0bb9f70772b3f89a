// How Windows saves a text, byte for byte, for the tests of texts that
// travel from Windows. Windows PowerShell 5.1's `>` is its Out-File, which
// writes UTF-16 LE after the mark FF FE and ends every line, the last
// included, with CR LF; PowerShell 7's `>` writes UTF-8 without a mark, CR
// LF likewise. Notepad's "UTF-8 with BOM" writes EF BB BF first, "Unicode"
// FF FE and UTF-16 LE, "Unicode big endian" FE FF and UTF-16 BE, each with
// the lines as they were, CR LF typed at Windows, and nothing added.
#pragma once

#include <string>
#include <string_view>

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
