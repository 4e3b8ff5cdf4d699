/*
 * Reads and stores the .srt preference as a boolean in the settings section, and names a title's
 * SubRip file after its output through CompanionName.
 */
#include "conversion/subtitle_file.h"

#include "app/settings_store.h"
#include "engine/setup/part_file.h"

namespace kx {

bool ReadWriteSubtitleFiles(const std::string& settingsIni) {
  return ReadBool(settingsIni, kSettingsSection, kSubtitleFileKey, false);
}

void StoreWriteSubtitleFiles(const std::string& settingsIni, bool write) {
  WriteBool(settingsIni, kSettingsSection, kSubtitleFileKey, write);
}

bool WantsSubtitleFile(const std::string& settingsIni, const TlvFilesRecord& rec) {
  // The stream is checked first, so the settings are not read for a title without a chosen stream.
  return rec.SubtitleStreamId != 0 && ReadWriteSubtitleFiles(settingsIni);
}

std::string SubtitleFileOf(const std::string& output) { return CompanionName(output, kSubtitleFileExtension); }

}  // namespace kx
