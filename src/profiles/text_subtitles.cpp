/*
 * Decides from a profile's format INI section whether the subtitle stream becomes a mov_text
 * track. The TextSubtitles flag must be set, and FileExt, compared in lower case, must be one of
 * the MP4 family extensions.
 */
#include "profiles/text_subtitles.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "app/settings_store.h"
#include "profiles/profile_catalogue.h"
#include "profiles/profile_text.h"

namespace kx {
namespace {

// Files of the MP4 family: their text tracks are "mov_text".
constexpr std::array<std::string_view, 5> kMp4Extensions = {"mp4", "m4v", "mov", "3gp", "3g2"};

}  // namespace

bool ProfileWritesTextSubtitles(const ProfileIniFiles& ini, int code) {
  const std::string section = FormatSection(code);
  if (!ReadBool(ini.format, section, kTextSubtitlesKey, false)) return false;
  const std::string extension = Lower(ReadString(ini.format, section, "FileExt", ""));
  return std::find(kMp4Extensions.begin(), kMp4Extensions.end(), extension) != kMp4Extensions.end();
}

void ApplyTextSubtitles(const ProfileIniFiles& ini, int code, TOutputOptions& out) {
  // Leaves SubtitleCodec untouched when video or subtitles are disabled.
  if (!out.DisableVideo && !out.DisableSubtitle && ProfileWritesTextSubtitles(ini, code)) out.SubtitleCodec = "mov_text";
}

}  // namespace kx
