/*
 * Turns preset text into option lines and finds preset files on disk. ReadPresetFile returns the
 * raw text of the first candidate path that opens, and ParsePresetText splits such text into
 * trimmed name/value pairs, throwing on any non-blank line without both parts.
 */
#include "engine/options/preset_text.h"

#include <fstream>
#include <sstream>

#include "engine/support/ffmpeg_exception.h"
#include "engine/options/option_values.h"

namespace kx {
namespace {

// A preset is a few dozen lines; anything much larger is not a preset file.
constexpr std::streamoff kMaxPresetBytes = 1 << 20;

}  // namespace

std::vector<TOptionLine> ParsePresetText(const std::string& preset, const std::string& text) {
  std::vector<TOptionLine> lines;
  // The whole text is trimmed first, so blank lines before or after the content never reach the
  // loop.
  std::istringstream stream(Trim(text));
  std::string raw;
  while (std::getline(stream, raw)) {
    const std::string line = Trim(raw);
    if (line.empty()) continue;
    // The split is at the first "=", so the value may hold more of them: "x264opts=a=1" gives name
    // "x264opts", value "a=1".
    const size_t equals = line.find('=');
    const std::string name = equals == std::string::npos ? std::string() : Trim(line.substr(0, equals));
    const std::string value = equals == std::string::npos ? std::string() : Trim(line.substr(equals + 1));
    // A line without "=" gets an empty name and throws here, as does "name=" with nothing after
    // it; the error names the preset and quotes the trimmed line.
    if (name.empty() || value.empty()) throw FFmpegException(preset + ": Invalid syntax: \"" + line + "\"");
    lines.emplace_back(name, value);
  }
  return lines;
}

std::string ReadPresetFile(const std::string& name, const std::vector<std::string>& folders) {
  // The name as given is always tried first, even when relative, before any folder.
  std::vector<std::string> candidates = {name};
  if (!name.empty() && name.front() != '/')
    for (const std::string& folder : folders)
      if (!folder.empty()) candidates.push_back(folder + "/" + name);
  for (const std::string& path : candidates) {
    // Opened at the end (ate) so tellg gives the file size before anything is read.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) continue;
    // An oversized file throws at once instead of moving on to later candidates.
    if (file.tellg() > kMaxPresetBytes) throw FFmpegException("Preset \"" + name + "\" is too large");
    file.seekg(0);
    std::ostringstream text;
    text << file.rdbuf();
    // A read error ends the search, so it surfaces as "not found" rather than trying the remaining
    // candidates.
    if (file.bad()) break;
    return text.str();
  }
  throw FFmpegException("Preset \"" + name + "\" not found");
}

}  // namespace kx
