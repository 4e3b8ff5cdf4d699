#include "conversion/subtitle_file.h"

#include "app/settings_store.h"

namespace kx {

bool ReadWriteSubtitleFiles(const std::string& settingsIni) {
  return ReadBool(settingsIni, kSettingsSection, kSubtitleFileKey, false);
}

void StoreWriteSubtitleFiles(const std::string& settingsIni, bool write) {
  WriteBool(settingsIni, kSettingsSection, kSubtitleFileKey, write);
}

bool WantsSubtitleFile(const std::string& settingsIni, const TlvFilesRecord& rec) {
  return rec.SubtitleStreamId != 0 && ReadWriteSubtitleFiles(settingsIni);
}

std::string SubtitleFileOf(const std::string& output) {
  const size_t slash = output.find_last_of('/');
  size_t dot = output.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = output.size();
  return output.substr(0, dot) + kSubtitleFileExtension;
}

std::string TaskSubtitleFile(const StartedConversion& started, int task) {
  return task >= 0 && static_cast<size_t>(task) < started.SubtitleFiles.size() ? started.SubtitleFiles[task]
                                                                                 : std::string();
}

}  // namespace kx
