/*
 * Reads the preview players' volume and mute keys from the settings section, replacing an
 * out-of-range volume with half the range and telling an explicit mute choice apart from an unset
 * one.
 */
#include "app/sound_settings.h"

#include "app/settings_store.h"

namespace kx {

int VolumeFromStored(int stored) { return stored >= 0 && stored <= kMaxVolume ? stored : kMaxVolume / 2; }

int ReadVolume(const std::string& iniPath) {
  return VolumeFromStored(ReadInteger(iniPath, kSettingsSection, kVolumeKey, 0));
}

bool ReadMute(const std::string& iniPath) { return ReadBool(iniPath, kSettingsSection, kMuteKey, false); }

std::optional<bool> StoredMute(const std::string& iniPath) {
  switch (ReadInteger(iniPath, kSettingsSection, kMuteKey, -1)) {
    case 0:
      return false;
    case 1:
      return true;
    default:
      return std::nullopt;
  }
}

}  // namespace kx
