/*
 * Builds the display strings of a title row and of its stream lists from the plug-in's title info.
 * These are the column captions, an H:MM:SS duration, the feature cell, and the audio and subtitle
 * entry texts.
 */
#include "app/title_row_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "dvd/dvd_plug_in.h"

namespace kx {

const std::array<const char*, kTitleColumnCount> kTitleColumnCaptions{
    "Source", "Duration", "Trim Length", "Frame Size", "Video Format", "Feature", "Progress",
};

std::string DurationText(double seconds) {
  // NaN and negative durations come from damaged discs: both show 0:00:00.
  const long long whole = seconds > 0 ? static_cast<long long>(std::trunc(std::min(seconds, 1e15))) : 0;
  char text[32];
  // Hours are not wrapped, so 90000 seconds prints as 25:00:00.
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

std::array<std::string, kTitleColumnCount> TitleRowTexts(int titleIndex, const TDVDTitleInfo& info) {
  const std::string pad = "   ";
  const std::string duration = pad + DurationText(info.Duration);
  return {"DVD Title " + std::to_string(titleIndex + 1),
          duration,
          duration,
          pad + std::to_string(info.Width) + " x " + std::to_string(info.Height),
          pad + DVDPlugIn::StreamTypeName(info.VideoType),
          "",
          ""};
}

std::string FeatureText(int role, const std::string& reason) {
  if (role == DVD_TITLE_MAIN_FEATURE) return "   Main feature";
  if (role == DVD_TITLE_DECOY) return "   Decoy: " + reason;
  return {};
}

std::string StreamEntryText(const TDVDAudioInfo& stream) {
  // The id is cast to uint32_t so it always prints without a sign.
  return std::to_string(static_cast<std::uint32_t>(stream.StreamId)) + "  " + DVDPlugIn::DescriptionOf(stream);
}

std::string StreamEntryText(const TDVDTitleInfo& title, const TDVDSubtitleInfo& stream) {
  return std::to_string(static_cast<std::uint32_t>(stream.StreamId)) + "  " + DVDPlugIn::DescriptionOf(stream) +
         (DVDPlugIn::CarriesForcedCaptions(title, stream) ? kForcedCaptionsMark : "");
}

}  // namespace kx
