#include "profiles/profile_files.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/atomic_file.h"
#include "app/ini_document.h"
#include "base/program_folder.h"
#include "app/settings_store.h"
#include "profiles/profile_catalogue.h"

namespace kx {
namespace {

void InstallWhenMissing(const std::string& fileName, const std::string& target) {
  const std::string installed = InstalledIniPath(fileName);
  try {
    CheckRegularFile(target);
  } catch (const FileError& cause) {
    throw SettingsError(cause.what());
  }
  std::error_code error;
  if (std::filesystem::exists(target, error) || error || !std::filesystem::exists(installed, error)) return;
  try {
    WriteFileAtomically(target, ReadWholeFile(installed));
  } catch (const FileError& cause) {
    throw NotSavedError(cause);
  }
}

// The keys of `section` in an INI text, in file order.
std::vector<std::pair<std::string, std::string>> SectionLines(std::string_view text, const std::string& section) {
  std::vector<std::pair<std::string, std::string>> lines;
  const IniDocument document(text);
  bool inside = false;
  size_t begin = 0;
  while (begin < text.size()) {
    const size_t end = std::min(text.find('\n', begin), text.size());
    std::string_view line = text.substr(begin, end - begin);
    begin = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with('[')) {
      inside = line == "[" + section + "]";
      continue;
    }
    const size_t equals = line.find('=');
    if (!inside || equals == std::string_view::npos || line.starts_with(';')) continue;
    const std::string key(line.substr(0, equals));
    if (const auto value = document.Value(section, key)) lines.emplace_back(key, *value);
  }
  return lines;
}

// A file from an earlier version lacks the sections of profiles added since:
// each catalogue profile whose section has no `marker` key gets the
// installed section's keys. Sections already there stay as they are.
void AddMissingSections(const std::string& fileName, const std::string& target, const char* marker) {
  const std::string installed = InstalledIniPath(fileName);
  std::error_code error;
  if (!std::filesystem::exists(installed, error) || !std::filesystem::exists(target, error)) return;
  // A file without the first profile is no earlier version's but a broken
  // one: it stays as it is, and the conversion says so (profile_source.h).
  if (!SectionReadable(target, FormatSection(kDefaultFormatCode))) return;
  const std::string text = ReadWholeFile(installed);
  const auto groups = ProfileGroups();
  for (size_t group = 0; group < groups.size(); ++group)
    for (size_t entry = 0; entry < groups[group].names.size(); ++entry) {
      const std::string section = FormatSection(FormatCode(static_cast<int>(group), static_cast<int>(entry)));
      if (!ReadString(target, section, marker, "").empty()) continue;
      for (const auto& [key, value] : SectionLines(text, section)) WriteString(target, section, key, value);
    }
}

}  // namespace

std::string InstalledIniPath(const std::string& fileName) { return ProgramFolder() + "data/" + fileName; }

void InstallProfileFiles(const std::string& formatIni, const std::string& settingsIni) {
  InstallWhenMissing(kFormatIniFile, formatIni);
  InstallWhenMissing(kSettingsIniFile, settingsIni);
  try {
    AddMissingSections(kFormatIniFile, formatIni, "FileExt");
    AddMissingSections(kSettingsIniFile, settingsIni, "Description");
  } catch (const FileError& cause) {
    throw NotSavedError(cause);
  }
}

}  // namespace kx
