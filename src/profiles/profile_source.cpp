/*
 * Chooses, for each INI file, where a conversion reads the current profile's section. The user's
 * file is used when it yields the section; otherwise the installed copy is used when that one
 * does, with a note for the user for each substitution. An unknown profile code also adds a note.
 */
#include "profiles/profile_source.h"

#include "app/settings_store.h"
#include "profiles/profile_catalogue.h"
#include "profiles/profile_files.h"

namespace kx {
namespace {

// `path`, or the installed file of that kind when `path` cannot give the section.
std::string ReadableFile(const std::string& path, const std::string& shown, const char* installedName,
                         const std::string& section, const std::string& profile, std::vector<std::string>& notes) {
  if (SectionReadable(path, section)) return path;
  const std::string installed = InstalledIniPath(installedName);
  // When the installed file is the user's own path or lacks the section too, the user's path is
  // kept and no note is added.
  if (installed == path || !SectionReadable(installed, section)) return path;
  notes.push_back("The settings of the profile \"" + profile + "\" cannot be read from " + shown + " (its section [" +
                  section + "] is missing or the file is not a readable INI file): the installed defaults from " +
                  installed + " are used. Open Settings and press Ok to store them there.");
  return installed;
}

}  // namespace

ProfileSource ReadProfileSource(const ProfileIniFiles& user) {
  ProfileSource source;
  // Messages name settingsShown when it is given, else the settings path itself.
  const std::string shownSettings = user.settingsShown.empty() ? user.settings : user.settingsShown;
  const CurrentProfile current = ReadCurrentProfile(user.settings);
  source.code = current.code;
  if (const std::string text = UnknownCodeText(current, shownSettings); !text.empty()) source.notes.push_back(text);
  const std::string section = FormatSection(current.code);
  const std::string profile = ProfileName(current.code);
  source.ini.format = ReadableFile(user.format, user.format, kFormatIniFile, section, profile, source.notes);
  source.ini.settings =
      ReadableFile(user.settings, shownSettings, kSettingsIniFile, section, profile, source.notes);
  return source;
}

}  // namespace kx
