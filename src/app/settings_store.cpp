/*
 * Reads and writes single INI keys. Every read parses the whole file afresh through IniDocument
 * and falls back to the caller's default. Every write first checks its text with WhyNotStorable,
 * then rewrites the file through UpdateFileAtomically with the one key set. Integer and boolean
 * access is built on the string calls, so an integer is decimal text and a boolean is an integer.
 * File errors are swallowed on reads and turned into SettingsError on writes.
 */
#include "app/settings_store.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "app/ini_document.h"

namespace kx {
namespace {

// Yields nothing both when the key is absent and when ReadWholeFile throws FileError; any other
// exception passes through to the caller.
std::optional<std::string> StoredValue(const std::string& iniPath, const std::string& section,
                                       const std::string& key) {
  try {
    return IniDocument(ReadWholeFile(iniPath)).Value(section, key);
  } catch (const FileError&) {
    return std::nullopt;  // an unreadable file reads as one without keys
  }
}

// Accepts one optional leading '+', which from_chars alone rejects, then requires the whole rest
// to be an int in range. "+42" gives 42 and "-7" gives -7, while "42 ", "4x", "+" and an
// overflowing "99999999999" give nothing.
std::optional<int> ParseDecimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

bool BreaksLines(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// An empty string has no outer blanks, so an empty section name passes this test and the checks
// below; only the key is required to be non-empty.
bool HasOuterBlanks(const std::string& s) { return !s.empty() && (IsBlank(s.front()) || IsBlank(s.back())); }

}  // namespace

std::optional<std::string> WhyNotStorable(const std::string& section, const std::string& key,
                                          const std::string& value) {
  if (BreaksLines(section) || section.find(']') != std::string::npos || HasOuterBlanks(section))
    return "Invalid section name";
  // A key line must read back as that key: not as a comment or a section
  // header, and not trimmed to another name.
  if (key.empty() || BreaksLines(key) || key.find('=') != std::string::npos || HasOuterBlanks(key) ||
      std::string_view(";#[").find(key.front()) != std::string_view::npos)
    return "Invalid key name";
  // The value may hold '=', ';' or outer blanks; only a CR or LF is refused.
  if (BreaksLines(value)) return "A line break cannot be stored";
  return std::nullopt;
}

std::string ReadString(const std::string& iniPath, const std::string& section, const std::string& key,
                       const std::string& defaultValue) {
  // A key stored with an empty value returns that empty string, not the default.
  return StoredValue(iniPath, section, key).value_or(defaultValue);
}

int ReadInteger(const std::string& iniPath, const std::string& section, const std::string& key,
                int defaultValue) {
  // A key that is present but not decimal falls back to the default just like a missing one, so
  // "abc" with default 5 reads 5.
  const auto text = StoredValue(iniPath, section, key);
  if (!text) return defaultValue;
  return ParseDecimal(*text).value_or(defaultValue);
}

bool ReadBool(const std::string& iniPath, const std::string& section, const std::string& key,
              bool defaultValue) {
  // The default travels as 1 or 0, so a missing key gives defaultValue back. A stored "2" or "-1"
  // reads true, and a non-number such as "yes" falls back to the default.
  return ReadInteger(iniPath, section, key, defaultValue ? 1 : 0) != 0;
}

bool SectionReadable(const std::string& iniPath, const std::string& section) {
  try {
    // Any FileError, including a missing file, reads as the section not being there.
    return IniDocument(ReadWholeFile(iniPath)).HasKeys(section);
  } catch (const FileError&) {
    return false;
  }
}

SettingsError NotSavedError(const FileError& cause) {
  return SettingsError(std::string("The setting could not be saved. ") + cause.what());
}

void WriteString(const std::string& iniPath, const std::string& section, const std::string& key,
                 const std::string& value) {
  // The refusal is thrown before the try below, so this SettingsError (itself a FileError) is not
  // caught and rewrapped as NotSavedError, and the file is never touched.
  if (const auto refusal = WhyNotStorable(section, key, value))
    throw SettingsError(*refusal + " for [" + section + "] " + key + " in " + iniPath);
  try {
    // The lambda receives the file's current text and returns the whole new text, so keys written
    // by others before the update are kept. A FileError from reading or replacing becomes the
    // user-facing SettingsError.
    UpdateFileAtomically(iniPath, [&](const std::string& text) {
      IniDocument document(text);
      document.SetValue(section, key, value);
      return document.Text();
    });
  } catch (const FileError& error) {
    throw NotSavedError(error);
  }
}

void WriteInteger(const std::string& iniPath, const std::string& section, const std::string& key, int value) {
  // std::to_string gives plain decimal with a '-' for negatives, which ParseDecimal reads back
  // unchanged.
  WriteString(iniPath, section, key, std::to_string(value));
}

void WriteBool(const std::string& iniPath, const std::string& section, const std::string& key, bool value) {
  WriteString(iniPath, section, key, value ? "1" : "0");
}

}  // namespace kx
