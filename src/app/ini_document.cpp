/*
 * Parses INI text into lines once, splitting at LF, and answers each query by rescanning those
 * lines. Find walks them while tracking the current section; Value and SetValue both rely on it,
 * so a read and a later write agree on which line is meant. Text joins the lines with LF, and the
 * carriage returns the lines kept bring CRLF text back byte for byte.
 */
#include "app/ini_document.h"

#include <algorithm>
#include <cctype>

namespace kx {
namespace {

// A line keeps its carriage return (lines are split at LF only, so every
// line is written back as it was read); it counts as a blank here.
std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// "[name]" → name; anything else → none.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  const auto close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // "[ main ] ; note" gives "main"; anything after the first ']' is ignored.
  return Trim(line.substr(1, close - 1));
}

bool IsComment(std::string_view line) {
  line = Trim(line);
  return !line.empty() && (line.front() == ';' || line.front() == '#');
}

// "key=value" → key; comments, lines without "=" and "=value" → none.
std::optional<std::string_view> KeyOf(std::string_view line) {
  if (IsComment(line)) return std::nullopt;
  // The first '=' splits the line, so "k=a=b" has the key k.
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const auto key = Trim(line.substr(0, eq));
  if (key.empty()) return std::nullopt;
  return key;
}

}  // namespace

IniDocument::IniDocument(std::string_view text) {
  std::size_t start = 0;
  // The loop stops at the end, so a final "\n" adds no empty line; Text gives every line a "\n",
  // so text without a final newline gains one.
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    // Only the first line decides; text starting with an empty line keeps LF.
    if (lines_.empty() && !line.empty() && line.back() == '\r') lineEnd_ = "\r";
    lines_.emplace_back(line);
    start = end + 1;
  }
}

IniDocument::Place IniDocument::Find(std::string_view section, std::string_view key) const {
  Place place;
  bool inSection = false;
  bool inFirstSection = false;  // new keys go into the first section of that name
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (const auto name = SectionOf(lines_[i])) {
      inSection = SameName(*name, section);
      // A later section with the same name is still searched for the key, but only the first one
      // receives new keys.
      inFirstSection = inSection && !place.sectionEnd;
      if (inFirstSection) place.sectionEnd = i + 1;
      continue;
    }
    // Lines before the first header belong to no section and are never matched.
    if (!inSection) continue;
    if (const auto k = KeyOf(lines_[i]); k && SameName(*k, key)) {
      place.keyLine = i;
      return place;
    }
    // For "[a]\nx=1\n\n[b]", sectionEnd becomes 1 at the header and 2 after x=1; the blank line
    // leaves it at 2, so a new key in a goes before that blank line.
    if (inFirstSection && !Trim(lines_[i]).empty()) place.sectionEnd = i + 1;
  }
  return place;
}

std::optional<std::string> IniDocument::Value(std::string_view section, std::string_view key) const {
  const auto place = Find(section, key);
  if (!place.keyLine) return std::nullopt;
  const std::string_view line = lines_[*place.keyLine];
  // For "k = a=b\r", the text after the first '=' is trimmed to "a=b".
  return std::string(Trim(line.substr(line.find('=') + 1)));
}

bool IniDocument::HasKeys(std::string_view section) const {
  bool inSection = false;
  for (const std::string& line : lines_) {
    // Key lines in any section of that name count, and lines before the first header never do.
    if (const auto name = SectionOf(line))
      inSection = SameName(*name, section);
    else if (inSection && KeyOf(line))
      return true;
  }
  return false;
}

void IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  // The whole line is rewritten, so "k = v ; note" becomes "k=new" and its spacing and trailing
  // text are lost.
  std::string line = std::string(key) + "=" + std::string(value) + lineEnd_;
  const auto place = Find(section, key);
  if (place.keyLine) {
    lines_[*place.keyLine] = std::move(line);
  } else if (place.sectionEnd) {
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*place.sectionEnd), std::move(line));
  } else {
    // The new header takes the document's line end too, so CRLF text stays CRLF.
    lines_.push_back("[" + std::string(section) + "]" + lineEnd_);
    lines_.push_back(std::move(line));
  }
}

std::string IniDocument::Text() const {
  std::string text;
  for (const auto& line : lines_) text += line + "\n";
  return text;
}

}  // namespace kx
