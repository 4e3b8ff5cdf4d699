/*
 * Holds the fixed catalogue of profile names in four groups and turns a format code into a group
 * and entry to find its name. It also reads and writes the current profile and the pickers' group
 * states in the settings file. ReadCurrentProfile checks the stored code through ProfileName; for
 * an unknown code it falls back to the default profile and keeps the raw text, which
 * UnknownCodeText then turns into a message for the user.
 */
#include "profiles/profile_catalogue.h"

#include <array>

#include "app/settings_store.h"

namespace kx {
namespace {

// An array's order gives each entry its code: the default code 1 is this group's second entry.
constexpr std::array<std::string_view, 3> kZuneVideo = {
    "ZUNE - MPEG-4 Video (*.mp4)",
    "ZUNE - MPEG-4 AVC Video (*.mp4)",
    "ZUNE - Windows Media Video (*.wmv)",
};

// Group 1, so codes 100 to 109; "AVI Video (*.avi)" is 104.
constexpr std::array<std::string_view, 10> kGeneralVideo = {
    "MPEG-1 Video (*.mpg)",
    "MPEG-2 Video (*.mpg)",
    "MPEG-4 Video (*.mp4)",
    "H.264/MPEG-4 AVC Video (*.mp4)",
    "AVI Video (*.avi)",
    "WMV Video (*.wmv)",
    "Divx Video (*.avi)",
    "Xvid Video (*.avi)",
    "DV - NTSC -Digital Video Format (*.dv)",
    "DV - PAL -Digital Video Format (*.dv)",
};

// Group 2: codes 200 to 206.
constexpr std::array<std::string_view, 7> kGeneralAudio = {
    "MP3 MPEG Layer-3 Audio (*.mp3)",
    "AAC Advenced Audio Codec (*.aac)",
    "M4A MPEG-4 Audio (*.m4a)",
    "WMA - Windows Meida Audio (*.wma)",
    "WAV - Waveform Audio (*.wav)",
    "OGG Vorbis Audio Codec (*.ogg)",
    "AC-3 Audio Codec (*.ac3)",
};

// Files for phones, tablets and TVs of today, and a copy that keeps the
// disc's streams as they are; a group of its own, so the codes above stay.
constexpr std::array<std::string_view, 5> kTodaysVideo = {
    "MP4 H.264 \u2013 phone/tablet",
    "MP4 H.264 \u2013 TV",
    "MKV H.265",
    "AV1",
    "MKV copy",
};

// A group's position here is its number, so inserting a group before another shifts every later
// code, and stored "FormatCode" values would then select other profiles.
constexpr std::array<ProfileGroup, 4> kGroups = {{
    {"Zune Video", kZuneVideo},
    {"General Video formates", kGeneralVideo},
    {"General Audio formates", kGeneralAudio},
    {"Today's players", kTodaysVideo},
}};

}  // namespace

// The span refers to the static constexpr array, so it stays valid for the whole run.
std::span<const ProfileGroup> ProfileGroups() { return kGroups; }

std::string FormatSection(int code) { return "formatInfo" + std::to_string(code); }

std::string ProfileName(int code) {
  // A negative code names no entry.
  if (code < 0) return {};
  // Code 304 gives group 3, entry 4, "MKV copy"; code 305 has entry 5, past the group's five
  // names, and yields empty.
  const size_t group = static_cast<size_t>(code / 100), entry = static_cast<size_t>(code % 100);
  if (group >= kGroups.size() || entry >= kGroups[group].names.size()) return {};
  return std::string(kGroups[group].names[entry]);
}

CurrentProfile ReadCurrentProfile(const std::string& settingsIni) {
  CurrentProfile current;
  current.code = ReadInteger(settingsIni, kSettingsSection, kFormatCodeKey, kDefaultFormatCode);
  if (ProfileName(current.code).empty()) {
    // The key is read again as text so the message shows what the file holds, such as "99999" or
    // "abc".
    current.unknownCode = ReadString(settingsIni, kSettingsSection, kFormatCodeKey, "");
    current.code = kDefaultFormatCode;
    // The stored "FormatName" is ignored here, because it may belong to the unknown code.
    current.name = ProfileName(current.code);
    return current;
  }
  // A stored name wins; only a missing name falls back to the catalogue's.
  current.name = ReadString(settingsIni, kSettingsSection, kFormatNameKey, ProfileName(current.code));
  return current;
}

std::string UnknownCodeText(const CurrentProfile& current, const std::string& settingsIni) {
  if (current.unknownCode.empty()) return {};
  return "The settings file " + settingsIni + " names the format code " + current.unknownCode +
         ", which is no profile: the default profile \"" + current.name + "\" (" + std::to_string(current.code) +
         ") is used. Choose a profile under Output Format to store it.";
}

void StoreCurrentProfile(const std::string& settingsIni, const std::string& name, int code) {
  WriteString(settingsIni, kSettingsSection, kFormatNameKey, name);
  WriteInteger(settingsIni, kSettingsSection, kFormatCodeKey, code);
}

bool ReadGroupCollapsed(const std::string& settingsIni, int group) {
  // The default of true makes a group with no stored state collapsed.
  return ReadBool(settingsIni, kGroupStateSection, std::to_string(group), true);
}

void StoreGroupCollapsed(const std::string& settingsIni, int group, bool collapsed) {
  WriteBool(settingsIni, kGroupStateSection, std::to_string(group), collapsed);
}

}  // namespace kx
